// The drag control through real pointer input: binding a foot, the drag vector's rules, the
// drag line and its fade-out.
#include "game/creature/LegController.h"

#include <gtest/gtest.h>

#include "tests/game/control/ControlFixture.h"

namespace quibo::testing {
namespace {

struct LegControllerTest : ControlScene {
    TestCreature c;
    void SetUp() override {
        ControlScene::SetUp();
        Physics2D::SetGravity(scene, {0, 0});
        c = MakeCreature({0, 0});
        // The class defaults (the template is tuned for the playground creature).
        const LegController defaults;
        control->legFollowSpeed = defaults.legFollowSpeed;
        control->legMaxSpeed = defaults.legMaxSpeed;
        Frame();  // starts everything and measures the creature's mass
    }
    // The leg floats free of its joints, so one step's impulse shows as the lower segment's
    // change of velocity.
    void LooseLeg() {
        c.leg->upperLegBody->GetComponent<HingeJoint2D>()->SetEnabled(false);
        c.leg->lowerLegBody->GetComponent<HingeJoint2D>()->SetEnabled(false);
        c.leg->lowerLegBody->constraints = RigidbodyConstraints2D::FreezeRotation;
        // Without joints the segments would touch the body, and a touch counts as ground.
        Collider2D* body = c.body->GetComponent<Collider2D>();
        Collider2D* upper = c.leg->upperLegBody->GetComponent<Collider2D>();
        Collider2D* lower = c.leg->lowerLegBody->GetComponent<Collider2D>();
        Physics2D::IgnoreCollision(*body, *upper);
        Physics2D::IgnoreCollision(*body, *lower);
        Physics2D::IgnoreCollision(*upper, *lower);
    }
    // The drag vector the leg was given in the last step, from the impulse it made.
    Vec2 DragVectorFrom(Vec2 velocityBefore) const {
        Rigidbody2D* lower = c.leg->lowerLegBody.Get();
        return (lower->Velocity() - velocityBefore) * (lower->Mass() / (c.quibo->Mass() * kStep));
    }
};

struct DragCase {
    Vec2 offset;  // finger from the foot, world units
    bool glued;   // a glued foot counts as ground contact
    Vec2 expected;
};

TEST_F(LegControllerTest, DragVectorGrowsWithDistanceUpToTheCapAndNeverLiftsInMidAir) {
    const DragCase cases[] = {
        {{1, 0}, false, {5, 0}},        // 30 x 1 capped at 5
        {{0.1f, 0}, false, {3, 0}},     // 30 x 0.1
        {{0, -1}, false, {0, -5}},      // down works in mid-air
        {{0, 1}, false, {0, 0}},        // up does not
        {{0.6f, 0.8f}, false, {3, 0}},  // capped first (3, 4), then the lift is removed
        {{0, 1}, true, {0, 5}},         // with something to hold on to, it lifts
    };
    LooseLeg();
    for (const DragCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << k.offset.x << "," << k.offset.y << " glued " << k.glued);
        if (k.glued) c.quibo->SetGlue(+1);
        Frame();  // measure ContactCount with the glue
        ASSERT_EQ(c.quibo->ContactCount(), k.glued ? 1 : 0);
        Rigidbody2D* lower = c.leg->lowerLegBody.Get();
        lower->SetVelocity({0, 0});
        const Vec2 foot = FootAt(c);
        Press(foot);
        Frame();  // the press binds; the finger is on the foot, so no pull yet
        ASSERT_EQ(control->BindingLeg(), c.leg);
        EXPECT_NEAR(lower->Velocity().Length(), 0, 1e-4);
        const Vec2 before = lower->Velocity();
        Move(FootAt(c) + k.offset);  // this frame's step pulls
        // The step of the Move frame read the finger there and pulled once.
        const Vec2 f = DragVectorFrom(before);
        EXPECT_NEAR(f.x, k.expected.x, 0.02f);
        EXPECT_NEAR(f.y, k.expected.y, 0.02f);
        Release(foot + k.offset);
        Frame();
        EXPECT_EQ(control->BindingLeg(), nullptr);
        if (k.glued) c.quibo->SetGlue(-1);
        // Put the leg back where it was for the next case.
        lower->SetVelocity({0, 0});
        lower->SetPosition(lower->Position() - (FootAt(c) - foot));
        Physics2D::SyncTransforms(scene);
    }
}

TEST_F(LegControllerTest, AFlickRightAfterThePressStillBindsTheFootUnderIt) {
    const Vec2 foot = FootAt(c);
    Press(foot);
    // The step that acts on the press comes after this frame's move, already off the foot.
    Move(foot + Vec2{0.8f, 0});
    EXPECT_EQ(control->BindingLeg(), c.leg);
}

TEST_F(LegControllerTest, PressOffAnyControlPointBindsNothing) {
    Press(FootAt(c) + Vec2{2, 2});
    Frame();
    EXPECT_EQ(control->BindingLeg(), nullptr);
    EXPECT_EQ(control->BindingAntenna(), nullptr);
    EXPECT_FLOAT_EQ(Clip(), 1) << "the line stays hidden";
}

TEST_F(LegControllerTest, TheLineShowsFromThePressAndFadesOutFadeTimeAfterTheRelease) {
    const Vec2 foot = FootAt(c);
    Press(foot);
    Frame();
    EXPECT_FLOAT_EQ(Clip(), 0);
    Move(foot + Vec2{1, 0});
    Frame();
    EXPECT_FLOAT_EQ(Clip(), 0);
    // Point 0 at the finger, point 1 at the foot, width from the curve at their distance.
    EXPECT_NEAR(line->GetPosition(0).x, foot.x + 1, 1e-3);
    EXPECT_NEAR(line->GetPosition(1).x, FootAt(c).x, 1e-3);
    const float d = (Vec2{foot.x + 1, foot.y} - FootAt(c)).Length();
    EXPECT_NEAR(line->startWidth, control->lengthWidthCurve.Evaluate(d), 0.01f);
    EXPECT_FLOAT_EQ(line->startWidth, line->endWidth);

    Release(foot + Vec2{1, 0});
    Frame();  // this step sees the release and starts the fade at once
    EXPECT_EQ(control->BindingLeg(), nullptr);
    const double releasedAt = scene.Time().time;
    float last = Clip();
    EXPECT_LT(last, 1);
    double fadedAt = -1;
    for (int i = 0; i < 20 && fadedAt < 0; ++i) {
        Frame();
        EXPECT_GE(Clip(), last) << "the fade only goes one way";
        last = Clip();
        if (last >= 1) fadedAt = scene.Time().time;
    }
    ASSERT_GE(fadedAt, 0) << "the line never faded";
    EXPECT_FLOAT_EQ(last, 1);
    EXPECT_GE(fadedAt - releasedAt, control->fadeTime - 1e-4);
    EXPECT_LE(fadedAt - releasedAt, control->fadeTime + kStep + 1e-4);
}

TEST_F(LegControllerTest, DeactivatedInputReleasesWithTheNormalFadeOut) {
    Press(FootAt(c));
    Frame();
    ASSERT_EQ(control->BindingLeg(), c.leg);
    input->isActive = false;  // a panel opens while the finger is still down
    Steps(2);
    EXPECT_EQ(control->BindingLeg(), nullptr);
    Steps(8);
    EXPECT_FLOAT_EQ(Clip(), 1);
}

TEST_F(LegControllerTest, ATappedFootStaysBoundAndFollowsTheNextPressAnywhere) {
    LooseLeg();
    const Vec2 foot = FootAt(c);
    Frame([&] {
        Pointer::Press(Pointer::Primary, ScreenOf(foot));
        Pointer::Release(Pointer::Primary, ScreenOf(foot));
    });
    Frame();
    EXPECT_EQ(control->BindingLeg(), c.leg) << "the press wins over the release in the same step";
    Steps(3);
    EXPECT_EQ(control->BindingLeg(), c.leg);
    EXPECT_NEAR(c.leg->lowerLegBody->Velocity().Length(), 0, 1e-4) << "not pulled while not held";
    Press(foot + Vec2{0, -2});  // on empty ground
    Frame();
    EXPECT_EQ(control->BindingLeg(), c.leg);
    EXPECT_LT(c.leg->lowerLegBody->Velocity().y, -0.1f) << "pulled toward the new finger";
}

TEST_F(LegControllerTest, ADestroyedLegCountsAsNotBound) {
    Press(FootAt(c));
    Frame();
    ASSERT_EQ(control->BindingLeg(), c.leg);
    scene.Destroy(c.leg->GetObject());
    Frame();
    EXPECT_EQ(control->BindingLeg(), nullptr);
    Release(Vec2{0, 0});
    Steps(3);
    EXPECT_FLOAT_EQ(Clip(), 0) << "no release actions for a limb that is gone";
}

}  // namespace
}  // namespace quibo::testing
