#pragma once
// The scene's clocks. During FixedUpdate and the physics step, deltaTime is the step length.
#include <cstdint>

namespace quibo {

struct GameTime {
    /// Game time in seconds at the start of this frame (the fixed time during physics steps).
    double time = 0;
    /// Length of this frame in game seconds, or of the physics step while inside one.
    float deltaTime = 0;
    /// Physics step length in seconds.
    float fixedDeltaTime = 0.02f;
    /// Game time of the last physics step.
    double fixedTime = 0;
    /// Seconds since this scene was loaded.
    double timeSinceLevelLoad = 0;
    /// Real seconds since the process started (in headless runs: the sum of fixed frame times).
    double realtimeSinceStartup = 0;
    float unscaledDeltaTime = 0;
    /// A frame longer than this is clamped, so a hitch never snowballs into a burst of steps.
    float maximumDeltaTime = 0.25f;
    /// Game seconds per real second: 0 pauses, 0.5 is slow motion. Bodies and routines that wait
    /// in game time follow it together; real-time waits and frames go on.
    float timeScale = 1;
    /// How far the game clock is past the last physics step, as a share of a step (0 to 1):
    /// drawing shows moving bodies that far between the last two physics states.
    float stepFraction = 0;
    /// Frames run so far in this scene (the first frame is 1).
    uint64_t frameCount = 0;
    /// Physics steps run so far in this scene.
    uint64_t physicsStepCount = 0;
    bool inFixedStep = false;
};

}  // namespace quibo
