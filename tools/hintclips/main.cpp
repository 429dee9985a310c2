// quibo-hintscripts: plays the solution of each hint page in the scene it explains, through
// the real pointer, and writes what the finger did as an input script beside the save
// defaults the run starts from, so that make-clips.sh can replay it headless, frame by frame,
// and encode the hint clip. Rerun it whenever the creature or the level changes.
//   quibo-hintscripts OUT_DIR [NAME...]     (default: every hint; QUIBO_HINT_TRACE=1 prints each
//                                           step's frame and where the creature got to)
// Each hint is played where its board stands in the level, as a continued game with the creature
// and the items a player has there; a run whose solution did not come off fails.
// Writes OUT_DIR/NAME.input and OUT_DIR/NAME.setup.json: {"scene", "frames", "skip", "defaults"}
// ("skip": the leading frames of the replay left out of the clip).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/hud/Bag.h"
#include "game/items/Bullet.h"
#include "game/hud/Hints.h"
#include "game/world/Stone.h"
#include "game/world/Target.h"
#include "game/world/VineGroup.h"
#include "tests/support/PlaygroundSession.h"

using namespace quibo;

namespace {

using Json = nlohmann::json;

struct Hint {
    const char* name;
    const char* what;
    /// Changes to the level's save defaults: a continued game where the hint board stands, with
    /// the creature and the items a player has there.
    PlaygroundSession::Edit setup;
    std::function<void(PlaygroundSession&)> play;
};

constexpr const char* kLevel = "scenes/SampleScene.json";
constexpr float kStand = 1.35f;  // a standing creature's root above its ground
// The scene fades in from black over its first frames: a clip starts after them, so that its
// loop never flashes dark. Every solution waits at least this long before its first touch.
constexpr int kFadeFrames = 32;

/// What a run saw when its solution did not come off.
struct HintFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& why) { throw HintFailure(why); }

void Trace(PlaygroundSession& s, const char* what) {
    if (std::getenv("QUIBO_HINT_TRACE")) std::fprintf(stderr, "  %ld %s: body %.2f %.2f\n", s.FrameCount(), what, s.Body().x, s.Body().y);
}

// The world point under a HUD element's centre, for the session's world-space finger.
Vec2 WorldOfUi(PlaygroundSession& s, const std::string& path) {
    Object* o = s.GetScene().Find(path);
    if (!o) Fail("no " + path + " in the scene");
    const Vec2 screen = ui::RectTransform::ScreenRectOf(*o).Center();
    return Camera::Main()->ScreenToWorldPoint(Vec3{screen.x, screen.y, 0}).XY();
}

void ClickUi(PlaygroundSession& s, const std::string& path) {
    s.Frame([&] { s.To(WorldOfUi(s, path)); });
    s.Frame([&] { s.Down(WorldOfUi(s, path)); });
    s.Steps(3);
    s.Frame([&] { s.Up(WorldOfUi(s, path)); });
    s.Steps(8);
}

void DragUi(PlaygroundSession& s, const std::string& from, const std::string& to) {
    s.Frame([&] { s.To(WorldOfUi(s, from)); });
    s.Frame([&] { s.Down(WorldOfUi(s, from)); });
    s.Steps(4);
    for (int i = 1; i <= 20; ++i) {
        const float t = i / 20.0f;
        s.Frame([&] { s.To(WorldOfUi(s, from) + (WorldOfUi(s, to) - WorldOfUi(s, from)) * t); });
    }
    s.Steps(4);
    s.Frame([&] { s.Up(WorldOfUi(s, to)); });
    s.Steps(10);
}

const std::string kGrid = "BagHUD/Canvas/Panel/";

int LegCount(PlaygroundSession& s) {
    int n = 0;
    while (n < 6 && s.LegAt(n)) ++n;
    return n;
}

/// Strides toward `x`: the rearmost foot lifted over and set down past the foremost; a creature
/// that sits is stood up by its front foot first. The first pair walks and the others follow.
void WalkTo(PlaygroundSession& s, float x, int strides, float lift = 0.7f, float up = 0.0f) {
    const float dir = x > s.Body().x ? 1.0f : -1.0f;
    const int legs = std::min(LegCount(s), 2);
    for (int i = 0; i < strides && (x - s.Body().x) * dir > 0.3f; ++i) {
        int rear = 0, front = 0;
        for (int k = 1; k < legs; ++k) {
            if (PlaygroundSession::At(s.Foot(k)).x * dir < PlaygroundSession::At(s.Foot(rear)).x * dir) rear = k;
            if (PlaygroundSession::At(s.Foot(k)).x * dir > PlaygroundSession::At(s.Foot(front)).x * dir) front = k;
        }
        const Vec2 foot = PlaygroundSession::At(s.Foot(rear)), f = PlaygroundSession::At(s.Foot(front));
        if (s.HeadDown())
            s.Drag(s.Foot(front), f + Vec2{0.2f * dir, 1.2f}, f + Vec2{0.4f * dir, 0.6f}, 10, 10);
        else
            s.Drag(s.Foot(rear), foot + Vec2{0.3f * dir, lift + up}, Vec2{f.x + 0.6f * dir, f.y + up}, 10, 40);
        s.Steps(8);
    }
    Trace(s, "walked");
}

template <class T>
T* Component(PlaygroundSession& s, const std::string& path) {
    Object* o = s.GetScene().Find(path);
    T* c = o ? o->GetComponent<T>() : nullptr;
    if (!c) Fail("no " + path + " in the level");
    return c;
}

/// The creature walked to the picker named `picker` until it is within reach, the bag opened,
/// the offered item dragged onto the leg slot `slot`, the bag closed.
void FitFromBag(PlaygroundSession& s, const std::string& picker, BodyType slot, ItemType item) {
    Object* at = s.GetScene().Find(picker);
    if (!at) Fail("no " + picker + " in the level");
    for (int i = 0; i < 12 && s.GetQuibo()->CurrentItemPicker() == nullptr; ++i) {
        WalkTo(s, PlaygroundSession::At(*at).x, 1);
        s.Steps(10);
    }
    if (!s.GetQuibo()->CurrentItemPicker()) Fail(picker + " not within reach at x " + std::to_string(s.Body().x));
    s.Steps(40);  // the bag button slides over to the picker
    ClickUi(s, "BagHUD/Canvas/BagButton");
    if (!Component<Bag>(s, "BagHUD")->IsBagOpened())
        Fail("the bag did not open at " + picker + " (the hint panel open: " +
             (Component<quibo::Hints>(s, "HintsHUD")->IsHintsOpen() ? "yes)" : "no)"));
    DragUi(s, kGrid + "Temp/Holder/Grid", kGrid + BodyTypeName(slot) + "/Holder/Grid");
    ClickUi(s, "BagHUD/Canvas/BagButton");
    s.Steps(30);
    Leg* leg = s.LegAt(LegIndex(slot));
    if (!leg || leg->CurrentItemType() != item)
        Fail(std::string(ItemTypeName(item)) + " from " + picker + " is not on " + BodyTypeName(slot));
    Trace(s, "fitted");
}

/// The leg (index) whose slot holds `type`.
int LegWith(PlaygroundSession& s, ItemType type) {
    for (int i = 0; i < 6; ++i)
        if (s.LegAt(i) && s.LegAt(i)->CurrentItemType() == type) return i;
    Fail(std::string("no leg carries ") + ItemTypeName(type));
}

/// The foot carrying `type` led to `at` through a point above it and held there a while.
void Reach(PlaygroundSession& s, ItemType type, Vec2 at, int hold) {
    const int leg = LegWith(s, type);
    const Vec2 foot = PlaygroundSession::At(s.Foot(leg));
    s.Drag(s.Foot(leg), Vec2{(foot.x + at.x) / 2, std::max(foot.y, at.y) + 0.6f}, at, 12, hold, false);
    s.Steps(20);
}

/// The gun's leg held up toward `at` until `done`, as a player aims: each shot followed with the
/// eye and, between grabs, the finger turned round the body by how far it went off (a gun fires
/// across its foot, so where the foot points is not quite where the shot goes).
void Shoot(PlaygroundSession& s, Vec2 at, const std::function<bool()>& done, int tries) {
    constexpr float kDegrees = 57.29578f;
    const Vec2 first = at - s.Body();
    float bearing = std::atan2(first.y, first.x) * kDegrees;
    float gain = 0.6f, lastMiss = 1000;
    for (int t = 0; t < tries && !done(); ++t) {
        Object& held = s.Foot(LegWith(s, ItemType::Gun));
        std::vector<Bullet*> before;
        s.GetScene().FindObjectsOfType(before);
        Object* shot = nullptr;
        Vec2 shotFrom;
        float miss = 0;
        bool seen = false;
        s.Frame([&] { s.Down(PlaygroundSession::At(held)); });
        for (int i = 0; i < 50 && !done(); ++i) {
            s.Frame([&] { s.To(s.Body() + Vec2{std::cos(bearing / kDegrees), std::sin(bearing / kDegrees)} * 1.2f); });
            if (seen) continue;
            if (shot) {
                const Vec2 flight = PlaygroundSession::At(*shot) - shotFrom, want = at - shotFrom;
                if (flight.Length() > 0.05f) {
                    miss = std::remainder(std::atan2(want.y, want.x) * kDegrees - std::atan2(flight.y, flight.x) * kDegrees, 360.0f);
                    seen = true;
                }
                continue;
            }
            std::vector<Bullet*> now;
            s.GetScene().FindObjectsOfType(now);
            for (Bullet* b : now)
                if (std::find(before.begin(), before.end(), b) == before.end()) {
                    shot = &b->GetObject();
                    shotFrom = PlaygroundSession::At(*shot);
                }
        }
        s.Frame([&] { s.Up(PlaygroundSession::At(held)); });
        s.Steps(10);
        if (seen) {
            // Further off on the same side: the turn went the wrong way. Past the point: too far.
            if (lastMiss < 999 && (miss > 0) == (lastMiss > 0) && std::fabs(miss) > std::fabs(lastMiss) + 3) gain = -gain;
            else if (lastMiss < 999 && (miss > 0) != (lastMiss > 0)) gain = std::copysign(std::max(std::fabs(gain) * 0.6f, 0.2f), gain);
            lastMiss = miss;
            bearing += std::clamp(gain * miss, -45.0f, 45.0f);
        } else {
            bearing += bearing < 90 ? 25.0f : -25.0f;  // no shot, or it hit the ground at once: higher
        }
        bearing = std::clamp(bearing, -10.0f, 190.0f);
        Trace(s, "shot");
    }
}

void Fly(PlaygroundSession& s, const std::vector<Vec2>& waypoints) {
    if (!s.FlyThrough(waypoints)) Fail("the creature has no antenna to fly with");
}


/// A continued game standing at (x, ground) with `legs` legs, the given bodies, the pickers of
/// `taken` gone and the items of `items` in their slots.
PlaygroundSession::Edit At(float x, float ground, int legs, std::array<bool, 3> bodies, std::vector<int> taken,
                           std::vector<std::pair<BodyType, const char*>> items, PlaygroundSession::Edit more = {}) {
    return [=](Json& d) {
        d["isNewlyQuibo"] = false;
        d["firstHasBeenBroken"] = true;
        d["playerPositionX"] = x;
        d["playerPositionY"] = ground + kStand;
        d["bodyStates"] = {bodies[0], bodies[1], bodies[2]};
        Json grown = Json::array();
        for (int i = 0; i < 6; ++i) grown.push_back(i < legs);
        d["legStates"] = grown;
        for (int id : taken) d["itemPickerStates"][id] = true;
        for (const auto& [slot, item] : items) d["itemTypes"][static_cast<int>(slot)] = item;
        if (more) more(d);
    };
}

void Expect(bool ok, const std::string& what) {
    if (!ok) Fail("the solution was not shown: " + what);
}

std::vector<Hint> AllHints() {
    return {
        // The canopy, just after the first fall: the whole creature, nothing in its slots.
        {"hint_walk", "walking: the rear foot over the front one",
         [](Json& d) {
             d["isNewlyQuibo"] = false;
             d["playerPositionX"] = 11.5;
             d["playerPositionY"] = kStand;
         },
         [](PlaygroundSession& s) {
             s.Steps(50);
             const float from = s.Body().x;
             WalkTo(s, 17.5f, 10);
             s.Steps(20);
             Expect(s.Body().x > from + 3, "the creature walked on");
         }},
        // The root tunnel after the break: the head and two legs, the first glue already on the
        // front foot; the second is fitted through the bag and both glued feet carry the creature
        // up the low bark step.
        {"hint_bag_glue", "the bag and glue: the second glue fitted, the glued feet up the bark step",
         At(39.0f, -9, 2, {true, false, false}, {0, 1}, {{BodyType::L1, "Glue"}}),
         [](PlaygroundSession& s) {
             s.Steps(40);
             FitFromBag(s, "GluePicker1", BodyType::R1, ItemType::Glue);
             WalkTo(s, 41.0f, 6);
             // The step is only a knee high: each glued foot in turn set on its top, further on.
             for (int k = 0; k < 6 && s.Body().x < 42.6f; ++k) {
                 const Vec2 at = PlaygroundSession::At(s.Foot(k % 2));
                 s.Drag(s.Foot(k % 2), Vec2{std::max(at.x, 41.2f), -7.0f}, Vec2{41.9f + 0.3f * k, -7.9f}, 12, 40);
                 s.Steps(20);
                 Trace(s, "foot up");
             }
             s.Steps(30);
             Expect(s.Body().x > 42.0f, "the creature got over the bark step (x " + std::to_string(s.Body().x) + ")");
         }},
        // The ember hollow, as a player comes down the mossy steps: four legs and the chest, glue
        // on the front feet. The torch is fitted to a hind foot and held to the lone vines.
        {"hint_torch", "the torch: fitted through the bag, held to the vines until they burn",
         At(75.8f, -3.9f, 4, {true, true, false}, {0, 1, 2, 3, 4, 5}, {{BodyType::L1, "Glue"}, {BodyType::R1, "Glue"}}),
         [](PlaygroundSession& s) {
             s.Steps(40);
             FitFromBag(s, "TorchPicker", BodyType::L2, ItemType::Torch);
             WalkTo(s, 77.3f, 6);
             VineGroup* vines = Component<VineGroup>(s, "Vines0");
             for (int i = 0; i < 6 && !vines->IsBurning(); ++i) Reach(s, ItemType::Torch, {78.5f, -3.0f}, 40);
             Trace(s, "held to the vines");
             s.Steps(100);
             Expect(vines->IsBurning(), "the vines caught fire");
         }},
        // The gallery, as a player comes out of the nook: four legs, head and chest, the nook's
        // shell on the head, glue on the front feet, the gun that lay behind the shell in the
        // torch's place and the hammer on the hind ones; the gun's leg is held toward the target
        // until a shot breaks it.
        {"hint_gun", "the gun: its leg held toward the target until the shot breaks it",
         At(119.0f, -8, 4, {true, true, false}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
            {{BodyType::Head, "Shell"}, {BodyType::L1, "Glue"}, {BodyType::R1, "Glue"}, {BodyType::L2, "Gun"}, {BodyType::R2, "Hammer"}},
            [](Json& d) {
                d["shellCount"] = 1;
                d["vineGroupStates"] = {true, true, true};
                d["stoneStates"] = {true, true, true, true};
                d["isRockGroupDropped"] = true;
            }),
         [](PlaygroundSession& s) {
             s.Steps(40);
             WalkTo(s, 121.8f, 6);
             Target* target = Component<Target>(s, "Target0");
             Shoot(s, {123, -5.2f}, [&] { return target->IsDying(); }, 12);
             s.Steps(75);
             Expect(target->IsDying(), "the target broke");
         }},
        // The stone wall, as a player comes out of the ember hollow: four legs and the chest, glue on
        // the front feet, the torch on a hind one. The hammer goes on the other hind foot and is
        // swung low against the first of the tall stones.
        {"hint_hammer", "the hammer: fitted, its foot swung against the stone to break it",
         At(96.0f, -3.9f, 4, {true, true, false}, {0, 1, 2, 3, 4, 5, 6},
            {{BodyType::L1, "Glue"}, {BodyType::R1, "Glue"}, {BodyType::L2, "Torch"}},
            [](Json& d) {
                d["vineGroupStates"] = {true, true, true};
                d["isRockGroupDropped"] = true;
            }),
         [](PlaygroundSession& s) {
             s.Steps(40);
             FitFromBag(s, "HammerPicker", BodyType::R2, ItemType::Hammer);
             WalkTo(s, 102.6f, 24);
             Stone* stone = Component<Stone>(s, "Stone0");
             for (int i = 0; i < 6 && !stone->IsBreaking(); ++i) Reach(s, ItemType::Hammer, {104.1f, -3.5f}, 30);
             Trace(s, "swung");
             s.Steps(75);
             Expect(stone->IsBreaking() || !stone->GetObject().ActiveInHierarchy(), "the stone broke");
         }},
        // The sky climb's foot: the whole creature with the first antenna pair, up onto the first
        // ledge in one flight.
        {"hint_fly", "flying: the antenna dragged up, the creature carried onto the ledge",
         At(219.5f, -8, 6, {true, true, true}, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16}, {},
            [](Json& d) { d["wingState"] = 1; }),
         [](PlaygroundSession& s) {
             s.Steps(60);
             WalkTo(s, 221.0f, 6);
             s.Steps(20);
             Fly(s, {{221.3f, -3.8f}, {223.8f, -4.05f}});
             Expect(s.Body().y > -5.4f && s.Body().x > 222 && s.Body().x < 226.5f,
                    "the creature landed on the ledge (at " + std::to_string(s.Body().x) + ", " + std::to_string(s.Body().y) + ")");
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quibo-hintscripts OUT_DIR [NAME...]\n");
        return 2;
    }
    const std::string out = argv[1];
    std::vector<std::string> wanted(argv + 2, argv + argc);
    std::error_code made;
    std::filesystem::create_directories(out, made);
    if (made) {
        std::fprintf(stderr, "quibo-hintscripts: cannot make %s: %s\n", out.c_str(), made.message().c_str());
        return 1;
    }
    TemporaryDataDir data("quibo-hintscripts");
    int code = 0;
    for (const Hint& hint : AllHints()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), hint.name) == wanted.end()) continue;
        data.Clear();
        PlaygroundSession s;
        Json defaults = Json::object();
        if (!s.Load([&](Json& d) {
                const Json before = d;
                hint.setup(d);
                for (auto it = d.begin(); it != d.end(); ++it)
                    if (!before.contains(it.key()) || before[it.key()] != it.value()) defaults[it.key()] = it.value();
            }, kLevel)) {
            std::fprintf(stderr, "quibo-hintscripts: cannot load %s\n", kLevel);
            return 1;
        }
        // A failed run never replaces a good script: it is kept as NAME.failed.* to be looked at
        // (replay NAME.failed.input with the defaults in NAME.failed.json).
        const std::string base = out + "/" + hint.name;
        s.Record(base + ".input.part");
        std::string failure;
        try {
            hint.play(s);
        } catch (const HintFailure& e) {
            failure = e.what();
        }
        s.Record("");
        const bool ok = failure.empty();
        std::filesystem::rename(base + ".input.part", ok ? base + ".input" : base + ".failed.input");
        std::ofstream setup(ok ? base + ".setup.json" : base + ".failed.json");
        setup << Json{{"what", hint.what}, {"scene", kLevel}, {"frames", s.FrameCount()}, {"skip", kFadeFrames}, {"defaults", defaults}}
                     .dump(1)
              << "\n";
        if (ok) {
            std::printf("%s: %ld frames\n", hint.name, s.FrameCount());
        } else {
            std::fprintf(stderr, "quibo-hintscripts: %s: %s (after %ld frames)\n", hint.name, failure.c_str(), s.FrameCount());
            code = 1;
        }
    }
    return code;
}
