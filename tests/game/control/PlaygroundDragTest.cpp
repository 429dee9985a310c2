// A person with a mouse in the playground level: walking by dragging feet, climbing with glue,
// gliding with a wing and flying with an antenna, with the real creature and drag templates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/platform/DataPaths.h"
#include "game/creature/Antenna.h"
#include "game/items/Glue.h"
#include "game/persistence/SaveSystem.h"
#include "tests/game/control/ControlFixture.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo::testing {
namespace {

namespace fs = std::filesystem;

struct PlaygroundDragTest : ::testing::Test {
    static constexpr float kStep = PlaygroundSession::kStep;
    TemporaryDataDir data{"quibo-playground-drag"};
    PlaygroundSession s;
    Quibo* quibo = nullptr;
    LegController* control = nullptr;

    // The playground with the save record's defaults changed by `edit` (a new game there).
    // QUIBO_RECORD_DRAGS=FILE writes the pointer as an input script, so a run can be replayed
    // and looked at with the headless runner (--fps 50).
    void Load(const PlaygroundSession::Edit& edit) {
        data.Clear();
        ASSERT_TRUE(s.Load(edit));
        quibo = s.GetQuibo();
        control = s.Control();
        ASSERT_NE(control, nullptr);
        if (const char* path = std::getenv("QUIBO_RECORD_DRAGS")) s.Record(path);
        Steps(60);  // settle on the ground; the wing clip ends
    }
    void Unload() { s.Unload(); }
    void Frame(const std::function<void()>& events = {}) { s.Frame(events); }
    void Steps(int n) { s.Steps(n); }
    void Down(Vec2 world) { s.Down(world); }
    void To(Vec2 world) { s.To(world); }
    void Up(Vec2 world) { s.Up(world); }
    Vec2 Screen(Vec2 world) const { return s.Screen(world); }
    Vec2 At(const Object& o) const { return PlaygroundSession::At(o); }
    Vec2 Body() const { return s.Body(); }
    void Drag(const Object& grab, Vec2 via, Vec2 target, int moveFrames, int holdFrames) {
        s.Drag(grab, via, target, moveFrames, holdFrames, letGoWhenStopped);
    }
    bool letGoWhenStopped = false;
    Leg* LegAt(int i) const { return s.LegAt(i); }
    Object& Foot(int i) const { return s.Foot(i); }
};

TEST_F(PlaygroundDragTest, WalkingByLiftingTheRearFootPastTheFrontOneMovesTheCreatureAndItStaysUpright) {
    // Eight people with strides of their own: the rear foot lifted and put down past the front
    // one, and the creature picked up by its front foot whenever it has sat down. One walk is
    // chaotic (a small change anywhere decides whether that one stumble ends on its back), so the
    // claims are about the eight together.
    struct Stride {
        float lift, reach;
    };
    const Stride people[] = {{0.3f, 0.3f}, {0.5f, 0.3f}, {0.7f, 0.3f}, {0.9f, 0.3f},
                             {0.3f, 0.6f}, {0.5f, 0.6f}, {0.7f, 0.6f}, {0.9f, 0.6f}};
    int fell = 0, upright = 0, strides = 0;
    long frames = 0, headDown = 0;
    float stepped = 0;  // the body's advance in the strides that were not pickups
    for (const Stride& person : people) {
        SCOPED_TRACE("lift " + std::to_string(person.lift) + ", reach " + std::to_string(person.reach));
        // The pickers on the way are gone, so no new leg interrupts the walk.
        Load([](nlohmann::json& d) {
            for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
        });
        const Vec2 start = Body();
        auto lean = [&] { return s.Lean(); };
        auto sitting = [&] { return s.HeadDown(); };
        float worstLean = 0;
        letGoWhenStopped = true;
        s.onFrame = [&] {
            ++frames;
            headDown += sitting();
        };
        for (int stride = 0; stride < 10; ++stride) {
            const int rear = At(Foot(0)).x < At(Foot(1)).x ? 0 : 1;
            const Vec2 foot = At(Foot(rear));
            const Vec2 front = At(Foot(1 - rear));
            const bool pickup = sitting();
            const float before = Body().x;
            if (pickup)
                Drag(Foot(1 - rear), front + Vec2{0.2f, 1.2f}, front + Vec2{0.4f, 0.6f}, 10, 10);
            else
                Drag(Foot(rear), foot + Vec2{0.3f, person.lift}, Vec2{front.x + person.reach, front.y}, 10, 40);
            for (int i = 0; i < 8; ++i) {
                Frame();
                worstLean = std::max(worstLean, lean());
            }
            if (!pickup) {
                stepped += Body().x - before;
                ++strides;
            }
        }
        // It shuffles rather than strides (a round body on two legs), but it goes where it is led.
        EXPECT_GT(Body().x - start.x, 1.5f) << "walked " << Body().x - start.x;
        Steps(50);
        fell += worstLean > 100;
        upright += lean() < 45;
        s.onFrame = nullptr;
        Unload();
    }
    // Its weighted head keeps it off its back and rolls it upright once it is left alone.
    // (With the head's mass in its middle and the hips at its rim, 3 of these fell and 2 ended
    // upright; these templates: none fell, 7 ended upright, and the head was on the ground in
    // 0.39 of the frames.)
    EXPECT_EQ(fell, 0) << "walks that ended up on the creature's back at some point";
    EXPECT_GE(upright, 7) << "walks after which it stood upright";
    EXPECT_LT(double(headDown) / frames, 0.42) << "share of the walks' frames with the head on the ground";
    // The level's walks are played with these strides: a stance that sits less but steps shorter
    // (a hip pulled back toward its rest angle while the finger fades near its point) stalls them.
    // These templates: 0.79 a stride; hip springs of 2–3 N·m toward a wider stance: 0.46.
    ASSERT_GT(strides, 0);
    EXPECT_GT(stepped / strides, 0.7f) << "mean stride, pickups left out";
}

TEST_F(PlaygroundDragTest, GlueFeetPutOnAWallHoldTheCreatureThere) {
    float gluedFootY = 0;
    for (bool glue : {true, false}) {
        SCOPED_TRACE(glue ? "glue" : "bare feet");
        Load([&](nlohmann::json& d) {
            d["playerPositionX"] = 45.6;
            d["playerPositionY"] = 1.0;
            if (glue) d["itemTypes"][3] = d["itemTypes"][4] = "Glue";
        });
        Steps(20);
        const float wallX = 46.5f;  // the left face of the playground's wall
        // The rear foot up onto the wall's face.
        const Vec2 foot = At(Foot(0));
        Drag(Foot(0), foot + Vec2{-0.2f, 0.6f}, Vec2{wallX - 0.05f, foot.y + 0.8f}, 10, 40);
        Steps(10);
        const Vec2 up = At(Foot(0));
        Steps(150);  // 3 s
        if (glue) {
            EXPECT_GT(up.y, foot.y + 0.3f) << "the foot is up on the wall";
            EXPECT_LT(std::fabs(up.x - wallX), 0.2f);
            EXPECT_LT((At(Foot(0)) - up).Length(), 0.05f) << "and stays where it stuck";
            gluedFootY = At(Foot(0)).y;
        } else {
            EXPECT_LT(At(Foot(0)).y, gluedFootY - 0.3f) << "without glue the foot ends lower";
        }
        Unload();
    }
}

TEST_F(PlaygroundDragTest, GlueFeetClimbAWallHandOverHandAndHangThereOnceLetGo) {
    // Four people, each leading the lower foot past the higher one up the wall's face, as far
    // above it as they find comfortable, and leaving it there to stick. As with walking, one climb
    // is chaotic; the claims are about the four.
    const float wallX = 46.5f;  // the left face of the playground's wall (4 units tall)
    int held = 0;
    for (float above : {0.9f, 1.1f, 1.3f, 1.5f}) {
        SCOPED_TRACE("finger " + std::to_string(above) + " above the higher foot");
        Load([&](nlohmann::json& d) {
            d["playerPositionX"] = 45.95;
            d["playerPositionY"] = 1.0;
            d["itemTypes"][3] = d["itemTypes"][4] = "Glue";
        });
        Steps(20);
        const float start = Body().y;
        for (int stride = 0; stride < 10 && Body().y - start < 1.5f; ++stride) {
            const int low = At(Foot(0)).y < At(Foot(1)).y ? 0 : 1;
            const Vec2 foot = At(Foot(low));
            const float high = At(Foot(1 - low)).y;
            const Vec2 target{wallX - 0.05f, high + above};
            Drag(Foot(low), Vec2{wallX - 0.5f, (foot.y + target.y) / 2}, target, 10, 40);
            Steps(25);
        }
        const float climbed = Body().y;
        Steps(150);  // 3 s hands off
        const bool hangs = climbed - start > 1.0f && Body().y > climbed - 0.2f;
        held += hangs;
        EXPECT_LT(Body().x, wallX) << "on the wall's face, not on top of it";
        if (hangs) {
            EXPECT_LT(std::fabs(std::remainder(quibo->GetTransform().Rotation(), 360.0f)), 90.0f)
                << "head up, above its weight, not hanging upside down from its feet";
        }
        Unload();
    }
    // More than a body height up, and still there 3 s after the finger has let go.
    EXPECT_GE(held, 3) << "climbs that held";
}

TEST_F(PlaygroundDragTest, DraggingTheAntennaFliesTheCreatureUntilItsEnergyRunsOut) {
    Load([&](nlohmann::json& d) { d["wingState"] = 1; });
    Object& wings = *quibo->wings1;
    auto* antenna = wings.GetComponent<Antenna>();
    ASSERT_NE(antenna, nullptr);
    ASSERT_FLOAT_EQ(antenna->Energy(), antenna->maxEnergy);
    const Vec2 start = Body();
    const auto* grab = antenna->ControlCollider();
    const Vec2 bulb = wings.GetTransform().TransformPoint(grab->offset);
    // The finger goes down on the bulb, moves up and to the left, and stays on that spot of
    // the screen, as a person's would, while the camera follows the creature.
    Frame([&] { Down(bulb); });
    Frame([&] { To(bulb); });
    ASSERT_EQ(control->BindingAntenna(), antenna);
    const Vec2 finger = Screen(bulb + Vec2{-2.5f, 3});
    for (int i = 1; i <= 10; ++i) Frame([&] { Pointer::Move(Screen(bulb) + (finger - Screen(bulb)) * (i / 10.0f)); });
    float highest = Body().y;
    int frames = 11;
    while (control->BindingAntenna() && frames < 400) {
        Frame([&] { Pointer::Move(finger); });
        highest = std::max(highest, Body().y);
        ++frames;
    }
    Frame([&] { Pointer::Release(Pointer::Primary, finger); });
    EXPECT_EQ(control->BindingAntenna(), nullptr) << "released when the energy ran out";
    EXPECT_NEAR(frames * kStep, antenna->maxEnergy, 0.1f);
    EXPECT_GT(highest - start.y, 3.0f);
    EXPECT_LT(Body().x - start.x, -3.0f);
    EXPECT_FALSE(antenna->IsFlying());
    for (int i = 0; i < 300 && antenna->Energy() < antenna->maxEnergy; ++i) Frame();
    EXPECT_FLOAT_EQ(antenna->Energy(), antenna->maxEnergy) << "refilled once it stands again";
}

TEST_F(PlaygroundDragTest, WingsOnTheLegsSlowAFallAndLetTheCreatureDriftWhereItIsPulled) {
    // Dropped from 7 units up: how long until it touches ground, and how far a sideways pull
    // on one foot carries it meanwhile.
    auto fall = [&](bool wings, float& seconds, float& drift) {
        Load([&](nlohmann::json& d) {
            d["playerPositionX"] = -2.0;
            d["playerPositionY"] = 7.0;
            if (wings) d["itemTypes"][3] = d["itemTypes"][4] = "Wing";
        });
        // Held up there while the camera comes along, so the feet are on the screen.
        quibo->SetPause(true);
        quibo->GetTransform().SetPosition(Vec3{-2, 7, 0});
        Steps(100);
        quibo->SetPause(false);
        Steps(2);
        const float x0 = Body().x;
        const double t0 = s.GetScene().Time().time;
        Frame([&] { Down(At(Foot(1))); });
        int frames = 0;
        while (quibo->ContactCount() == 0 && frames < 500) {
            Frame([&] { To(At(Foot(1)) + Vec2{1.5f, 0}); });
            ++frames;
        }
        Frame([&] { Up(At(Foot(1))); });
        seconds = static_cast<float>(s.GetScene().Time().time - t0);
        drift = Body().x - x0;
        Unload();
    };
    float bare = 0, bareDrift = 0, winged = 0, wingedDrift = 0;
    fall(false, bare, bareDrift);
    fall(true, winged, wingedDrift);
    EXPECT_GT(bareDrift, 1.0f) << "a sideways pull works in mid-air";
    EXPECT_GT(winged, bare * 1.2f) << "bare " << bare << " s, with wings " << winged << " s";
    EXPECT_GT(wingedDrift, bareDrift);
}

TEST_F(PlaygroundDragTest, HalfAMinuteOfRandomGrabsLeavesTheCreatureWholeAndInTheLevel) {
    // Every limb kind at once: glue, wing, the second wing pair; grabs land on feet, on the
    // antenna, next to them and on empty ground, and are flung anywhere on the screen.
    LogCapture log;
    Load([](nlohmann::json& d) {
        d["legStates"] = {true, true, true, true, false, false};
        d["itemTypes"][3] = "Glue";
        d["itemTypes"][4] = "Wing";
        d["itemTypes"][5] = "Glue";
        d["wingState"] = 2;
    });
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0, 1);
    Object& wings = *quibo->wings2;
    const Collider2D* grab = wings.GetComponent<Antenna>()->ControlCollider();
    for (int frame = 0; frame < 1500;) {
        Vec2 at;
        const float pick = unit(rng);
        if (pick < 0.2f) at = wings.GetTransform().TransformPoint(grab->offset);
        else if (pick < 0.9f) at = At(Foot(static_cast<int>(unit(rng) * 4) % 4));
        else at = Body() + Vec2{unit(rng) * 6 - 3, unit(rng) * 4 - 2};
        at = at + Vec2{unit(rng) * 0.2f - 0.1f, unit(rng) * 0.2f - 0.1f};
        const Vec2 to = Screen(at) + Vec2{unit(rng) * 800 - 400, unit(rng) * 500 - 250};
        const int hold = 1 + static_cast<int>(unit(rng) * 40);
        Frame([&] { Down(at); });
        for (int i = 0; i < hold; ++i) Frame([&] { Pointer::Move(Screen(at) + (to - Screen(at)) * ((i + 1.0f) / hold)); });
        Frame([&] { Pointer::Release(Pointer::Primary, to); });
        frame += hold + 2;
        for (int i = 0; i < kLegCount; ++i)
            if (Leg* leg = LegAt(i))
                for (Rigidbody2D* b : {leg->upperLegBody.Get(), leg->lowerLegBody.Get()}) {
                    const Vec2 p = b->Position();
                    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "frame " << frame;
                    ASSERT_LT((p - Body()).Length(), 2.5f) << "leg " << i << " torn off at frame " << frame;
                }
        ASSERT_GT(Body().x, -15.0f);
        ASSERT_LT(Body().x, 53.0f);
        ASSERT_GT(Body().y, -6.0f) << "fell out of the level at frame " << frame;
    }
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

}  // namespace
}  // namespace quibo::testing
