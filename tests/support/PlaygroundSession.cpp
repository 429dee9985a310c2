/*
 * Plays a scene without a person, one fixed 0.02 s frame at a time. Load edits the scene JSON,
 * builds and activates the scene, and looks up the creature. The gestures (Drag, Stride,
 * FlyThrough) are chains of Frame calls whose callbacks use Down, To and Up, and those three share
 * Event, which shakes, converts, applies and records the point. Frames, gestures and creature
 * queries dereference the loaded scene and creature, so they need a Load that returned true.
 */
#include "tests/support/PlaygroundSession.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/SceneFile.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Mathf.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/core/Layers.h"
#include "engine/physics/ContactPoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/GameTypes.h"
#include "game/creature/Antenna.h"
#include "game/creature/Leg.h"
#include "game/creature/LegController.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveSystem.h"

namespace quibo {

namespace fs = std::filesystem;

// The process id keeps test programs running at the same time out of each other's folders.
// Whatever already lies at that path is removed first, so the folder starts empty.
TemporaryDataDir::TemporaryDataDir(const std::string& name)
    : _path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(_path);
    fs::create_directories(_path);
    DataPaths::SetDataDirOverride(_path.string());
    SaveSystem::ResetPaths();
}

TemporaryDataDir::~TemporaryDataDir() {
    DataPaths::SetDataDirOverride("");
    SaveSystem::ResetPaths();
    // The error_code overload reports failure instead of throwing, since an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(_path, ignored);
}

void TemporaryDataDir::Clear() {
    fs::remove_all(_path);
    fs::create_directories(_path);
}

PlaygroundSession::PlaygroundSession(int width, int height) {
    RegisterGameTypes();
    Screen::SetSize(width, height);
    Pointer::Reset();
}

PlaygroundSession::~PlaygroundSession() {
    Record("");
    Unload();
}

// A false result can still leave a scene loaded: one without a Quibo is built and activated before
// the final check. Control() may be null even after true, as only the creature is required.
bool PlaygroundSession::Load(const Edit& edit, const std::string& scenePath) {
    Unload();
    const std::string path = AssetPaths::Resolve(scenePath);
    _data = SceneFile::ReadJson(path);
    // The edit has to come before Build, which reads this JSON. It goes to the first component of
    // the object named SaveManager, so that component must be the one holding defaultSaveData.
    if (edit && _data.contains("objects"))
        for (auto& o : _data["objects"])
            if (o.value("name", "") == "SaveManager") edit(o["components"][0]["defaultSaveData"]);
    _scene = SceneFile::Build(_data, path, fs::path(scenePath).stem().string());
    if (!_scene) return false;
    // Made active before Activate, so code started there already finds this scene as the active
    // one.
    Scene::SetActive(_scene.get());
    SceneFile::Activate(*_scene);
    _quibo = _scene->FindObjectOfType<Quibo>();
    _control = _scene->FindObjectOfType<LegController>();
    _frame = 0;
    return _quibo != nullptr;
}

bool PlaygroundSession::PollSwitch() { return SceneManager::PollSwitch(_scene); }

void PlaygroundSession::Unload() {
    // A transfer the last scene started and nobody switched to must not refuse the next one.
    SceneManager::CancelPending();
    Pointer::Reset();
    // Cleared before the scene is destroyed, or the active pointer would dangle. Another scene
    // that has become active is left alone.
    if (_scene && Scene::Active() == _scene.get()) Scene::SetActive(nullptr);
    _scene.reset();
    _quibo = nullptr;
    _control = nullptr;
}

// The previous file is closed first, so one recording is open at a time. A file that cannot be
// opened leaves _record null, and Event then writes nothing.
void PlaygroundSession::Record(const std::string& inputPath) {
    if (_record) std::fclose(_record);
    _record = inputPath.empty() ? nullptr : std::fopen(inputPath.c_str(), "w");
}

// Events fall between BeginFrame and the scene's frame, so the frame about to run sees them. The
// counter rises before onFrame, which therefore reads 1 after the first frame.
void PlaygroundSession::Frame(const std::function<void()>& events) {
    Pointer::BeginFrame();
    if (events) events();
    if (beforeFrame) beforeFrame();
    _scene->Frame(kStep, kStep);
    ++_frame;
    if (onFrame) onFrame();
}

void PlaygroundSession::Steps(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
}

void PlaygroundSession::Event(const char* kind, Vec2 world, void (*apply)(Vec2)) {
    if (tremor > 0) {
        // Each axis gets its own draw, made before the conversion to pixels, so the recorded
        // position already holds the shake and a replay needs no random numbers.
        std::uniform_real_distribution<float> shake(-tremor, tremor);
        world = world + Vec2{shake(rng), shake(rng)};
    }
    const Vec2 p = Screen(world);
    apply(p);
    // Events of frame F are applied before frame F runs: the frame about to run is _frame.
    // %.9g keeps every float exact: a replay in the app feeds the very same positions, where a
    // rounded one drifts off a long solution (a hammer that misses its stone).
    if (_record) std::fprintf(_record, "%ld %s %.9g %.9g\n", _frame, kind, static_cast<double>(p.x), static_cast<double>(p.y));
}

void PlaygroundSession::Down(Vec2 world) {
    Event("down", world, [](Vec2 p) { Pointer::Press(Pointer::Primary, p); });
}
void PlaygroundSession::To(Vec2 world) {
    Event("move", world, [](Vec2 p) { Pointer::Move(p); });
}
void PlaygroundSession::Up(Vec2 world) {
    Event("up", world, [](Vec2 p) { Pointer::Release(Pointer::Primary, p); });
}

// With 10 move and 40 hold frames this takes at most 1 + 10 + 10 + 40 + 1 = 62 frames. The start
// is read once, because the grabbed object moves while it is led.
void PlaygroundSession::Drag(const Object& grab, Vec2 via, Vec2 target, int moveFrames, int holdFrames,
                             bool letGoWhenStopped) {
    const Vec2 start = At(grab);
    Frame([&] { Down(start); });
    for (int i = 1; i <= moveFrames; ++i) Frame([&] { To(start + (via - start) * (float(i) / moveFrames)); });
    for (int i = 1; i <= moveFrames; ++i) Frame([&] { To(via + (target - via) * (float(i) / moveFrames)); });
    Vec2 last = At(grab);
    // Holding ends once the point is within 0.2 of the target. The stall test waits for the fourth
    // hold frame, giving the point time to get going, then lets go if it moved less than 0.01 in a
    // frame.
    for (int i = 0; i < holdFrames && (At(grab) - target).Length() > 0.2f; ++i) {
        Frame([&] { To(target); });
        if (letGoWhenStopped && i >= 3 && (At(grab) - last).Length() < 0.01f) break;
        last = At(grab);
    }
    Frame([&] { Up(target); });
}

void PlaygroundSession::SitDown(float angle0, float angle1) {
    auto* body = _quibo->GetObject().GetComponent<Rigidbody2D>();
    // The ground height is inferred from the lower foot, less half a sole: feet at 0.08 and 0.3
    // put the ground at 0 and the head's centre at 0.51.
    const float ground = std::min(At(Foot(0)).y, At(Foot(1)).y) - 0.08f;
    const Vec2 centre{body->Position().x, ground + 0.51f};
    // Taken before the body moves; afterwards the difference would be lost and the hips would stay
    // behind.
    const Vec2 shift = centre - body->Position();
    body->SetPosition(centre);
    body->SetRotation(0);
    for (int i = 0; i < 2; ++i) {
        Leg* leg = LegAt(i);
        float angle = i == 0 ? angle0 : angle1;
        const Vec2 hip = leg->upperLegBody->Position() + shift;
        // The leg lies from its hip to the ground: at the angle asked for, or flatter where the
        // hip sits too near the ground for a leg that steep (hips low in the head), so the pose
        // is a seat and not a stance with the feet pushed into the ground.
        const float reach = 0.56f + 0.62f + 0.08f;  // hip to knee, knee to foot, half the sole
        // A hip 0.63 above the ground is half the 1.26 reach, so the least angle is 60 degrees: 40
        // becomes 60, -40 becomes -60, and 75 stays. The clamp keeps acos in its domain, giving 90
        // for a hip below the ground.
        const float lowest = std::acos(std::clamp((hip.y - ground) / reach, 0.0f, 1.0f)) * Mathf::Rad2Deg;
        if (std::fabs(angle) < lowest) angle = angle < 0 ? -lowest : lowest;
        leg->upperLegBody->SetPosition(hip);
        leg->upperLegBody->SetRotation(angle);
        leg->lowerLegBody->SetPosition(hip + Vec2::Rotate(Vec2{0, -0.56f}, angle));
        leg->lowerLegBody->SetRotation(angle);
    }
    std::vector<Rigidbody2D*> bodies;
    _quibo->GetObject().GetComponentsInChildren(bodies);
    for (Rigidbody2D* b : bodies) {
        // Speed left over from before would carry the bodies straight out of the pose.
        b->SetVelocity({});
        b->SetAngularVelocity(0);
    }
}

Vec2 PlaygroundSession::Screen(Vec2 world) const { return Camera::Main()->WorldToScreenPoint(Vec3(world)).XY(); }

Vec2 PlaygroundSession::At(const Object& o) { return o.GetTransform().Position().XY(); }

Vec2 PlaygroundSession::Body() const { return At(_quibo->GetObject()); }

Leg* PlaygroundSession::LegAt(int i) const { return _quibo->GetLeg(i); }

Object& PlaygroundSession::Foot(int i) const { return *LegAt(i)->legPoint; }

// The remainder brings any number of turns into -180 to 180: 350 gives -10, so a lean of 10.
float PlaygroundSession::Lean() const { return std::fabs(std::remainder(_quibo->GetTransform().Rotation(), 360.0f)); }

bool PlaygroundSession::HeadDown() const {
    ContactPoint2D touching[4];
    const auto* head = _quibo->GetObject().GetComponent<CircleCollider2D>();
    return head && head->GetContacts(touching, 4) > 0;
}

bool PlaygroundSession::HeadNearGround(float margin) const {
    if (HeadDown()) return true;
    const auto* head = _quibo->GetObject().GetComponent<CircleCollider2D>();
    if (!head) return false;
    Collider2D* near[8];
    // The collider's offset is local to the head, so it has to be turned and moved with it.
    const Vec2 centre = head->GetTransform().TransformPoint(head->offset);
    const int n = Physics2D::OverlapCircle(head->GetObject().GetScene(), centre, head->radius + margin, near, 8,
                                           Layers::GetMask({"Ground"}));
    for (int i = 0; i < n; ++i)
        if (!near[i]->isTrigger) return true;
    return false;
}

bool PlaygroundSession::StandsOnItsFeet() const {
    return Lean() < 45 && !HeadDown() && At(Foot(0)).y < Body().y - 0.3f && At(Foot(1)).y < Body().y - 0.3f;
}

void PlaygroundSession::Stride() {
    // The foot with the smaller x is the rear one. With feet at x = 1 and 1.6, the rear foot is
    // led to 1.9, at the front foot's height.
    const int rear = At(Foot(0)).x < At(Foot(1)).x ? 0 : 1;
    const Vec2 foot = At(Foot(rear));
    const Vec2 front = At(Foot(1 - rear));
    if (HeadDown())
        Drag(Foot(1 - rear), front + Vec2{0.2f, 1.2f}, front + Vec2{0.4f, 0.6f}, 10, 10);
    else
        Drag(Foot(rear), foot + Vec2{0.3f, 0.5f}, Vec2{front.x + 0.3f, front.y}, 10, 40);
    Steps(8);
}

// Both reasons to refuse are checked before the first press, so no frame has run when it returns
// false. True means the flight was made, not that every waypoint was reached: the frame limit may
// end it early.
bool PlaygroundSession::FlyThrough(const std::vector<Vec2>& waypoints) {
    std::vector<Antenna*> antennae;
    _quibo->GetObject().GetComponentsInChildren(antennae);
    Antenna* antenna = nullptr;
    for (Antenna* a : antennae)
        if (a->GetObject().ActiveInHierarchy()) antenna = a;
    if (!antenna || !antenna->ControlCollider()) return false;
    Collider2D* grab = antenna->ControlCollider();
    const Vec2 bulb = grab->GetTransform().TransformPoint(grab->offset);
    Frame([&] { Down(bulb); });
    Frame([&] { To(bulb + Vec2{0, 0.05f}); });
    std::size_t next = 0;
    // The limit covers the whole route: 250 frames are 5 seconds. A waypoint counts as reached
    // within 0.5, and at most one is ticked off per frame.
    for (int f = 0; f < 250 && next < waypoints.size(); ++f) {
        const Vec2 lead = waypoints[next] + Vec2{0, 0.8f} - Body();
        const float length = lead.Length();
        // The finger stays at most 2 units from the antenna: a lead of (3, 4), length 5, is scaled
        // to (1.2, 1.6).
        const Vec2 finger = antenna->GetTransform().Position().XY() + (length > 2 ? lead * (2 / length) : lead);
        Frame([&] { To(finger); });
        if ((Body() - waypoints[next]).Length() < 0.5f) ++next;
    }
    Frame([&] { Up(Body()); });
    Steps(60);
    return true;
}

}  // namespace quibo
