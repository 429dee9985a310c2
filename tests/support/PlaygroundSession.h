#pragma once
// A person at one of the game's scenes: load it with the save record's defaults edited (a new
// game there), press, lead a foot through a via point, hold, let go, one 0.02 s frame at a time
// through the real pointer and the real drag control.
//
// The scenario tests and the creature's tuning tool (quibo-feel) both play through this one
// driver, so what the tool measures is what the tests hold the creature to. A mechanism or level
// test that needs a creature led by a finger should use it too:
//
//     TemporaryDataDir data("quibo-my-test");
//     PlaygroundSession s;
//     s.Load([](nlohmann::json& d) { d["playerPositionX"] = 12; });
//     s.Steps(60);                                   // it settles on its feet
//     s.Drag(s.Foot(0), s.Body() + Vec2{0.5f, 1}, s.Body() + Vec2{1, 0}, 10, 40);
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Vec2.h"

namespace quibo {

class Object;
class Scene;
class Quibo;
class Leg;
class LegController;

/// Points the game's data directory at a fresh temporary folder for the object's lifetime, so a
/// test or a tool never reads or overwrites the player's own save.
class TemporaryDataDir {
public:
    /// The folder is the system's temporary folder / (`name` + "-" + the process id).
    explicit TemporaryDataDir(const std::string& name);
    ~TemporaryDataDir();
    TemporaryDataDir(const TemporaryDataDir&) = delete;
    TemporaryDataDir& operator=(const TemporaryDataDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    /// Removes whatever was saved so far: the next load is a new game again.
    void Clear();

private:
    std::filesystem::path _path;
};

class PlaygroundSession {
public:
    /// Edits the save manager's `defaultSaveData` (scene JSON) before the scene is built.
    using Edit = std::function<void(nlohmann::json& defaults)>;
    /// The frame length of every frame: one physics step each.
    static constexpr float kStep = 0.02f;
    static constexpr const char* kPlayground = "scenes/Playground.json";

    /// Registers the game's types and sets the screen to `width` × `height` pixels.
    explicit PlaygroundSession(int width = 1280, int height = 720);
    ~PlaygroundSession();
    PlaygroundSession(const PlaygroundSession&) = delete;
    PlaygroundSession& operator=(const PlaygroundSession&) = delete;

    /// Builds and starts a scene (an asset path) with its save defaults changed by `edit`,
    /// replacing the scene loaded before. No frame runs yet. Fails the process's expectations
    /// only through the returned value: false when the scene or its creature is missing.
    bool Load(const Edit& edit = {}, const std::string& scenePath = kPlayground);
    /// Ends the scene (the next Load would do it too).
    void Unload();
    /// The scene data as built by the last Load, with its edited defaults, to write beside a
    /// recorded input script so the run can be replayed with `quibo --headless --fps 50`.
    const nlohmann::json& SceneData() const { return _data; }
    /// Writes every pointer event from now on as an input script line; empty stops recording.
    void Record(const std::string& inputPath);

    // ---- frames ----
    /// One frame: `events` feed the pointer first (Pointer::Press/Move/Release), then the frame
    /// runs; `onFrame` is called after it.
    void Frame(const std::function<void()>& events = {});
    /// What the game does after a frame: switches to a scene a transfer has loaded. True when
    /// it switched (GetScene() is then the new scene).
    bool PollSwitch();
    void Steps(int frames);
    /// Frames since the scene was loaded (an input script's frame numbers).
    long FrameCount() const { return _frame; }
    /// Called after every frame (measurements of the tool, checks of a test).
    std::function<void()> onFrame;
    /// Called after the frame's pointer events, just before the scene's frame runs, so a
    /// measurement between it and onFrame holds the game's frame and nothing of this driver.
    std::function<void()> beforeFrame;

    // ---- the finger, at world points (as the eye tracks them) ----
    /// Each event lands within `tremor` world units of its point, drawn from `rng`.
    float tremor = 0;
    std::mt19937 rng{1};
    void Down(Vec2 world);
    void To(Vec2 world);
    void Up(Vec2 world);
    /// Presses on `grab`'s position, moves the finger through `via` to `target` in `moveFrames`
    /// frames for each half of the way, holds it on `target` while the point is still on its way
    /// (at most `holdFrames` frames) and lets go. With `letGoWhenStopped`, a point that has stopped
    /// short (out of reach) is let go rather than hauled on, as a person watching it would.
    void Drag(const Object& grab, Vec2 via, Vec2 target, int moveFrames, int holdFrames,
              bool letGoWhenStopped = true);
    /// Sets the creature down sitting where it stands, as a stumble leaves it: the head resting on
    /// the ground below its feet, legs 0 and 1 straight from their hips at `angle0` and `angle1`
    /// degrees from hanging down (counter-clockwise), everything at rest.
    void SitDown(float angle0, float angle1);
    /// One stride to the right: the rear foot lifted past the front one (or, when the creature
    /// sits, picked up by its front foot), then a rest.
    void Stride();
    /// One flight by the active antenna through `waypoints`: pressed on its grab area, then led a
    /// little ahead of it toward each point in turn (the body aimed 0.8 below the finger), let go
    /// at the end. False, doing nothing, when the creature has no antenna to fly with.
    bool FlyThrough(const std::vector<Vec2>& waypoints);
    /// Screen pixels of a world point under the scene's main camera.
    Vec2 Screen(Vec2 world) const;

    // ---- what is there ----
    Scene& GetScene() const { return *_scene; }
    Quibo* GetQuibo() const { return _quibo; }
    LegController* Control() const { return _control; }
    static Vec2 At(const Object& o);
    Vec2 Body() const;
    Leg* LegAt(int i) const;
    /// The foot (control point) of leg `i`; the leg must be fitted.
    Object& Foot(int i) const;
    /// How far the creature's body is turned from upright, 0…180 degrees.
    float Lean() const;
    /// Whether the creature's head touches anything (sitting or lying).
    bool HeadDown() const;
    /// Whether the head touches anything or is within `margin` of solid ground: a head held a
    /// hair above the ground on thighs laid flat under it sits as surely as one on the ground
    /// (the drawn head is wider than its collider and shows on the ground).
    bool HeadNearGround(float margin = 0.06f) const;
    /// On its feet: nearly upright, the head touching nothing, legs 0 and 1 both below the body.
    bool StandsOnItsFeet() const;

private:
    void Event(const char* kind, Vec2 world, void (*apply)(Vec2));

    std::unique_ptr<Scene> _scene;
    nlohmann::json _data;
    Quibo* _quibo = nullptr;
    LegController* _control = nullptr;
    long _frame = 0;
    FILE* _record = nullptr;
};

}  // namespace quibo
