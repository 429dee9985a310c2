#include "tools/walk/Walker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/assets/SceneManager.h"
#include "engine/assets/StateDump.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/ContactPoint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/App.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoPlayer.h"
#include "game/creature/Antenna.h"
#include "game/creature/BodyBase.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/items/Bullet.h"
#include "game/items/ItemPicker.h"
#include "game/persistence/SaveDataJson.h"
#include "game/persistence/SaveManager.h"
#include "game/persistence/SaveSystem.h"
#include "game/vocabulary/BodyType.h"
#include "game/vocabulary/ItemType.h"

namespace quibo {

using Json = nlohmann::json;

namespace {

// A stride: how high the rear foot is lifted and how far past the front foot it is set down
// (world units), and the frames for each half of its way; the middle of what the tuning tool's
// people do.
// A person whose strides stop getting anywhere changes them: these in turn.
struct Gait {
    float lift, reach;
};
constexpr Gait kGaits[] = {{0.6f, 0.8f}, {1.2f, 0.8f}, {0.9f, 0.5f}, {0.6f, 0.5f}};
constexpr int kMove = 10;
// Strides without coming 0.3 units nearer after which the gait changes.
constexpr int kStuckStrides = 5;
// A creature turned further than this from upright has fallen over.
constexpr float kFallenLean = 100;
// A flight's pace (units a second) and the pull that holds the creature up.
constexpr float kFlySpeed = 4.5f;
constexpr float kGravity = 9.81f;
// Frames a step may take unless its route says otherwise.
constexpr int kStepTimeout = 3000;

Vec2 At(const Object& o) { return o.GetTransform().Position().XY(); }

Vec2 Point(const Json& j) {
    if (!j.is_array() || j.size() != 2) throw WalkFailure("a point must be [x, y], not " + j.dump());
    return {j[0].get<float>(), j[1].get<float>()};
}

std::string Describe(const Json& step) {
    std::string s = step.dump();
    return s.size() > 160 ? s.substr(0, 157) + "..." : s;
}

// Whether `actual` has every member of `expected` with an equal value (numbers within 0.01).
bool Matches(const Json& actual, const Json& expected) {
    if (expected.is_object()) {
        if (!actual.is_object()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (!actual.contains(it.key()) || !Matches(actual[it.key()], it.value())) return false;
        return true;
    }
    if (expected.is_array()) {
        if (!actual.is_array() || actual.size() != expected.size()) return false;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!Matches(actual[i], expected[i])) return false;
        return true;
    }
    if (expected.is_number() && actual.is_number()) return std::fabs(actual.get<double>() - expected.get<double>()) < 0.01;
    return actual == expected;
}

// Whether the fog `now` is lifted everywhere it was in `then` (the creature standing somewhere
// lifts more of it at once).
bool Uncovers(const Json& now, const Json& then) {
    if (!now.is_array() || !then.is_array() || now.size() != then.size()) return now == then;
    for (size_t i = 0; i < then.size(); ++i)
        if (then[i] == Json(true) && now[i] != Json(true)) return false;
    return true;
}

}  // namespace

Walker::Walker(Options options) : _o(std::move(options)), _dt(static_cast<float>(1.0 / _o.fps)) {
    // As the app's headless run sets itself up, so that the recording replays there.
    Screen::SetSize(_o.width, _o.height);
    VideoPlayer::preparedInNextFrame = true;
    SceneManager::buildBeforeReturning = true;
    Layers::EnsureLoaded();
    Pointer::Reset();
    AppOptions audio;
    audio.headless = true;
    if (App::Services().openAudio) App::Services().openAudio(audio);
    if (!_o.framesDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(_o.framesDir, ec);
        AppOptions display = audio;
        display.width = _o.width;
        display.height = _o.height;
        display.framesDir = _o.framesDir;
        if (ec || !App::Services().openDisplay || !App::Services().openDisplay(display)) throw WalkFailure("cannot draw into " + _o.framesDir);
    }
    if (!_o.recordFile.empty() && !_recorder.Open(_o.recordFile)) throw WalkFailure("cannot write " + _o.recordFile);
}

Walker::~Walker() { Close(); }

void Walker::Close() {
    if (_closed) return;
    _closed = true;
    SceneManager::WaitForPending();
    Scene::SetActive(nullptr);
    _scene.reset();
    if (App::Services().closeAudio) App::Services().closeAudio();
    if (!_o.framesDir.empty() && App::Services().closeDisplay) App::Services().closeDisplay();
}

// ---------------------------------------------------------------- the frame loop

void Walker::Frame() {
    if (_frame >= _o.maxFrames) throw WalkFailure("the route needs more than " + std::to_string(_o.maxFrames) + " frames");
    const bool shot = !_o.framesDir.empty() && _frame % std::max(_o.every, 1) == 0;
    if (!_o.framesDir.empty() && App::Services().willPresent) App::Services().willPresent(shot);
    _scene->Frame(_dt, _dt);
    if (shot && App::Services().present) {
        App::Services().present(true);
        char name[40];
        std::snprintf(name, sizeof name, "/frame_%06ld.png", _frame);
        if (App::Services().screenshot) App::Services().screenshot(_o.framesDir + name);
    }
    if (App::Services().advanceAudio) App::Services().advanceAudio(_dt);
    // A scene switched in at the end of a frame has not run its start steps yet.
    _sceneFrames = SceneManager::PollSwitch(_scene) ? 0 : _sceneFrames + 1;
    ++_frame;
    const std::vector<LogLine> lines = _log.Lines();
    _log.Clear();
    for (const LogLine& line : lines) {
        if (_o.verbose || line.level != LogLevel::Info)
            std::printf("walk: frame %ld: %s %s\n", _frame,
                        line.level == LogLevel::Error ? "error" : line.level == LogLevel::Warning ? "warning" : "info", line.message.c_str());
        if (line.level == LogLevel::Error) throw WalkFailure("an error was logged: " + line.message);
    }
    // The next frame's events come after this point; a frame's events are read when it runs.
    Pointer::BeginFrame();
}

void Walker::Steps(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
}

template <class Done>
void Walker::Until(Done done, int timeout, const std::string& what) {
    for (int i = 0; !done(); ++i) {
        if (i >= timeout) throw WalkFailure(what + " did not happen within " + std::to_string(timeout) + " frames");
        Frame();
    }
}

// ---------------------------------------------------------------- the finger

void Walker::Event(InputEvent::Kind kind, Vec2 screen) {
    // The finger stays on the screen, as a real one does.
    screen.x = std::clamp(screen.x, 0.0f, static_cast<float>(_o.width - 1));
    screen.y = std::clamp(screen.y, 0.0f, static_cast<float>(_o.height - 1));
    ApplyInputEvent({_frame, kind, screen});
    _recorder.Record(_frame, kind, screen);
    _finger = screen;
    if (kind == InputEvent::Kind::Down) _down = true;
    if (kind == InputEvent::Kind::Up) _down = false;
}

void Walker::Down(Vec2 world) { Event(InputEvent::Kind::Down, Screen(world)); }
void Walker::To(Vec2 world) { Event(InputEvent::Kind::Move, Screen(world)); }
void Walker::Up(Vec2 world) { Event(InputEvent::Kind::Up, Screen(world)); }

Vec2 Walker::Screen(Vec2 world) const {
    Camera* camera = Camera::Main();
    if (!camera) throw WalkFailure("the scene has no main camera to look through");
    return camera->WorldToScreenPoint(Vec3(world)).XY();
}

Vec2 Walker::PressPoint(const Object& grab, bool onCollider) const {
    // The finger goes on the limb where no HUD button covers it: a button that has slid over to
    // a board or a picker next to the creature would take the press instead.
    std::vector<ui::Button*> buttons;
    _scene->FindObjectsOfType(buttons);
    auto covered = [&](Vec2 world) {
        const Vec2 p = Screen(world);
        for (ui::Button* b : buttons)
            if (b->GetObject().ActiveInHierarchy() && ui::RectTransform::ScreenRectOf(b->GetObject()).Contains(p)) return true;
        return false;
    };
    const Collider2D* collider = grab.GetComponent<Collider2D>();
    const Vec2 centre = onCollider && collider ? collider->Bounds().Center() : At(grab);
    if (!covered(centre) || !collider) return centre;
    const Vec2 half = (collider->Bounds().max - collider->Bounds().min) * 0.35f;
    for (Vec2 d : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}, Vec2{1, 1}, Vec2{-1, 1}, Vec2{1, -1}, Vec2{-1, -1}})
        if (const Vec2 p = collider->Bounds().Center() + Vec2{d.x * half.x, d.y * half.y}; !covered(p)) return p;
    return centre;
}

bool Walker::CloseStrayPanel() {
    // A panel the route did not open (a press that landed on a HUD button) is closed again by its
    // button, as a person who opened it by mistake would.
    static const struct {
        const char *hud, *type, *open, *button;
    } kPanels[] = {{"HintsHUD", "Hints", "IsHintsOpen", "HintsHUD/Canvas/HintButton"},
                   {"MapHUD", "Map", "IsMapOpen", "MapHUD/Canvas/MapButton"},
                   {"BagHUD", "Bag", "IsBagOpened", "BagHUD/Canvas/BagButton"}};
    for (const auto& panel : kPanels) {
        if (Read(Json{{"object", panel.hud}, {"component", panel.type}, {"field", panel.open}}) != Json(true)) continue;
        if (_o.verbose) std::printf("walk: frame %ld: closing the %s opened by mistake\n", _frame, panel.hud);
        Click(panel.button);
        return true;
    }
    return false;
}

void Walker::Drag(Object& grab, Vec2 via, Vec2 target, int moveFrames, int holdFrames) {
    Ref<Object> held(&grab);
    const Vec2 start = PressPoint(grab);
    Down(start);
    Frame();
    for (int i = 1; i <= moveFrames; ++i) {
        To(start + (via - start) * (static_cast<float>(i) / moveFrames));
        Frame();
    }
    for (int i = 1; i <= moveFrames; ++i) {
        To(via + (target - via) * (static_cast<float>(i) / moveFrames));
        Frame();
    }
    // Held while the point still comes; one that has stopped short is out of reach.
    Vec2 last = held ? At(*held) : target;
    for (int i = 0; i < holdFrames && held && (At(*held) - target).Length() > 0.2f; ++i) {
        To(target);
        Frame();
        if (!held || (i >= 3 && (At(*held) - last).Length() < 0.01f)) break;
        last = At(*held);
    }
    Up(target);
    Frame();
}

Vec2 Walker::UiPoint(const std::string& path) { return ui::RectTransform::ScreenRectOf(Need(path)).Center(); }

void Walker::Click(const std::string& path) {
    Frame();  // a scene just loaded takes presses only once its first frame has started it
    Until([&] { Object* o = _scene->Find(path); return o && o->ActiveInHierarchy() && UiTakesInput(); }, kStepTimeout,
          path + " showing and taking presses");
    Event(InputEvent::Kind::Move, UiPoint(path));
    Frame();
    Event(InputEvent::Kind::Down, UiPoint(path));
    Steps(3);
    Event(InputEvent::Kind::Up, UiPoint(path));
    Frame();
    // The finger leaves the button, as it does off a touch screen.
    Event(InputEvent::Kind::Move, {-100, -100});
    Steps(8);
}

void Walker::DragUi(const std::string& from, const std::string& to) {
    Event(InputEvent::Kind::Move, UiPoint(from));
    Frame();
    Event(InputEvent::Kind::Down, UiPoint(from));
    Steps(4);
    for (int i = 1; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20;
        Event(InputEvent::Kind::Move, UiPoint(from) + (UiPoint(to) - UiPoint(from)) * t);
        Frame();
    }
    Steps(4);
    Event(InputEvent::Kind::Up, UiPoint(to));
    Steps(10);
}

// ---------------------------------------------------------------- what the screen shows

Quibo& Walker::Creature() const {
    Quibo* q = _scene->FindObjectOfType<Quibo>();
    if (!q) throw WalkFailure("there is no creature in " + _scene->Name());
    return *q;
}

Vec2 Walker::Body() const { return At(Creature().GetObject()); }

std::vector<Leg*> Walker::Legs() const {
    std::vector<Leg*> legs;
    for (int i = 0; i < kLegCount; ++i)
        if (Leg* leg = Creature().GetLeg(i); leg && leg->legPoint && leg->GetObject().ActiveInHierarchy()) legs.push_back(leg);
    return legs;
}

Object* Walker::AntennaPoint() const {
    std::vector<Antenna*> antennae;
    _scene->FindObjectsOfType(antennae);
    for (Antenna* a : antennae)
        if (a->GetObject().ActiveInHierarchy())
            if (Collider2D* c = a->ControlCollider(); c && c->GetObject().ActiveInHierarchy() && c->Enabled()) return &c->GetObject();
    return nullptr;
}

float Walker::RoofAbove(Vec2 from, float height) const {
    // The underside of the first solid thing over a point, above whatever the point is in (a
    // foot against a step is inside it; the step is not its roof).
    const Transform& creature = Creature().GetTransform();
    Collider2D* found[8];
    bool open = false;
    for (float d = 0; d <= height; d += 0.05f) {
        const Vec2 p{from.x, from.y + d};
        const int n = Physics2D::OverlapPoint(*_scene, p, found, static_cast<int>(std::size(found)));
        bool solid = false;
        for (int i = 0; i < n && !solid; ++i) {
            const Transform& t = found[i]->GetTransform();
            solid = !found[i]->isTrigger && &t != &creature && !t.IsChildOf(creature);
        }
        if (solid && open) return p.y;
        open = open || !solid;
    }
    return NAN;
}

float Walker::GroundBelow(Vec2 from, float depth) const {
    // As a person sees the floor under a point: the first solid thing below it that is not
    // the creature itself.
    const Transform& creature = Creature().GetTransform();
    Collider2D* found[8];
    for (float d = 0; d <= depth; d += 0.05f) {
        const Vec2 p{from.x, from.y - d};
        const int n = Physics2D::OverlapPoint(*_scene, p, found, static_cast<int>(std::size(found)));
        for (int i = 0; i < n; ++i) {
            const Transform& t = found[i]->GetTransform();
            if (!found[i]->isTrigger && &t != &creature && !t.IsChildOf(creature)) return p.y;
        }
    }
    return NAN;
}

bool Walker::Fallen() const {
    ContactPoint2D touching[4];
    const auto* head = Creature().GetObject().GetComponent<CircleCollider2D>();
    const float lean = std::fabs(std::remainder(Creature().GetTransform().Rotation(), 360.0f));
    return lean > kFallenLean || (head && head->GetContacts(touching, 4) > 0);
}

bool Walker::ControlOn() const {
    PlayerInput* input = _scene->FindObjectOfType<PlayerInput>();
    return input && input->isActive;
}

bool Walker::UiTakesInput() const {
    ui::EventSystem* events = ui::EventSystem::Current();
    return events && events->Enabled();
}

Object& Walker::Need(const std::string& path) const {
    Object* o = _scene->Find(path);
    if (!o) throw WalkFailure("there is no " + path + " in " + _scene->Name());
    return *o;
}

// {"object": PATH, "component": TYPE, "field": NAME} → the value, as the state dump shows it;
// {"object": PATH, "active": ...} reads the object's activation; {"save": FIELD} the live save
// record's field; {"creature": "x"|"y"|"legs"|"wings"|"shells"|"control"} what the creature shows;
// {"scene": ...} the scene's name. A condition compares with "equals", "atLeast" or "atMost".
Json Walker::Read(const Json& what) const {
    if (what.contains("scene")) return _scene->Name();
    if (what.contains("save")) return SaveJson(false).value(what["save"].get<std::string>(), Json());
    if (what.contains("creature")) {
        const std::string field = what["creature"].get<std::string>();
        if (field == "x") return Body().x;
        if (field == "y") return Body().y;
        if (field == "legs") return Legs().size();  // fitted now (LegCount counts legs grown)
        if (field == "wings") return Creature().WingState();
        if (field == "shells") return Creature().ShellCount();
        if (field == "control") return ControlOn();
        throw WalkFailure("the creature shows no " + field);
    }
    Object* o = _scene->Find(what.at("object").get<std::string>());
    // A destroyed object counts as missing, and a missing one as not showing.
    if (!o) return what.contains("active") ? Json(false) : Json();
    if (what.contains("active")) return o->ActiveInHierarchy();
    const Json dump = StateDump::CaptureObject(*o);
    if (!what.contains("component")) return dump;
    for (const Json& c : dump["components"])
        if (c.value("type", "") == what["component"].get<std::string>())
            return what.contains("field") ? c.value(what["field"].get<std::string>(), Json()) : c;
    return nullptr;
}

bool Walker::Holds(const Json& condition) const {
    if (condition.contains("scene")) return _scene->Name() == condition["scene"].get<std::string>();
    const Json value = Read(condition);
    if (condition.contains("active")) return value == condition["active"];
    if (condition.contains("atLeast")) return value.is_number() && value.get<double>() >= condition["atLeast"].get<double>();
    if (condition.contains("atMost")) return value.is_number() && value.get<double>() <= condition["atMost"].get<double>();
    return Matches(value, condition.at("equals"));
}

// ---------------------------------------------------------------- the steps

void Walker::Play(const std::string& scene, const Json& steps, const Json& routes) {
    _scene = SceneManager::LoadNow(scene);
    _sceneFrames = 0;
    Pointer::BeginFrame();
    Step(Json{{"do", "route"}, {"steps", steps}}, routes);
}

void Walker::Step(const Json& step, const Json& routes) {
    const std::string what = step.at("do").get<std::string>();
    const int timeout = step.value("timeout", kStepTimeout);
    if (_o.verbose) std::printf("walk: frame %ld: %s\n", _frame, Describe(step).c_str());
    try {
        if (what == "route") {
            const Json& steps = step.contains("steps") ? step["steps"] : routes.at(step.at("name").get<std::string>());
            for (const Json& s : steps) Step(s, routes);
        } else if (what == "repeat") {
            // A try that may not come off (a scan abandoned when the creature rolls back out of
            // it): played again, as a person tries again, until the condition holds.
            const int tries = step.value("tries", 5);
            for (int i = 0; !Holds(step.at("until")); ++i) {
                if (i >= tries) throw WalkFailure(Describe(step.at("until")) + " not reached in " + std::to_string(tries) + " tries");
                for (const Json& s : step.at("steps")) Step(s, routes);
            }
        } else if (what == "wait") {
            Steps(step.value("frames", 50));
        } else if (what == "click") {
            Click(step.at("ui").get<std::string>());
        } else if (what == "scene") {
            // A scene has arrived when its fade-in is over: its buttons or its creature take input.
            const std::string name = step.at("name").get<std::string>();
            Until([&] { return _scene->Name() == name && _sceneFrames > 0 && (UiTakesInput() || ControlOn()); }, timeout, "the scene " + name);
        } else if (what == "control") {
            Until([&] { return _sceneFrames > 0 && ControlOn(); }, timeout, "control of the creature");
        } else if (what == "walk-to") {
            _haul = step.value("haul", false);
            WalkTo(step.at("x").get<float>(), step.value("tolerance", 0.3f), step.value("until", Json()), timeout, step.value("up", 0.0f));
        } else if (what == "climb") {
            Climb(step.at("wallX").get<float>(), step.at("top").get<float>(), timeout);
        } else if (what == "fly") {
            std::vector<Vec2> via;
            for (const Json& p : step.value("via", Json::array())) via.push_back(Point(p));
            Fly(via, Point(step.at("to")), timeout);
        } else if (what == "fit") {
            Fit(step.at("slot").get<std::string>(), step.value("x", Json()), step.value("touch", Json()), step.value("item", ""));
        } else if (what == "fetch") {
            Fetch(step.at("picker").get<std::string>(), step.value("until", Json()), timeout);
        } else if (what == "bag") {
            Rearrange(step.at("moves"));
        } else if (what == "aim") {
            Aim(step.value("item", "Gun"), Point(step.at("at")), step.value("until", Json()), timeout, step.value("watch", false),
                step.value("from", Json()));
        } else if (what == "hold") {
            std::vector<Vec2> points{Point(step.at("at"))};
            for (const Json& p : step.value("or", Json::array())) points.push_back(Point(p));
            HoldLeg(step.at("item").get<std::string>(), points, step.value("until", Json()), timeout);
        } else if (what == "until") {
            Until([&] { return Holds(step.at("that")); }, timeout, Describe(step.at("that")));
        } else if (what == "expect") {
            if (!Holds(step.at("that"))) throw WalkFailure("expected " + Describe(step.at("that")) + ", saw " + Read(step.at("that")).dump());
        } else if (what == "expect-save") {
            ExpectSave(step.at("fields"), step.value("timeout", 300));
        } else if (what == "remember") {
            // The world as it is and the record as the flag wrote it: what Continue restores.
            _remembered = WorldDigest(true);
        } else if (what == "as-remembered") {
            const Json now = WorldDigest(false);
            for (auto it = _remembered.begin(); it != _remembered.end(); ++it)
                if (!now.contains(it.key()) || !(it.key() == "save.mapMask" ? Uncovers(now[it.key()], it.value()) : Matches(now[it.key()], it.value())))
                    throw WalkFailure("after the reload " + it.key() + " is " + (now.contains(it.key()) ? now[it.key()].dump() : "missing") +
                                      ", it was " + it.value().dump());
        } else if (what == "slot") {
            // The slot on disk with some fields changed, as if the player had come this far: the
            // next Continue starts there, so a later part of a route can be played on its own.
            Json saved = SaveJson(true);
            for (auto it = step.at("fields").begin(); it != step.at("fields").end(); ++it) {
                if (!saved.contains(it.key())) throw WalkFailure("the save record has no field " + it.key());
                saved[it.key()] = it.value();
            }
            if (step.contains("at")) {
                // A flag's origin is where the creature comes back.
                const Vec2 at = At(Need(step["at"].get<std::string>()));
                saved["playerPositionX"] = at.x;
                saved["playerPositionY"] = at.y;
            }
            SaveData data;
            std::string error;
            if (!SaveDataJson::FromJson(saved.dump(), data, error)) throw WalkFailure("the slot fields do not make a record: " + error);
            if (!SaveSystem::SavePlayer(data, 0, "")) throw WalkFailure("the slot could not be written");
        } else if (what == "stand") {
            StandUp(step.value("toward", 1.0f));
        } else {
            throw WalkFailure("unknown step \"" + what + "\"");
        }
    } catch (const WalkFailure& e) {
        if (what == "route") throw;
        throw WalkFailure(Describe(step) + " at frame " + std::to_string(_frame) + ": " + e.what());
    }
}

void Walker::StandUp(float direction) {
    // A sitting or fallen creature is picked up by a foot and set down on its feet again, as the
    // feel tool's people do. One gesture a call, a different one each time it is still down:
    // the front foot, then the rear one, each lifted over and set down, then lifted high ahead.
    if (!Fallen()) {
        _standTries = 0;
        return;
    }
    std::vector<Leg*> legs = Legs();
    if (legs.empty()) {
        Steps(20);
        return;
    }
    if (legs.size() > 2) legs.resize(2);
    auto along = [&](Leg* leg) { return At(*leg->legPoint).x * direction; };
    std::sort(legs.begin(), legs.end(), [&](Leg* a, Leg* b) { return along(a) > along(b); });
    // Lying against a wall or a step it faces, a foot lifted over toward it only presses into it:
    // after two tries it is lifted over the other way.
    if (_standTries >= 2 && !std::isnan(GroundBelow(Body() + Vec2{0.75f * direction, 0}, 0))) direction = -direction;
    const unsigned gesture = _standTries++ % 4;
    if (_o.verbose)
        std::printf("walk: frame %ld: standing up (gesture %u), body %.2f %.2f lean %.0f\n", _frame, gesture, Body().x, Body().y,
                    Creature().GetTransform().Rotation());
    Leg& leg = *legs[gesture % legs.size()];
    const Vec2 f = At(*leg.legPoint);
    // A foot up under a low roof (a gate's lintel) lifted any higher only sticks to the roof
    // again and the creature hangs from it: it is taken down onto the floor a little ahead instead.
    const float roof = RoofAbove(f, 0.6f), floor = GroundBelow({f.x + 0.4f * direction, f.y}, 2.5f);
    if (!std::isnan(roof) && !std::isnan(floor) && f.y > Body().y)
        Drag(*leg.legPoint, f + Vec2{0.2f * direction, -0.3f}, Vec2{f.x + 0.4f * direction, floor + 0.15f}, kMove, 20);
    else if (gesture < 2)
        Drag(*leg.legPoint, f + Vec2{0.2f * direction, 1.2f}, f + Vec2{0.4f * direction, 0.6f}, kMove, 10);
    else
        Drag(*leg.legPoint, f + Vec2{0.3f * direction, 1.0f}, f + Vec2{0.9f * direction, 1.4f}, kMove, 20);
    Steps(15);
}

void Walker::Stride(float direction, float up) {
    std::vector<Leg*> legs = Legs();
    if (legs.empty()) throw WalkFailure("the creature has no leg to walk with");
    // Two feet walk, the first pair fitted; the others follow (with six feet each stride, the
    // rearmost lifted past the foremost, trips the creature over its own legs).
    if (legs.size() > 2) legs.resize(2);
    if (Fallen()) {
        // Up a high step (a walk that hauls), a creature tipped over against it that four tries
        // have not stood up is dragged on up instead: its front foot set on the top a stride on, the body comes
        // over after it.
        if (_haul && up > 0 && ++_downTries % 5 == 0) {
            Leg* front = *std::max_element(legs.begin(), legs.end(), [&](Leg* a, Leg* b) {
                return At(*a->legPoint).x * direction < At(*b->legPoint).x * direction;
            });
            const Vec2 f = At(*front->legPoint);
            const float top = GroundBelow({f.x + direction, std::max(f.y, Body().y) + up}, up + 2.0f);
            if (_o.verbose) std::printf("walk: frame %ld: dragged on up, body %.2f %.2f, front foot %.2f %.2f\n", _frame, Body().x, Body().y, f.x, f.y);
            Drag(*front->legPoint, f + Vec2{0.3f * direction, 0.8f}, Vec2{f.x + direction, std::isnan(top) ? f.y : top + 0.15f}, kMove, 40);
            Steps(8);
            return;
        }
        StandUp(direction);
        return;
    }
    _downTries = 0;
    // The foot furthest behind is lifted and set down past the one furthest ahead.
    auto along = [&](Leg* leg) { return At(*leg->legPoint).x * direction; };
    Leg* rear = *std::min_element(legs.begin(), legs.end(), [&](Leg* a, Leg* b) { return along(a) < along(b); });
    Leg* front = *std::max_element(legs.begin(), legs.end(), [&](Leg* a, Leg* b) { return along(a) < along(b); });
    const Vec2 foot = At(*rear->legPoint);
    Vec2 ahead = At(*front->legPoint);
    if (rear == front) ahead = Body() + Vec2{0, -0.5f};  // one leg: it reaches ahead of the body
    const Gait& gait = kGaits[_gait % std::size(kGaits)];
    if (_o.verbose)
        std::printf("walk: frame %ld: stride, body %.2f %.2f lean %.0f, rear foot %.2f %.2f, front foot %.2f %.2f, gait %u\n", _frame, Body().x,
                    Body().y, Creature().GetTransform().Rotation(), foot.x, foot.y, ahead.x, ahead.y, _gait % unsigned(std::size(kGaits)));
    // Up a step (`up` at most above the front foot) the foot is lifted over its edge and set
    // down on the top found there.
    // (Looked for from under any roof there: from inside the roof, the roof is the top.)
    auto under = [&](Vec2 p) {
        const float roof = RoofAbove({p.x, ahead.y}, up + 0.5f);
        return Vec2{p.x, std::isnan(roof) ? p.y : std::min(p.y, roof - 0.05f)};
    };
    Vec2 target{ahead.x + gait.reach * direction, ahead.y + up};
    if (up > 0)
        if (const float top = GroundBelow(under(target), up + 1.5f); !std::isnan(top)) target.y = top + 0.15f;
    // A front foot stuck high (glued to a low roof, pressed to a wall's face) is no height to
    // step to: set down past it there, the foot would climb after it and the creature hang
    // between them. It goes down onto the ground ahead instead.
    if (const float ground = GroundBelow({target.x, Body().y}, 3.0f); up <= 0 && !std::isnan(ground) && ahead.y > ground + 1.0f)
        target.y = ground + 0.15f;
    // A rear foot that did not come at the last stride (the body's weight on it) stays: the
    // front foot goes on ahead instead, and the body comes off it.
    Leg* lifted = rear;
    if (rear == _stuckLeg && rear != front && (foot - _stuckAt).Length() < 0.05f) {
        lifted = front;
        target.x = At(*front->legPoint).x + (gait.reach + 0.3f) * direction;
    }
    // A front foot at the foot of a step (against its face) goes up onto it first: the rear
    // one cannot reach past it to the top.
    if (up > 0 && rear != front) {
        const Vec2 onto = under({ahead.x + 0.5f * direction, ahead.y + up});
        if (const float top = GroundBelow(onto, up + 0.3f); !std::isnan(top) && top > ahead.y + 0.3f) {
            lifted = front;
            target = {onto.x, top + 0.15f};
        }
    }
    // Up a high step (a walk that hauls), a rear foot that fell short of its top at the last
    // stride (from below it cannot reach past the front one) stays as well: the front foot,
    // already up, goes on along the top and hauls the body up after it.
    if (_haul && up > 0 && lifted == rear && rear == _shortLeg && rear != front && ahead.y > foot.y + 0.5f) {
        lifted = front;
        const Vec2 on = under({ahead.x + (gait.reach + 0.3f) * direction, ahead.y + 0.5f});
        const float top = GroundBelow(on, 1.5f);
        target = {on.x, std::isnan(top) ? ahead.y : top + 0.15f};
    }
    const Vec2 from = At(*lifted->legPoint);
    // The foot is lifted no higher than a low roof lets it: a foot pushed into the roof sticks
    // there or drags the creature up under it.
    Vec2 via = from + Vec2{0.3f * direction, gait.lift + up};
    if (const float roof = RoofAbove(from, 3.0f); !std::isnan(roof)) via.y = std::min(via.y, roof - 0.4f);
    if (const float roof = RoofAbove(target, 3.0f); !std::isnan(roof)) target.y = std::min(target.y, roof - 0.4f);
    Drag(*lifted->legPoint, via, target, kMove, 40);
    Steps(8);
    _stuckLeg = (At(*lifted->legPoint) - from).Length() < 0.05f ? lifted : nullptr;
    _stuckAt = At(*lifted->legPoint);
    _shortLeg = up > 0 && (At(*lifted->legPoint) - target).Length() > 0.6f ? lifted : nullptr;
}

void Walker::WalkTo(float x, float tolerance, const Json& stop, int timeout, float up) {
    const long until = _frame + timeout;
    float nearest = std::fabs(Body().x - x);
    int stuck = 0;
    while (std::fabs(Body().x - x) > tolerance) {
        if (!stop.is_null() && Holds(stop)) return;
        if (_frame > until)
            throw WalkFailure("still at x " + std::to_string(Body().x) + ", y " + std::to_string(Body().y) + " after " +
                              std::to_string(timeout) + " frames");
        if (!ControlOn()) {
            // Something holds the creature (a gate's scan, a growing leg): wait it out.
            if (!CloseStrayPanel()) Frame();
            continue;
        }
        if (std::fabs(Body().x - x) < nearest - 0.3f) {
            nearest = std::fabs(Body().x - x);
            stuck = 0;
        } else if (++stuck >= kStuckStrides) {
            ++_gait;
            stuck = 0;
            nearest = std::fabs(Body().x - x);
        }
        Stride(x > Body().x ? 1.0f : -1.0f, up);
    }
}

void Walker::Climb(float wallX, float top, int timeout) {
    // Glued feet up a wall's face: the lower foot is led past the higher one, close to the wall,
    // never above its top; near the top the feet go in turn over the lip onto the ground beyond,
    // each a little further in, until the body is up.
    const long until = _frame + timeout;
    const float side = wallX > Body().x ? 1.0f : -1.0f;
    int stalls = 0, lipStalls = 0;
    while (Body().y < top + 0.6f) {
        if (_frame > until) throw WalkFailure("climbed only to y " + std::to_string(Body().y));
        // On its head at the foot of the wall (its glued feet on the wall), it is rolled back
        // onto its feet away from the wall first.
        if (Fallen() && Body().y < top - 1.5f) {
            StandUp(-side);
            continue;
        }
        std::vector<Leg*> legs = Legs();
        if (legs.size() > 2) legs.resize(2);
        if (legs.empty()) throw WalkFailure("the creature has no leg to climb with");
        auto height = [](Leg* leg) { return At(*leg->legPoint).y; };
        Leg* low = *std::min_element(legs.begin(), legs.end(), [&](Leg* a, Leg* b) { return height(a) < height(b); });
        Leg* high = *std::max_element(legs.begin(), legs.end(), [&](Leg* a, Leg* b) { return height(a) < height(b); });
        if (_o.verbose)
            std::printf("walk: frame %ld: climb, body %.2f %.2f lean %.0f, low foot %.2f %.2f, high foot %.2f %.2f\n", _frame, Body().x,
                        Body().y, Creature().GetTransform().Rotation(), At(*low->legPoint).x, height(low), At(*high->legPoint).x, height(high));
        // Over the lip but lying on it (rolled off its feet at the edge): more feet over the lip
        // pull it back down the face; it is stood up and walked on instead.
        if (height(high) > top - 0.8f && (Body().x - wallX) * side > 0.2f && Body().y > top - 0.4f) {
            if (Fallen()) StandUp(side);
            else Stride(side);
            continue;
        }
        // A foot led up the face that did not move (glued fast under the lip's overhang) gets
        // nowhere by the same pull again: the other foot goes next, and after that the feet reach
        // over the lip from where they are.
        if (stalls % 2 == 1) std::swap(low, high);
        if (height(high) > top - 0.8f || (stalls >= 2 && height(high) > top - 1.6f)) {
            stalls = 0;
            // Hanging with its head caught under the lip and both feet over it, pulling the feet
            // further in gets nowhere: the creature is let down off the wall, walked back a little
            // and the climb begun again.
            if (lipStalls >= 2) {
                lipStalls = 0;
                if (_o.verbose) std::printf("walk: frame %ld: the climb stalls under the lip; down and again\n", _frame);
                for (Leg* leg : legs) {
                    const Vec2 at = At(*leg->legPoint);
                    Drag(*leg->legPoint, Vec2{wallX - 0.6f * side, at.y}, Vec2{wallX - 1.0f * side, Body().y - 1.5f}, 12, 30);
                    Steps(20);
                }
                Until([&] { return Creature().ContactCount() > 0; }, kStepTimeout, "landing off the wall");
                WalkTo(wallX - 1.2f * side, 0.4f, Json(), kStepTimeout);
                continue;
            }
            const float before = Body().y;
            for (int k = 0; k < 6 && Body().y < top + 0.6f; ++k) {
                Leg& leg = *legs[k % legs.size()];
                const Vec2 at = At(*leg.legPoint);
                const float edge = wallX - 0.3f * side;
                Drag(*leg.legPoint, Vec2{side > 0 ? std::max(at.x, edge) : std::min(at.x, edge), top + 1.0f},
                     Vec2{wallX + (0.4f + 0.4f * k) * side, top + 0.1f}, 12, 40);
                Steps(20);
            }
            lipStalls = Body().y < before + 0.1f ? lipStalls + 1 : 0;
            continue;
        }
        const Vec2 foot = At(*low->legPoint);
        const Vec2 target{wallX - 0.05f * side, std::min(height(high) + 1.2f, top + 0.1f)};
        Drag(*low->legPoint, Vec2{wallX - 0.5f * side, (foot.y + target.y) / 2}, target, 12, 40);
        Steps(25);
        stalls = (At(*low->legPoint) - foot).Length() < 0.1f ? stalls + 1 : 0;
    }
}

void Walker::Fly(const std::vector<Vec2>& via, Vec2 to, int timeout) {
    // The finger takes the antenna and leads it toward where the body should go, a little ahead
    // of it each frame, through the waypoints in one flight (letting go on the way would drop
    // the creature); when its energy is out the drag control lets go by itself, and the creature
    // lands, refills and goes again.
    const long until = _frame + timeout;
    int still = 0;
    while ((Body() - to).Length() > 0.6f) {
        if (_frame > until) throw WalkFailure("flew only to " + std::to_string(Body().x) + ", " + std::to_string(Body().y));
        if (!ControlOn()) {
            if (!CloseStrayPanel()) Frame();
            continue;
        }
        Object* antenna = AntennaPoint();
        if (!antenna) throw WalkFailure("the creature has no antenna to fly with");
        Ref<Object> held(antenna);
        const Vec2 grab = PressPoint(*antenna, true);
        if (_o.verbose) {
            const Antenna* a = antenna->GetComponentInParent<Antenna>();
            std::printf("walk: frame %ld: fly from %.2f %.2f, antenna %s at %.2f %.2f, energy %.1f\n", _frame, Body().x, Body().y,
                        antenna->Path().c_str(), grab.x, grab.y, a ? a->Energy() : -1.0f);
        }
        const Vec2 from = Body();
        Down(grab);
        Frame();
        // Waypoints the creature is already nearer the goal than are behind it.
        size_t next = 0;
        while (next < via.size() && (via[next] - to).Length() >= (Body() - to).Length()) ++next;
        // Led on a little nearer than the goal asks, so that a creature resting just at its edge
        // does not take and drop the antenna over and over.
        for (int i = 0; i < 400 && held && (Body() - to).Length() > 0.4f; ++i) {
            const Vec2 goal = next < via.size() ? via[next] : to;
            if (next < via.size() && (Body() - goal).Length() < 0.8f) {
                ++next;
                continue;
            }
            // The antenna pulls the creature toward the finger by ten times the finger's lead
            // (as an acceleration); the finger is held where that pull steers the body toward the
            // goal at a steady pace and holds it up against gravity.
            Vec2 want = goal - Body();
            want = want * 2.0f;
            if (want.Length() > kFlySpeed) want = want * (kFlySpeed / want.Length());
            const Rigidbody2D* body = Creature().MainBody();
            Vec2 accel = (want - (body ? body->Velocity() : Vec2{})) * 4.0f;
            accel.x = std::clamp(accel.x, -12.0f, 12.0f);
            accel.y = std::clamp(accel.y, -12.0f, 12.0f) + kGravity;
            To(At(*held) + accel * 0.1f);
            Frame();
            if (_o.verbose && i % 25 == 0) {
                const Antenna* a = held ? held->GetComponentInParent<Antenna>() : nullptr;
                std::printf("walk: frame %ld: flying at %.2f %.2f, energy %.1f\n", _frame, Body().x, Body().y, a ? a->Energy() : -1.0f);
            }
        }
        Up(held ? At(*held) : to);
        Steps(80);
        if (Fallen()) StandUp(to.x > Body().x ? 1.0f : -1.0f);
        // Landed just beside the goal, where a press on the antenna lifts it nowhere: a person
        // steps the rest of the way.
        if ((Body() - from).Length() < 0.05f && std::fabs(Body().x - to.x) < 1.5f && ++still >= 2) {
            still = 0;
            Stride(to.x > Body().x ? 1.0f : -1.0f);
        }
    }
}

void Walker::Hop(float x) {
    // A little hop on the antenna: the finger leads it up over the point for a moment and lets
    // go, and the creature comes down there again.
    Until([&] { return ControlOn(); }, kStepTimeout, "control before the hop");
    Object* antenna = AntennaPoint();
    if (!antenna) throw WalkFailure("the creature has no antenna to hop with");
    Ref<Object> held(antenna);
    const float from = Body().y;
    Down(PressPoint(*antenna, true));
    Frame();
    for (int i = 0; i < 40 && held && Body().y < from + 1.2f; ++i) {
        const Rigidbody2D* body = Creature().MainBody();
        const Vec2 v = body ? body->Velocity() : Vec2{};
        const Vec2 accel{std::clamp((x - Body().x) * 8.0f - v.x * 4.0f, -12.0f, 12.0f), 6.0f + kGravity};
        To(At(*held) + accel * 0.1f);
        Frame();
    }
    Up(held ? At(*held) : Body());
    Steps(10);
    Until([&] { return !Creature().IsFlying() && Creature().ContactCount() > 0; }, kStepTimeout, "landing after the hop");
    Steps(20);
}

void Walker::Fetch(const std::string& path, const Json& until, int timeout) {
    // A picker taken by touch that did not come to the creature (the lost foot the break's leg
    // carries off, lying where the leg came down rather than under the creature): a person waits
    // for it to lie still, walks over it, and where it is still not taken steps off it and comes
    // at it again from the other side.
    const Json taken = until.is_null() ? Json{{"object", path}, {"active", false}} : until;
    const long end = _frame + timeout;
    int lying = 0;
    for (int tries = 0; !Holds(taken); ++tries) {
        if (_frame > end) throw WalkFailure(Describe(taken) + " not reached fetching " + path + " (the creature at x " + std::to_string(Body().x) + ")");
        Object* picker = _scene->Find(path);
        const Collider2D* collider = picker ? picker->GetComponent<Collider2D>() : nullptr;
        // Still carried (no collider yet), or being taken: it is looked at, not walked to.
        // A moment after it has come to rest, too: one that came down under the creature is taken there.
        lying = picker && picker->ActiveInHierarchy() && (!collider || collider->Enabled()) ? lying + 1 : 0;
        if (!ControlOn() || lying < 25) {
            if (!CloseStrayPanel()) Frame();
            --tries;
            continue;
        }
        const float x = At(*picker).x;
        if (_o.verbose) std::printf("walk: frame %ld: fetching %s at %.2f %.2f, body %.2f %.2f\n", _frame, path.c_str(), x, At(*picker).y, Body().x, Body().y);
        if (tries > 0) {
            // Stood over it without taking it: back off the way it came (there is room there), and on again.
            WalkTo(x + (Body().x < x ? -1.2f : 1.2f), 0.4f, taken, static_cast<int>(std::max(1L, end - _frame)));
        }
        WalkTo(x, 0.2f, taken, static_cast<int>(std::max(1L, end - _frame)));
        for (int i = 0; i < 40 && !Holds(taken); ++i) Frame();
    }
}

void Walker::Fit(const std::string& slot, const Json& x, const Json& touch, const std::string& item) {
    // The bag button slides over to the picker the creature touches; it is pressed there, and
    // the offered item is dragged from the bag's temp grid onto the slot. A picker the creature
    // was already touching when it took another one does not offer itself again until it is
    // touched anew, and one the creature rolled away from offers nothing: the creature steps
    // back and comes again; where there is no room to step back (a small ledge), it hops up and
    // comes down on the picker (`touch`) instead.
    const std::string grid = "BagHUD/Canvas/Panel/";
    const Json temp{{"object", grid + "Temp/Holder/Grid"}, {"component", "ItemGrid"}, {"field", "CurrentItemType"}};
    // With two pickers side by side, a foot that reached past the one at x offers the other:
    // only the one at x is taken there (the creature steps back and comes again), unless the
    // route asks for an `item` that either of them holds (two glue pickers: whichever offers).
    const Json at = !x.is_null() ? x : !touch.is_null() ? Json(Point(touch).x) : Json();
    ItemType wanted{};
    if (!item.empty() && !ItemTypeFromName(item, wanted)) throw WalkFailure("no item called " + item);
    auto offered = [&] {
        ItemPicker* picker = Creature().CurrentItemPicker();
        if (!picker || !picker->GetObject().ActiveInHierarchy()) return false;
        if (!item.empty()) return picker->itemType == wanted && (at.is_null() || std::fabs(At(picker->GetObject()).x - at.get<float>()) < 2.5f);
        return at.is_null() || std::fabs(At(picker->GetObject()).x - at.get<float>()) < 0.9f;
    };
    const Json before = SaveJson(false).value("itemTypes", Json());
    const int shells = Creature().ShellCount();
    for (int tries = 0;; ++tries) {
        if (tries == 4) throw WalkFailure("no picker offered its item at x " + std::to_string(Body().x));
        if (tries > 0 && !touch.is_null()) {
            if (!x.is_null() && std::fabs(Body().x - x.get<float>()) > 0.6f) WalkTo(x.get<float>(), 0.4f, Json(), kStepTimeout);
            Hop(Point(touch).x);
        } else if (!x.is_null()) {
            // An `item` is fetched from the nearest picker that still holds it.
            float go = x.get<float>();
            if (!item.empty()) {
                std::vector<ItemPicker*> pickers;
                _scene->FindObjectsOfType(pickers);
                float best = 1e9f;
                for (ItemPicker* p : pickers) {
                    const float px = At(p->GetObject()).x;
                    if (p->GetObject().ActiveInHierarchy() && p->itemType == wanted && std::fabs(px - go) < 2.5f &&
                        std::fabs(px - Body().x) < std::fabs(best - Body().x))
                        best = px;
                }
                if (best < 1e8f) go = best;
            }
            if (tries > 0) WalkTo(go - 1.5f, 0.4f, Json(), kStepTimeout);
            WalkTo(go, 0.4f, Json(), kStepTimeout);
        }
        for (int i = 0; i < 100 && !offered(); ++i) Frame();
        if (!offered()) continue;
        Steps(40);  // the bag button slides over to the picker
        if (!offered()) continue;
        if (_o.verbose)
            std::printf("walk: frame %ld: %s offers %s\n", _frame, Creature().CurrentItemPicker()->GetObject().Path().c_str(),
                        ItemTypeName(Creature().CurrentItemPicker()->itemType));
        Click("BagHUD/Canvas/BagButton");
        if (Read(temp) == Json("None")) {
            Click("BagHUD/Canvas/BagButton");
            Until([&] { return ControlOn(); }, kStepTimeout, "control back after the bag");
            continue;
        }
        DragUi(grid + "Temp/Holder/Grid", grid + SlotOf(slot) + "/Holder/Grid");
        Click("BagHUD/Canvas/BagButton");
        Until([&] { return ControlOn(); }, kStepTimeout, "control back after the bag");
        Steps(20);
        break;
    }
    // A shell dropped on the stack's slot raises the stack and leaves the slots as they were.
    if (SaveJson(false).value("itemTypes", Json()) == before && Creature().ShellCount() == shells)
        throw WalkFailure("the bag fitted nothing to " + slot);
}

std::string Walker::SlotOf(const std::string& name) const {
    // A slot by its name, or the slot that holds an item of that name (where the shell stack
    // sits, say), as a person finds it in the bag.
    ItemType type{};
    if (!ItemTypeFromName(name, type)) return name;
    for (int slot = 0; slot < kBodyTypeCount; ++slot)
        if (BodyBase* body = Creature().GetBody(static_cast<BodyType>(slot)); body && body->CurrentItemType() == type)
            return BodyTypeName(static_cast<BodyType>(slot));
    throw WalkFailure("no slot holds " + name);
}

void Walker::Rearrange(const Json& moves) {
    // The bag opened by its button away from any picker, items dragged from slot to slot (a
    // shell stack from the head onto a foot, say), and closed again.
    const std::string grid = "BagHUD/Canvas/Panel/";
    const Json before = SaveJson(false).value("itemTypes", Json());
    Until([&] { return ControlOn(); }, kStepTimeout, "control before opening the bag");
    Click("BagHUD/Canvas/BagButton");
    if (Read(Json{{"object", "BagHUD"}, {"component", "Bag"}, {"field", "IsBagOpened"}}) != Json(true))
        throw WalkFailure("the bag did not open");
    for (const Json& move : moves)
        DragUi(grid + SlotOf(move.at(0).get<std::string>()) + "/Holder/Grid", grid + SlotOf(move.at(1).get<std::string>()) + "/Holder/Grid");
    Click("BagHUD/Canvas/BagButton");
    Until([&] { return ControlOn(); }, kStepTimeout, "control back after the bag");
    Steps(20);
    if (SaveJson(false).value("itemTypes", Json()) == before) throw WalkFailure("the bag moved nothing");
}

Leg& Walker::LegWith(const std::string& item) const {
    ItemType type{};
    if (!ItemTypeFromName(item, type)) throw WalkFailure("no item called " + item);
    for (Leg* leg : Legs())
        if (leg->CurrentItemType() == type) return *leg;
    throw WalkFailure("no leg carries " + item);
}

void Walker::Aim(const std::string& item, Vec2 at, const Json& until, int timeout, bool watch, const Json& from) {
    // The carrying leg is held up toward the point, so that its item faces it, while the
    // condition does not hold yet; released and grabbed again every second, as a hand tires.
    // With `watch` the player follows each shot with the eye and, between grabs, turns the
    // finger round the body by how far the shot went off (a gun fires across its foot, so
    // where the foot goes is not where the shot goes): closer each time, back the other way
    // when a turn made it worse.
    constexpr float kDegrees = 57.29578f;
    const long end = _frame + timeout;
    const Vec2 first = at - Body();
    float bearing = std::atan2(first.y, first.x) * kDegrees;
    float gain = 0.6f, lastMiss = 1000;
    int wide = 0;
    const float stand = Body().x;
    int sameShots = 0, grabs = 0;
    // Shots that keep going off by as much wherever the finger turns (the creature sitting low,
    // its gun foot at the end of its reach) make the player shoot from a little aside instead:
    // half a stride back, then on, then further each way.
    constexpr float kPlaces[] = {0, -0.5f, 0.5f, -1.0f, 1.0f};
    float place = from.is_null() ? 0 : from.get<float>();
    float bestMiss = 1000;
    while (until.is_null() ? _frame < end : !Holds(until)) {
        if (_frame > end) throw WalkFailure(Describe(until) + " not reached by aiming at " + Json{at.x, at.y}.dump());
        if (Fallen()) StandUp(1);
        // Shot after shot far off with the creature leaning hard: the gun cannot be turned that
        // way from there. The player walks it a stride off and back, so it stands anew, and aims again.
        if (wide >= 3 && !Fallen() && std::fabs(std::remainder(Creature().GetTransform().Rotation(), 360.0f)) > 40) {
            const float back = at.x > stand ? -1.0f : 1.0f;
            if (_o.verbose) std::printf("walk: frame %ld: the shots keep missing from a leaning creature; off and back\n", _frame);
            WalkTo(stand + back, 0.4f, Json(), kStepTimeout);
            WalkTo(stand, 0.4f, Json(), kStepTimeout);
            const Vec2 toward = at - Body();
            bearing = std::atan2(toward.y, toward.x) * kDegrees;
            gain = 0.6f;
            lastMiss = 1000;
            wide = 0;
            continue;
        }
        if (!from.is_null() && ++grabs % 8 == 0 && std::fabs(bestMiss) > 6) {
            place = from.get<float>() + kPlaces[(grabs / 8) % std::size(kPlaces)] * (at.x > from.get<float>() ? 1.0f : -1.0f);
            bestMiss = lastMiss = 1000;
            if (_o.verbose) std::printf("walk: frame %ld: the shots keep missing; the player shoots from %.2f\n", _frame, place);
            WalkTo(place, 0.3f, Json(), kStepTimeout);
            continue;
        }
        // Drawn in under the point by the pulling foot, the player steps back to where they
        // shot from.
        // So does one pushed off it further by the pulling foot (glue feet walk up a wall
        // beside it): what drops where the shot goes would fall on it there.
        if (!from.is_null() && ((std::fabs(at.x - Body().x) < 0.5f && std::fabs(place - Body().x) > 0.5f) || std::fabs(place - Body().x) > 1.0f)) {
            WalkTo(place, 0.4f, Json(), kStepTimeout);
            continue;
        }
        Leg& leg = LegWith(item);
        Ref<Object> held(&*leg.legPoint);
        std::vector<Bullet*> before;
        _scene->FindObjectsOfType(before);
        Ref<Object> shot;
        Vec2 shotFrom;
        float miss = 0;
        bool seen = false;
        Down(At(*held));
        Frame();
        for (int i = 0; i < 50 && held && (until.is_null() || !Holds(until)); ++i) {
            const Vec2 toward = at - Body();
            const float length = std::max(toward.Length(), 0.001f);
            if (watch)
                To(Body() + Vec2{std::cos(bearing / kDegrees), std::sin(bearing / kDegrees)} * 1.2f);
            else
                To(Body() + toward * (1.2f / length));
            Frame();
            if (!watch || seen) continue;
            if (shot) {
                // The shot's first stretch of flight against the line to the point.
                const Vec2 flight = At(*shot) - shotFrom, want = at - shotFrom;
                if (flight.Length() > 0.05f) {
                    miss = std::remainder(std::atan2(want.y, want.x) * kDegrees - std::atan2(flight.y, flight.x) * kDegrees, 360.0f);
                    seen = true;
                }
                continue;
            }
            std::vector<Bullet*> now;
            _scene->FindObjectsOfType(now);
            for (Bullet* b : now)
                if (std::find(before.begin(), before.end(), b) == before.end()) {
                    shot = Ref<Object>(&b->GetObject());
                    shotFrom = At(*shot);
                }
        }
        Up(held ? At(*held) : at);
        Steps(10);
        if (!watch) continue;
        if (seen) {
            // No nearer on the same side: the turn went the wrong way (or the foot can go no
            // further that way). Past the point: the turn was too far.
            // A turn that changed nothing (the foot held at the end of its reach there, the gun
            // pointing the same way) is no reason to turn back: it goes on that way, further.
            const bool same = lastMiss < 999 && std::fabs(miss - lastMiss) < 2.5f;
            sameShots = same ? sameShots + 1 : 0;
            if (same && sameShots % 3 != 0) gain = std::copysign(std::min(std::fabs(gain) * 1.5f, 1.5f), gain);
            else if (lastMiss < 999 && (miss > 0) == (lastMiss > 0) && std::fabs(miss) > 4 && std::fabs(miss) > std::fabs(lastMiss) - 2) gain = -gain;
            else if (lastMiss < 999 && (miss > 0) != (lastMiss > 0)) gain = std::copysign(std::max(std::fabs(gain) * 0.6f, 0.2f), gain);
            lastMiss = miss;
            wide = std::fabs(miss) > 30 && !Fallen() ? wide + 1 : 0;
            if (std::fabs(miss) < std::fabs(bestMiss)) bestMiss = miss;
            bearing += std::clamp(gain * miss, -45.0f, 45.0f);
        } else {
            // No shot left the gun, or it ended at once against the ground: the foot goes higher.
            bearing += bearing < 90 ? 25.0f : -25.0f;
        }
        // A foot pressed below the body's side fires into the ground.
        bearing = std::clamp(bearing, -10.0f, 190.0f);
        if (_o.verbose)
            std::printf("walk: frame %ld: the shot went %s; the finger turns to %.0f (body %.2f %.2f, lean %.0f)\n", _frame,
                        seen ? (std::to_string(static_cast<int>(miss)) + " degrees off").c_str() : "nowhere", bearing, Body().x, Body().y,
                        std::remainder(Creature().GetTransform().Rotation(), 360.0f));
    }
}

void Walker::HoldLeg(const std::string& item, const std::vector<Vec2>& points, const Json& until, int timeout) {
    // The carrying foot is led to the point and kept there (a torch to the vines). With more
    // points than one, each draw-out puts it in again at the next (a hammer swung at a stone a
    // little higher when it glanced off low down).
    const long end = _frame + timeout;
    size_t which = 0;
    Vec2 at = points.at(0);
    int same = 0;
    Vec2 last{NAN, NAN};
    while (until.is_null() ? _frame < end : !Holds(until)) {
        if (_frame > end) throw WalkFailure(Describe(until) + " not reached holding " + item + " at " + Json{at.x, at.y}.dump());
        if (!ControlOn()) {
            Frame();
            continue;
        }
        Leg& leg = LegWith(item);
        const Vec2 foot = At(*leg.legPoint);
        Drag(*leg.legPoint, (foot + at) * 0.5f + Vec2{0, 0.3f}, at, kMove, 60);
        if (_o.verbose)
            std::printf("walk: frame %ld: held %s from %.2f %.2f to %.2f %.2f, body %.2f %.2f\n", _frame, item.c_str(), foot.x, foot.y,
                        At(*leg.legPoint).x, At(*leg.legPoint).y, Body().x, Body().y);
        Steps(5);
        // A foot that stopped short (the creature lying on its side, or too far off) gets
        // nowhere by pulling harder: the creature is stood up or walked a stride nearer first.
        if (until.is_null() || Holds(until)) continue;
        const Vec2 now = At(*LegWith(item).legPoint);
        // Held at the same spot over and over with nothing happening: a person tries another way.
        same = (now - last).Length() < 0.08f ? same + 1 : 0;
        last = now;
        if (same >= 3 && !Fallen()) {
            // Kept in the vines' reach, a flame lights nothing more: it is drawn back out and put in again.
            same = 0;
            Drag(*LegWith(item).legPoint, now + Vec2{0, 0.4f}, at + Vec2{Body().x < at.x ? -1.2f : 1.2f, 0.3f}, kMove, 20);
            Steps(10);
            at = points[++which % points.size()];
            continue;
        }
        if (((now - at).Length() > 0.6f && (now - foot).Length() < 0.3f) || same >= 3) {
            same = 0;
            const float toward = at.x > Body().x ? 1.0f : -1.0f;
            // Lying over the point with the foot held up on its far side, it backs off a stride.
            if (Fallen()) StandUp(toward);
            else Stride(std::fabs(at.x - Body().x) > 0.8f ? toward : -toward);
        }
    }
}

Json Walker::SaveJson(bool fromSlot) const {
    if (fromSlot) {
        std::optional<SaveData> data = SaveSystem::LoadPlayer(0, "");
        if (!data) throw WalkFailure("the save slot cannot be read");
        return Json::parse(SaveDataJson::ToJson(*data));
    }
    SaveManager* manager = SaveManager::GetSaveManager();
    if (!manager) throw WalkFailure("there is no save manager in " + _scene->Name());
    return Json::parse(SaveDataJson::ToJson(manager->GetSaveData()));
}

void Walker::ExpectSave(const Json& fields, int timeout) {
    // The slot on disk, as the next Continue will read it; a flag writes it a moment after it is
    // touched, so it is read again each frame until it matches or the time is up.
    std::string mismatch;
    auto matches = [&] {
        const Json saved = SaveJson(true);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (!saved.contains(it.key()) || !Matches(saved[it.key()], it.value())) {
                mismatch = "the slot has " + it.key() + " = " + (saved.contains(it.key()) ? saved[it.key()].dump() : "nothing") +
                           ", not " + it.value().dump();
                return false;
            }
        return true;
    };
    for (int i = 0; !matches(); ++i) {
        if (i >= timeout) throw WalkFailure(mismatch);
        Frame();
    }
}

// What a player coming back expects to find as they left it at the flag: the creature's parts
// and items, every picker, vine group, target and stone, and the map's fog and marks.
Json Walker::WorldDigest(bool fromSlot) const {
    Json digest;
    Quibo& q = Creature();
    for (int slot = 0; slot < kBodyTypeCount; ++slot) {
        BodyBase* body = q.GetBody(static_cast<BodyType>(slot));
        digest[std::string("creature.") + BodyTypeName(static_cast<BodyType>(slot))] = body ? ItemTypeName(body->CurrentItemType()) : "missing";
    }
    digest["creature.wings"] = q.WingState();
    digest["creature.shells"] = q.ShellCount();
    static const char* kWorldTypes[] = {"ItemPicker", "VineGroup", "Target", "Stone"};
    _scene->ForEachObject([&](Object& o) {
        for (const auto& c : o.Components()) {
            const std::string type = c->TypeName();
            if (std::find(std::begin(kWorldTypes), std::end(kWorldTypes), type) == std::end(kWorldTypes)) continue;
            // Where a hidden one (a taken picker, a broken stone) was left does not show.
            const Vec2 p = At(o);
            digest[o.Path()] = o.ActiveInHierarchy() ? Json{{"active", true}, {"x", std::round(p.x * 10) / 10}, {"y", std::round(p.y * 10) / 10}}
                                                     : Json{{"active", false}};
        }
    });
    const Json save = SaveJson(fromSlot);
    for (const char* field : {"mapMask", "markMask", "targetStates", "vineGroupStates", "stoneStates", "itemPickerStates", "unlockedHints"})
        if (save.contains(field)) digest[std::string("save.") + field] = save[field];
    return digest;
}

}  // namespace quibo
