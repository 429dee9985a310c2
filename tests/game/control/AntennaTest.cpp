// Antennae through real pointer input: the per-axis drag clamp, flight energy and its
// release, the energy picture, and the wings' flapping.
#include "game/creature/Antenna.h"

#include <gtest/gtest.h>

#include "engine/physics/CircleCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/WingAnimation.h"
#include "tests/game/control/ControlFixture.h"

namespace quibo::testing {
namespace {

struct AntennaTest : ControlScene {
    TestCreature c;
    Antenna* antenna = nullptr;
    void SetUp() override {
        ControlScene::SetUp();
        Physics2D::SetGravity(scene, {0, 0});
    }
    void Build(bool withLeg = false, bool title = false) {
        c = MakeCreature({0, 0}, withLeg);
        c.quibo->isTitleQuibo = title;
        c.body->constraints = RigidbodyConstraints2D::FreezeRotation;
        Asset<Prefab> prefab = LoadPrefab("prefabs/Antenna1.json");
        ASSERT_TRUE(prefab);
        Object& a = Instantiate(scene, *prefab, &c.body->GetTransform());
        a.GetTransform().SetLocalPosition(Vec3{0.2f, 1.2f, 0});
        antenna = a.GetComponent<Antenna>();
        ASSERT_NE(antenna, nullptr);
        Frame();
    }
    // The antenna pulls at its own position (the stalk's base); the finger grabs its bulb.
    Vec2 AntennaAt() const { return antenna->GetTransform().Position().XY(); }
    Vec2 GrabAt() const {
        auto* circle = dynamic_cast<CircleCollider2D*>(antenna->ControlCollider());
        return antenna->GetTransform().TransformPoint(circle ? circle->offset : Vec2{});
    }
    bool WingsFlapping() const {
        for (const Ref<WingAnimation>& w : antenna->wingAnimations)
            if (!w || !w->IsFlying()) return false;
        return !antenna->wingAnimations.empty();
    }
    // A foot glued somewhere counts as ground: the antenna refills at the next frame.
    void Refill() {
        c.quibo->SetGlue(+1);
        Frame();
        c.quibo->SetGlue(-1);
    }
};

TEST_F(AntennaTest, TheDragVectorIsClampedPerAxisNotByLength) {
    Build();
    struct Case {
        Vec2 offset, expected;
    } cases[] = {
        {{10, 10}, {20, 20}},   // far diagonally: both axes at their bounds
        {{-3, 0.5f}, {-20, 5}},  // one axis clamped, the other 10 x 0.5
        {{1, -10}, {10, -20}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << k.offset.x << "," << k.offset.y);
        Refill();
        c.body->SetVelocity({0, 0});
        const Vec2 at = AntennaAt();
        Press(GrabAt());
        Frame();
        ASSERT_EQ(control->BindingAntenna(), antenna);
        c.body->SetVelocity({0, 0});
        Move(at + k.offset);
        // A force of f x creature mass for one step: the velocity changes by f x step.
        const Vec2 f = c.body->Velocity() * (c.body->Mass() / (c.quibo->Mass() * kStep));
        EXPECT_NEAR(f.x, k.expected.x, 0.05f);
        EXPECT_NEAR(f.y, k.expected.y, 0.05f);
        EXPECT_TRUE(antenna->IsFlying());
        Release(at + k.offset);
        Frame();
        EXPECT_FALSE(antenna->IsFlying());
        c.body->SetVelocity({0, 0});
        c.body->SetPosition({0, 0});
    }
}

TEST_F(AntennaTest, AFullAntennaPullsForMaxEnergySecondsAndIsThenReleased) {
    Build();
    Refill();
    ASSERT_FLOAT_EQ(antenna->Energy(), antenna->maxEnergy);
    // Hold the finger above the antenna, following it so the pull never ends for distance.
    Press(GrabAt());
    Frame();
    ASSERT_EQ(control->BindingAntenna(), antenna);
    int pullingSteps = 1;  // the binding step pulled once
    int frames = 0;
    float energy = antenna->Energy();
    while (control->BindingAntenna() && frames < 400) {
        Move(AntennaAt() + Vec2{0, 1});
        ++frames;
        if (antenna->Energy() < energy) ++pullingSteps;
        energy = antenna->Energy();
    }
    EXPECT_EQ(control->BindingAntenna(), nullptr) << "released while the finger is still down";
    EXPECT_TRUE(Pointer::GetButton(Pointer::Primary));
    // 5 s at 0.02 s a step: the step that goes below 0 is the 250th or 251st (rounding).
    EXPECT_GE(pullingSteps, 250);
    EXPECT_LE(pullingSteps, 251);
    EXPECT_LT(energy, 0);
    EXPECT_FALSE(antenna->IsFlying());
    EXPECT_FALSE(WingsFlapping());
    EXPECT_GT(c.body->Velocity().y, 1) << "it did lift";
    // Refilled at the first frame after release that has ground.
    Refill();
    EXPECT_FLOAT_EQ(antenna->Energy(), antenna->maxEnergy);
}

TEST_F(AntennaTest, WithoutEnergyTheWingsFlapButNothingPulls) {
    Build();  // in mid-air from the start: never refilled
    ASSERT_FLOAT_EQ(antenna->Energy(), 0);
    Press(GrabAt());
    Frame();
    Move(AntennaAt() + Vec2{0, 3});
    Steps(3);
    EXPECT_EQ(control->BindingAntenna(), antenna) << "an energy of exactly 0 is not a release";
    EXPECT_TRUE(WingsFlapping());
    EXPECT_FALSE(antenna->IsFlying());
    EXPECT_NEAR(c.body->Velocity().Length(), 0, 1e-5);
}

TEST_F(AntennaTest, TheEnergyPictureRoundsHalvesToEvenAndStaysInRange) {
    Build();
    auto* energy = antenna->energyRenderer.Get();
    ASSERT_NE(energy, nullptr);
    const SpriteGroupObject& group = *antenna->energySpriteGroup;
    ASSERT_EQ(group.GetSpriteCount(), 6);
    struct Case {
        float energy;
        int picture;
    } cases[] = {{4.5f, 4}, {3.5f, 4}, {2.5f, 2}, {2.6f, 3}, {5.5f, 5}, {9, 5}, {0.2f, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.energy);
        antenna->maxEnergy = k.energy;
        Refill();
        EXPECT_EQ(energy->sprite, group.GetSprite(k.picture));
    }
}

TEST_F(AntennaTest, PressingAFootWhileAnAntennaIsBoundRebindsWithoutEndingTheAntenna) {
    Build(/*withLeg=*/true);
    Press(GrabAt());
    Frame();
    ASSERT_EQ(control->BindingAntenna(), antenna);
    // Lifted and put down on the foot within one frame: the press wins over the release.
    const Vec2 foot = FootAt(c);
    Frame([&] {
        Pointer::Release(Pointer::Primary, ScreenOf(GrabAt()));
        Pointer::Press(Pointer::Primary, ScreenOf(foot));
    });
    Frame();
    EXPECT_EQ(control->BindingLeg(), c.leg);
    EXPECT_EQ(control->BindingAntenna(), nullptr);
    EXPECT_TRUE(WingsFlapping()) << "a rebind makes no end-drag call for the old limb";
}

TEST_F(AntennaTest, OfTwoControlPointsUnderTheFingerTheOneWhoseObjectIsNearerIsBound) {
    Build(/*withLeg=*/true);
    // The antenna's grab circle right over the foot: the finger is at the circle's centre, but
    // the foot's own position is nearer than the antenna's (the stalk's base).
    const Vec2 foot = FootAt(c);
    antenna->GetTransform().SetPosition(antenna->GetTransform().Position() + Vec3(foot + Vec2{0.1f, 0} - GrabAt()));
    Physics2D::SyncTransforms(scene);
    Frame();
    Press(GrabAt());
    Frame();
    EXPECT_EQ(control->BindingLeg(), c.leg);
    EXPECT_EQ(control->BindingAntenna(), nullptr);
    Release(GrabAt());
    Frame();
    // Off the foot's grab area, the antenna alone is under the finger.
    Press(GrabAt() + Vec2{0.2f, 0});
    Frame();
    EXPECT_EQ(control->BindingAntenna(), antenna);
}

TEST_F(AntennaTest, AQuickDragBindsWhatWasPressedEvenWhenItsFirstMovesComeInThePresssFrame) {
    // A fast flick: the press and the first moves of the drag are one frame's events, so the
    // pointer is already far off the small antenna (or the foot) when the frame runs.
    Build(/*withLeg=*/true);
    struct Case {
        const char* what;
        bool antenna;
        Vec2 flick;
    } cases[] = {
        {"antenna, flicked up", true, {0.3f, 2.5f}},
        {"antenna, flicked aside", true, {-2.0f, 0.2f}},
        {"foot, flicked up", false, {0.2f, 2.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Refill();
        const Vec2 at = k.antenna ? GrabAt() : FootAt(c);
        Frame([&] {
            Pointer::Press(Pointer::Primary, ScreenOf(at));
            Pointer::Move(ScreenOf(at + k.flick * 0.5f));
            Pointer::Move(ScreenOf(at + k.flick));
        });
        Frame();
        if (k.antenna) EXPECT_EQ(control->BindingAntenna(), antenna);
        else EXPECT_EQ(control->BindingLeg(), c.leg);
        Release(at + k.flick);
        Frame();
        EXPECT_EQ(control->BindingAntenna(), nullptr);
        EXPECT_EQ(control->BindingLeg(), nullptr);
    }
    // A press on nothing is still nothing, however far the same frame's moves go.
    Frame([&] {
        Pointer::Press(Pointer::Primary, ScreenOf(GrabAt() + Vec2{3, 3}));
        Pointer::Move(ScreenOf(GrabAt()));
    });
    Frame();
    EXPECT_EQ(control->BindingAntenna(), nullptr);
    EXPECT_EQ(control->BindingLeg(), nullptr);
}

TEST_F(AntennaTest, TheTitleCreatureFlapsForGood) {
    Build(false, /*title=*/true);
    EXPECT_TRUE(WingsFlapping());
    Press(GrabAt());
    Frame();
    Release(AntennaAt());
    Steps(2);
    EXPECT_TRUE(WingsFlapping());
}

TEST(WingAnimationTest, SwingsFromDownToUpAndBackAtMoveSpeedAndRestsAtIdle) {
    RegisterGameTypes();
    Scene scene;
    Scene::SetActive(&scene);
    auto* wing = scene.CreateObject("Wing").AddComponent<WingAnimation>();
    wing->downAngle = -20;
    wing->upAngle = 40;
    wing->idleAngle = 10;
    wing->moveSpeed = 2;
    scene.Frame(0.02f, 0.02f);
    EXPECT_FLOAT_EQ(wing->GetTransform().LocalRotation(), 10);
    wing->SetIsFlying(true);
    for (int i = 0; i < 25; ++i) scene.Frame(0.02f, 0.02f);  // 0.5 s
    EXPECT_NEAR(wing->CurrentAngle(), 40, 1e-3);
    for (int i = 0; i < 25; ++i) scene.Frame(0.02f, 0.02f);
    EXPECT_NEAR(wing->CurrentAngle(), -20, 0.5f);
    wing->SetIsFlying(false);
    scene.Frame(0.02f, 0.02f);
    EXPECT_FLOAT_EQ(wing->GetTransform().LocalRotation(), 10);
    Scene::SetActive(nullptr);
}

}  // namespace
}  // namespace quibo::testing
