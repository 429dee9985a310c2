#pragma once
// A person playing the game through the pointer alone. Each frame it looks at what the screen
// shows (where the feet, the antennae, the head and the HUD buttons are) and presses, drags and
// lets go toward the next waypoint of a route, the way a player would; it is closed-loop, so a
// moved ledge or a retuned leg changes how it gets there, not whether it does.
//
// The frames run exactly as `quibo --headless` runs them (fixed frame time, the scene switch
// polled after each frame, the same services), so the input script it records replays to the
// same state.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Vec2.h"
#include "engine/input/InputScript.h"

namespace quibo {

class Object;
class Scene;
class Quibo;
class Leg;

/// A step of the route could not be done; the message says what the walker saw.
struct WalkFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Walker {
public:
    struct Options {
        double fps = 50;
        int width = 1280;
        int height = 720;
        std::string recordFile;
        /// Every frame this many frames at most; a route that needs more has failed.
        long maxFrames = 200000;
        bool verbose = false;
        /// Every `every`th frame saved as DIR/frame_NNNNNN.png, to look at what a walk did.
        std::string framesDir;
        int every = 25;
    };

    explicit Walker(Options options);
    ~Walker();

    /// Loads `scene` (a name or a path) and plays `steps` (a route's list; a step may name
    /// another route of `routes` to play in its place). Throws WalkFailure.
    void Play(const std::string& scene, const nlohmann::json& steps, const nlohmann::json& routes);
    /// The frames run so far (a replay of the recording needs exactly this many).
    long FrameCount() const { return _frame; }
    Scene* CurrentScene() const { return _scene.get(); }
    /// Ends the scene and the services, as the app does at the end of a run.
    void Close();

private:
    // ---- the frame loop ----
    void Frame();
    void Steps(int frames);
    /// Frames until `done` holds; fails with `what` after `timeout` frames.
    template <class Done>
    void Until(Done done, int timeout, const std::string& what);

    // ---- the finger ----
    void Event(InputEvent::Kind kind, Vec2 screen);
    void Down(Vec2 world);
    void To(Vec2 world);
    void Up(Vec2 world);
    /// Presses on `grab`, leads it through `via` to `target` and holds it there while it is still
    /// coming (at most `holdFrames`), then lets go.
    void Drag(Object& grab, Vec2 via, Vec2 target, int moveFrames, int holdFrames);
    Vec2 Screen(Vec2 world) const;
    /// Where on `grab` (its origin, or its collider's middle) a press lands on it, not on a HUD button.
    Vec2 PressPoint(const Object& grab, bool onCollider = false) const;
    bool CloseStrayPanel();
    Vec2 UiPoint(const std::string& path);
    void Click(const std::string& path);
    void DragUi(const std::string& from, const std::string& to);

    // ---- what the screen shows ----
    Quibo& Creature() const;
    Vec2 Body() const;
    std::vector<Leg*> Legs() const;
    Object* AntennaPoint() const;
    bool Fallen() const;
    /// The height of the solid ground under `from` within `depth` below it; NaN where there is none.
    float GroundBelow(Vec2 from, float depth) const;
    /// The height of the roof over `from` within `height` above it; NaN where there is none.
    float RoofAbove(Vec2 from, float height) const;
    bool ControlOn() const;
    bool UiTakesInput() const;
    Object& Need(const std::string& path) const;
    nlohmann::json Read(const nlohmann::json& what) const;
    bool Holds(const nlohmann::json& condition) const;

    // ---- the steps ----
    void Step(const nlohmann::json& step, const nlohmann::json& routes);
    void StandUp(float direction);
    void Stride(float direction, float up = 0);
    void WalkTo(float x, float tolerance, const nlohmann::json& stop, int timeout, float up = 0);
    void Climb(float wallX, float top, int timeout);
    void Fly(const std::vector<Vec2>& via, Vec2 to, int timeout);
    void Fit(const std::string& slot, const nlohmann::json& x, const nlohmann::json& touch, const std::string& item = "");
    void Hop(float x);
    void Fetch(const std::string& picker, const nlohmann::json& until, int timeout);
    std::string SlotOf(const std::string& name) const;
    void Rearrange(const nlohmann::json& moves);
    void Aim(const std::string& item, Vec2 at, const nlohmann::json& until, int timeout, bool watch, const nlohmann::json& from);
    void HoldLeg(const std::string& item, const std::vector<Vec2>& points, const nlohmann::json& until, int timeout);
    void ExpectSave(const nlohmann::json& fields, int timeout);
    nlohmann::json WorldDigest(bool fromSlot) const;
    nlohmann::json SaveJson(bool fromSlot) const;
    Leg& LegWith(const std::string& item) const;

    Options _o;
    float _dt;
    std::unique_ptr<Scene> _scene;
    long _frame = 0;
    long _sceneFrames = 0;
    unsigned _gait = 0;
    unsigned _standTries = 0;
    unsigned _downTries = 0;  // strides up a step in a row that found the creature down
    const Leg* _stuckLeg = nullptr;
    Vec2 _stuckAt;
    const Leg* _shortLeg = nullptr;
    bool _haul = false;  // the walk-to under way hauls the creature up high steps (its "haul")
    InputRecorder _recorder;
    LogCapture _log{true};
    bool _down = false;
    Vec2 _finger{-100, -100};
    nlohmann::json _remembered;
    bool _closed = false;
};

}  // namespace quibo
