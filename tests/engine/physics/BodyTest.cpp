// Rigid bodies: transform sync both ways, constraints, mass, joints, moves and bad values.
#include "PhysicsTestScene.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"

namespace quibo::physics_test {
namespace {

using BodyTest = PhysicsTest;

// Bodies, colliders and hinges are exercised through a real scene: a test builds objects with the
// fixture's helpers, advances the world in fixed steps of 0.02 s and reads poses, velocities or
// logged errors back. A moved transform reaches its body through SyncTransforms or the next step,
// and a step writes the simulated pose back to the transform. Angles are in degrees, and a hinge's
// anchor is in its own body's space. Tests that compare several set-ups either replace the scene,
// which ends all references into the old one, or keep the set-ups apart.
TEST_F(BodyTest, TransformsAndBodiesStayInStepBothWays) {
    Ground(0);
    Object& ball = Ball({0, 3});
    Step(10);
    Vec2 p = Body(ball).Position();
    EXPECT_LT(p.y, 3);
    EXPECT_EQ(ball.GetTransform().Position().XY(), p) << "the body wrote its object's transform";

    ball.GetTransform().SetPosition(Vec3{5, 4, 2});
    World().SyncTransforms();
    EXPECT_EQ(Body(ball).Position(), Vec2(5, 4)) << "a moved transform teleports the body";
    Vec2 v = Body(ball).Velocity();
    Step();
    EXPECT_NEAR(Body(ball).Position().x, 5, 1e-4);
    EXPECT_LT(Body(ball).Velocity().y, v.y) << "velocity survives the teleport";
    EXPECT_FLOAT_EQ(ball.GetTransform().Position().z, 2) << "depth is the transform's own";

    // Rewriting the same pose every frame is not a teleport.
    Object& slider = Ball({-5, 5}, 0.5f, "Slider");
    Body(slider).gravityScale = 0;
    Body(slider).SetVelocity({1, 0});
    // Ten steps of 0.02 s at 1 unit/s should cover 0.2 units, from -5 to -4.8, although the
    // transform is written before each of them.
    for (int i = 0; i < 10; ++i) {
        slider.GetTransform().SetPosition(slider.GetTransform().Position());
        Step();
    }
    EXPECT_NEAR(Body(slider).Position().x, -5 + 0.2f, 1e-3);

    Body(ball).SetPosition({-3, 2});
    EXPECT_EQ(ball.GetTransform().Position().XY(), Vec2(-3, 2)) << "SetPosition moves the transform at once";
    Body(ball).SetRotation(30);
    EXPECT_NEAR(ball.GetTransform().Rotation(), 30, 1e-4);
}

TEST_F(BodyTest, ChildBodiesFollowAMovedParentAndCollidersFollowTheirObjects) {
    Object& root = scene->CreateObject("Root");
    Object& limb = Crate({1, 0}, {1, 1}, "Limb");
    limb.GetTransform().SetParent(&root.GetTransform());
    Body(limb).gravityScale = 0;
    Step();
    // The limb sits 1 unit to the right of its parent, so moving the parent to (10, 10) has to
    // take the limb's body to (11, 10).
    root.GetTransform().SetPosition(Vec2{10, 10});
    World().SyncTransforms();
    EXPECT_NEAR(Body(limb).Position().x, 11, 1e-4) << "moving the parent moved the child body";
    EXPECT_NEAR(Body(limb).Position().y, 10, 1e-4);
    // The step writes the body's world pose back to a transform that has a parent; were the
    // parent's offset added a second time, x would come out near 21.
    Step();
    EXPECT_NEAR(limb.GetTransform().Position().x, 11, 1e-4);

    // A static collider moved by game code answers queries at its new place after a sync.
    Object& wall = scene->CreateObject("Wall");
    wall.AddComponent<BoxCollider2D>();
    wall.GetTransform().SetPosition(Vec2{-8, 0});
    World().SyncTransforms();
    // Room for two although one hit is expected, so that a shape left behind or doubled would show
    // up as a count of 2.
    Collider2D* found[2];
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {-8, 0}, found, 2), 1);
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0, 0}, found, 2), 0);

    // Scale reaches the shapes.
    wall.GetTransform().SetLocalScale({3, 1, 1});
    World().SyncTransforms();
    // The point is 1.3 units right of the wall's centre. With x scaled by 3 that is 1.3 / 3, about
    // 0.43, in the box's own units.
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {-6.7f, 0}, found, 2), 1);
}

TEST_F(BodyTest, ConstraintsHoldTheFrozenAxes) {
    struct Case {
        const char* what;
        RigidbodyConstraints2D constraints;
        // What is expected to change while the crate is pushed, turned and pulled down at the same
        // time.
        bool xMoves, yMoves, turns;
    };
    const Case cases[] = {
        {"none", RigidbodyConstraints2D::None, true, true, true},
        {"x", RigidbodyConstraints2D::FreezePositionX, false, true, true},
        {"y", RigidbodyConstraints2D::FreezePositionY, true, false, true},
        {"rotation", RigidbodyConstraints2D::FreezeRotation, true, true, false},
        {"all", RigidbodyConstraints2D::FreezeAll, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, so the crate and body references are taken anew inside the
        // loop.
        scene = std::make_unique<Scene>();
        Object& crate = Crate({0, 5});
        Rigidbody2D& rb = Body(crate);
        // The crate is already falling when the constraint is set, so a frozen axis has to lose
        // motion it had. The step after it puts the constraint into effect before the start
        // position is noted.
        Step();
        rb.constraints = c.constraints;
        Step();
        Vec2 start = rb.Position();
        for (int i = 0; i < 25; ++i) {
            // Pushing half a unit above the centre moves the crate along x and also turns it,
            // while gravity moves it along y, so one loop tests all three freedoms. The force
            // lasts a single step and is therefore given again each time.
            rb.AddForceAtPosition({20, 0}, rb.Position() + Vec2{0, 0.5f});
            Step();
        }
        // Comparing two truth values catches both failures: a frozen axis that moves and a free
        // one that does not.
        EXPECT_EQ(std::fabs(rb.Position().x - start.x) > 0.1f, c.xMoves);
        EXPECT_EQ(std::fabs(rb.Position().y - start.y) > 0.1f, c.yMoves);
        EXPECT_EQ(std::fabs(rb.Rotation()) > 1.0f, c.turns);
        if (!c.turns) {
            EXPECT_NEAR(rb.AngularVelocity(), 0, 1e-4);
        }
    }
}

TEST_F(BodyTest, FreezeAllStillCollidesAndReleasingLetsItFall) {
    Ground(0);
    Object& crate = Crate({0, 3});
    Body(crate).constraints = RigidbodyConstraints2D::FreezeAll;
    // Twenty steps are 0.4 s, in which a free crate would drop about 0.8 units.
    Step(20);
    EXPECT_NEAR(Body(crate).Position().y, 3, 0.01);
    Body(crate).constraints = RigidbodyConstraints2D::None;
    // The crate's lower side has 2.5 units to fall, which takes about 0.7 s; the 1.6 s given here
    // leave time to come to rest with the centre half a unit above the ground.
    Step(80);
    EXPECT_NEAR(Body(crate).Position().y, 0.5f, 0.02) << "landed on the ground";
}

TEST_F(BodyTest, FreezingAJointedChainHoldsItAndReleasingLetsItSwing) {
    // How the creature pauses: every body frozen, joints left alone.
    Object& upper = Crate({1, 5}, {1, 0.2f}, "Upper");
    // With no connected body the hinge pins the crate to the world, here by its left end at (0.5,
    // 5). The lower crate's anchor falls on (1.5, 5), the upper one's right end.
    upper.AddComponent<HingeJoint2D>()->anchor = {-0.5f, 0};
    Object& lower = Crate({2, 5}, {1, 0.2f}, "Lower");
    auto* knee = lower.AddComponent<HingeJoint2D>();
    knee->connectedBody = &Body(upper);
    knee->anchor = {-0.5f, 0};
    // Gives the chain some swing, so that the freeze has to stop bodies in motion.
    Step(5);
    for (Object* o : {&upper, &lower}) {
        Body(*o).constraints = RigidbodyConstraints2D::FreezeAll;
        Body(*o).SetVelocity({});
        Body(*o).SetAngularVelocity(0);
    }
    Vec2 held = Body(lower).Position();
    Step(50);
    EXPECT_LT(Vec2::Distance(Body(lower).Position(), held), 0.01f);
    for (Object* o : {&upper, &lower}) Body(*o).constraints = RigidbodyConstraints2D::None;
    Step(20);
    EXPECT_LT(Body(lower).Position().y, held.y - 0.3f) << "released, the chain swings down";
}

TEST_F(BodyTest, RemovingTheBodyLeavesItsCollidersStaticAndReAddingKeepsVelocity) {
    Ground(0);
    Object& crate = Crate({0, 3});
    Step(5);
    // Disabling the component takes the body away but leaves the object and its collider active.
    crate.GetComponent<Rigidbody2D>()->SetEnabled(false);
    EXPECT_EQ(crate.GetComponent<Collider2D>()->AttachedRigidbody(), nullptr);
    Vec2 at = crate.GetTransform().Position().XY();
    // The ball should come to rest 0.75 above the crate's centre: 0.5 for half the crate plus the
    // ball's radius of 0.25.
    Object& ball = Ball({0, 5}, 0.25f);
    Step(60);
    EXPECT_EQ(crate.GetTransform().Position().XY(), at) << "a collider without a body stays put";
    EXPECT_NEAR(ball.GetTransform().Position().y, at.y + 0.75f, 0.03) << "and still holds things up";
    // Set while the body is disabled, so the component has to hold the value and hand it over when
    // it is enabled. It is read back before a step, while gravity has not yet changed it.
    Body(crate).SetVelocity({0, 2});
    crate.GetComponent<Rigidbody2D>()->SetEnabled(true);
    EXPECT_NEAR(Body(crate).Velocity().y, 2, 1e-4);
    EXPECT_EQ(crate.GetComponent<Collider2D>()->AttachedRigidbody(), &Body(crate));
}

TEST_F(BodyTest, MassIsSetOrComputedFromColliders) {
    Object& set = Crate({0, 0}, {2, 1}, "Set");
    Body(set).mass = 3;
    EXPECT_FLOAT_EQ(Body(set).Mass(), 3);
    Object& automatic = Crate({5, 0}, {2, 1}, "Auto");
    Body(automatic).useAutoMass = true;
    automatic.GetComponent<Collider2D>()->density = 2;
    Step();
    EXPECT_NEAR(Body(automatic).Mass(), 4, 1e-4) << "area 2 at density 2";
    Object& capsule = scene->CreateObject("Capsule");
    capsule.AddComponent<Rigidbody2D>()->useAutoMass = true;
    // The size is written after the collider was added and the mass is read with no step in
    // between, so Mass() has to take in the change by itself.
    capsule.AddComponent<CapsuleCollider2D>()->size = {1, 3};
    EXPECT_NEAR(Body(capsule).Mass(), 3.14159f * 0.25f + 2, 1e-3) << "circle of radius 0.5 plus a 1 x 2 middle";
    // Forces do not move a kinematic body, whatever its mass, yet Mass() has to go on reporting
    // the value that was set.
    Body(set).bodyType = RigidbodyType2D::Kinematic;
    Step();
    EXPECT_TRUE(Body(set).IsKinematic());
    EXPECT_FLOAT_EQ(Body(set).Mass(), 3) << "the configured mass of a kinematic body";
}

TEST_F(BodyTest, AWeightedBallRightsItselfAndKeepsItsOwnInertia) {
    // A ball whose mass sits low rolls back upright when tipped onto its side; the same ball with
    // its mass at the centre stays where it is put. The inertia about the centre of mass is the
    // colliders' own wherever the centre is moved.
    Ground(0);
    // Index 0 is the even ball, index 1 the weighted one. They stand 4 units apart; rolling back
    // from 80 degrees takes a ball of radius 0.5 about 0.7 units, so they do not meet.
    float settled[2] = {};
    float inertia[2] = {};
    for (int weighted = 0; weighted < 2; ++weighted) {
        Object& ball = Ball({weighted * 4.0f, 0.5f}, 0.5f);
        Rigidbody2D& rb = Body(ball);
        rb.mass = 2;
        rb.angularDrag = 3;  // settles within the three seconds instead of rocking on
        if (weighted) {
            rb.useAutoCenterOfMass = false;
            rb.centerOfMass = {0, -0.3f};
        }
        // Turned by 80 degrees, the low centre of mass (0, -0.3) lies at about (0.30, -0.05) from
        // the middle. Gravity pulls on it well to the side of the contact point and rolls the ball
        // back.
        ball.GetTransform().SetRotation(80);
        Step(150);
        settled[weighted] = ball.GetTransform().Rotation();
        // Taken about the ball's middle instead, the weighted ball's inertia would be larger by
        // mass times distance squared, 2 x 0.3^2 = 0.18.
        inertia[weighted] = rb.Inertia();
        if (weighted) {
            const Vec2 c = rb.WorldCenterOfMass() - rb.Position();
            EXPECT_NEAR(c.y, -0.3f, 0.02f) << "the mass is below the middle once it stands";
        }
    }
    EXPECT_NEAR(settled[0], 80, 2) << "an even ball stays on its side";
    EXPECT_NEAR(settled[1], 0, 3) << "a weighted one stands up again";
    EXPECT_NEAR(inertia[1], inertia[0], 1e-4f) << "0.5 x 2 x 0.5^2 about the centre of mass either way";
    EXPECT_NEAR(inertia[0], 0.25f, 1e-4f);
}

TEST_F(BodyTest, SubStepsHoldAHeavyWeightOnLightLinksTogetherAndForcesLastTheWholeStep) {
    // A heavy ball swinging on two light links pinned to the world, as a heavy head hangs on its
    // legs: in smaller steps the joints stretch less. A force still acts for one whole step.
    PhysicsWorld2D& world = scene->System<PhysicsWorld2D>();
    // The largest joint gap seen with one and with two sub-steps, at index parts - 1.
    float worst[2] = {};
    for (int parts : {1, 2}) {
        world.subSteps = parts;
        // The two chains are pinned 10 units apart, at x = 20 and x = 30. Each reaches 3 units
        // from its pin, so the first, which stays in the scene, cannot touch the second.
        Object& a = Crate({10.5f + parts * 10, 5}, {1, 0.1f}, "LinkA" + std::to_string(parts));
        auto* pin = a.AddComponent<HingeJoint2D>();
        pin->anchor = {-0.5f, 0};
        Object& b = Crate({11.5f + parts * 10, 5}, {1, 0.1f}, "LinkB" + std::to_string(parts));
        auto* mid = b.AddComponent<HingeJoint2D>();
        mid->connectedBody = &Body(a);
        mid->anchor = {-0.5f, 0};
        Object& ball = Ball({12.5f + parts * 10, 5}, 0.5f, "Weight" + std::to_string(parts));
        auto* end = ball.AddComponent<HingeJoint2D>();
        end->connectedBody = &Body(b);
        end->anchor = {-0.5f, 0};
        // The weight is a hundred times as heavy as a link, which makes it hard for the solver to
        // keep the joints closed.
        Body(a).mass = Body(b).mass = 0.05f;
        Body(ball).mass = 5;
        for (int i = 0; i < 100; ++i) {
            Step();
            for (HingeJoint2D* j : {pin, mid, end}) {
                const Rigidbody2D& own = *j->GetComponent<Rigidbody2D>();
                const Vec2 here = own.Position() + Vec2::Rotate(j->anchor, own.Rotation());
                const Rigidbody2D* other = j->connectedBody.Get();
                const Vec2 there = other ? other->Position() + Vec2::Rotate(j->connectedAnchor, other->Rotation()) : j->connectedAnchor;
                worst[parts - 1] = std::max(worst[parts - 1], Vec2::Distance(here, there));
            }
        }
    }
    EXPECT_LT(worst[1], worst[0] * 0.75f) << "one step " << worst[0] << ", two sub-steps " << worst[1];

    // The world is still set to two sub-steps here. A force of 10 on a mass of 2 for 0.02 s gives
    // 0.1 units/s; acting in one half alone it would give 0.05. The second step adds nothing, so
    // the force was dropped after the first.
    Object& crate = Crate({0, 20});
    Body(crate).gravityScale = 0;
    Body(crate).mass = 2;
    Body(crate).AddForce({10, 0});
    Step();
    EXPECT_NEAR(Body(crate).Velocity().x, 10 / 2.0f * 0.02f, 1e-4) << "over both halves of the step, once";
    Step();
    EXPECT_NEAR(Body(crate).Velocity().x, 0.1f, 1e-4);
}

TEST_F(BodyTest, ForcesImpulsesAndPointVelocity) {
    Object& crate = Crate({0, 0});
    Rigidbody2D& rb = Body(crate);
    rb.gravityScale = 0;
    rb.mass = 2;
    // 4 / 2 = 2 units/s, read before a step has run.
    rb.AddImpulse({4, 0});
    EXPECT_NEAR(rb.Velocity().x, 2, 1e-5) << "an impulse changes velocity at once";
    rb.AddForce({10, 0});
    Step();
    EXPECT_NEAR(rb.Velocity().x, 2 + 10 / 2.0f * 0.02f, 1e-4) << "a force acts for one step";
    Step();
    EXPECT_NEAR(rb.Velocity().x, 2.1f, 1e-4);
    rb.SetVelocity({});
    // 90 degrees/s is Pi / 2 rad/s, so a point 1 unit from the centre moves at about 1.57 units/s,
    // here towards negative x because positive turns are anticlockwise.
    rb.SetAngularVelocity(90);
    EXPECT_NEAR(rb.AngularVelocity(), 90, 1e-4);
    Vec2 top = rb.GetPointVelocity(rb.Position() + Vec2{0, 1});
    EXPECT_NEAR(top.x, -Mathf::Pi / 2, 1e-4) << "90 deg/s turns a point 1 unit up leftwards";
}

TEST_F(BodyTest, FieldEditsReachTheBodyBeforeAnImpulseInTheSameFrame) {
    Object& rock = Crate({0, 5}, {1, 1}, "Rock");
    Body(rock).bodyType = RigidbodyType2D::Kinematic;
    Body(rock).simulated = false;
    // Lets the world take in the kinematic, unsimulated state, so that the edits below are real
    // changes to an existing body.
    Step();
    Body(rock).simulated = true;
    Body(rock).bodyType = RigidbodyType2D::Dynamic;
    // The two field edits have had no step to reach the world yet. The impulse has to bring them
    // in first, since it would do nothing to a body still kinematic.
    Body(rock).AddImpulse({20, 0});
    EXPECT_NEAR(Body(rock).Velocity().x, 20, 1e-4);
    Step();
    EXPECT_GT(Body(rock).Position().x, 0.3f);
}

TEST_F(BodyTest, KinematicMovePositionArrivesInOneStepAndPushesDynamicBodies) {
    Object& paddle = Crate({0, 0}, {1, 1}, "Paddle");
    Body(paddle).bodyType = RigidbodyType2D::Kinematic;
    Object& ball = Ball({1.2f, 0}, 0.25f);
    Body(ball).gravityScale = 0;
    Step();
    // The paddle's right side goes from 0.5 to 1.0 while the ball's left side is at 0.95, so the
    // move must touch it. Covering 0.5 units in one step means a speed of 25 units/s during that
    // step.
    Body(paddle).MovePosition({0.5f, 0});
    Step();
    EXPECT_NEAR(Body(paddle).Position().x, 0.5f, 1e-5);
    EXPECT_NEAR(Body(paddle).Velocity().x, 0, 1e-5) << "the sweep's velocity does not linger";
    Step(2);
    EXPECT_GT(Body(ball).Velocity().x, 0.5f) << "the sweep pushed the ball";
}

TEST_F(BodyTest, NonFiniteValuesAreRefusedAndNeverReachTheSimulation) {
    Object& crate = Crate({1, 2});
    Rigidbody2D& rb = Body(crate);
    Step();
    const float nan = std::nanf(""), inf = INFINITY;
    Vec2 v = rb.Velocity();
    LogCapture log;
    rb.SetVelocity({nan, 0});
    rb.SetAngularVelocity(inf);
    rb.AddForce({0, inf});
    rb.AddImpulse({nan, nan});
    // The force itself is finite; the point alone is enough to have the call refused.
    rb.AddForceAtPosition({1, 0}, {nan, 0});
    rb.AddTorque(nan);
    rb.MovePosition({inf, 0});
    rb.SetPosition({0, nan});
    // A plain field has no setter that could refuse the value, so nothing is logged yet: the eight
    // errors below come from the eight calls above. The step further down finds this value and the
    // bad transform, which makes ten.
    rb.gravityScale = nan;
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 8);
    EXPECT_EQ(rb.Velocity(), v);
    crate.GetTransform().SetPosition(Vec2{nan, 0});
    Step();
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 10) << "the field and the transform";
    EXPECT_FLOAT_EQ(rb.gravityScale, 1) << "the refused field is put back";
    EXPECT_TRUE(rb.Position().IsFinite());
    EXPECT_TRUE(crate.GetTransform().Position().IsFinite()) << "the body put the transform back";
    EXPECT_NEAR(rb.Position().x, 1, 1e-4);
    // A further step logs nothing new, because the bad values were replaced and not merely
    // reported.
    Step();
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 10);
}

TEST_F(BodyTest, HingeKeepsTwoSegmentsTogetherUnderLoad) {
    // Upper segment pinned to the world at its top, lower segment hinged to its bottom end,
    // a heavy weight at the lower end.
    Object& upper = Crate({0, 4.5f}, {0.2f, 1}, "Upper");
    auto* top = upper.AddComponent<HingeJoint2D>();
    // The upper segment's top is pinned at (0, 5), and the lower segment's anchor falls on (0, 4),
    // the upper one's bottom end.
    top->anchor = {0, 0.5f};
    Object& lower = Crate({0, 3.5f}, {0.2f, 1}, "Lower");
    Body(lower).mass = 20;
    auto* knee = lower.AddComponent<HingeJoint2D>();
    knee->connectedBody = &Body(upper);
    knee->anchor = {0, 0.5f};
    upper.GetComponent<Rigidbody2D>()->SetVelocity({3, 0});
    Step();
    EXPECT_TRUE(knee->IsActive());
    // The lower anchor's world point (0, 4) is (0, -0.5) as seen from the upper segment's centre
    // at (0, 4.5).
    EXPECT_NEAR(knee->connectedAnchor.x, 0, 1e-4) << "auto-configured from where the anchor was";
    EXPECT_NEAR(knee->connectedAnchor.y, -0.5f, 1e-4);
    float worst = 0;
    for (int i = 0; i < 150; ++i) {
        // Given in each pass because a force lasts one step. It comes on top of the segment's own
        // weight of about 196 N, so the joint carries roughly double that, besides the swing.
        Body(lower).AddForce({0, -200});
        Step();
        Vec2 a = upper.GetTransform().TransformPoint({0, -0.5f});
        Vec2 b = lower.GetTransform().TransformPoint({0, 0.5f});
        worst = std::max(worst, Vec2::Distance(a, b));
    }
    EXPECT_LT(worst, 0.02f);
    EXPECT_LT(Vec2::Distance(upper.GetTransform().TransformPoint({0, 0.5f}), {0, 5}), 0.02f) << "the world pin holds";

    knee->SetEnabled(false);
    Step(10);
    EXPECT_FALSE(knee->IsActive());
    EXPECT_GT(Vec2::Distance(upper.GetTransform().TransformPoint({0, -0.5f}), lower.GetTransform().TransformPoint({0, 0.5f})), 0.1f)
        << "a disabled joint lets go";
}

// The pivots' distance apart, from the bodies' own poses as the solver left them.
float HingeGap(const HingeJoint2D& j) {
    const Rigidbody2D& own = *j.GetComponent<Rigidbody2D>();
    const Vec2 here = own.Position() + Vec2::Rotate(j.anchor, own.Rotation());
    // No connected body means a pin to the world; connectedAnchor is then a world point and is
    // used as it stands, not turned and moved with a body.
    const Rigidbody2D* other = j.connectedBody.Get();
    const Vec2 there = other ? other->Position() + Vec2::Rotate(j.connectedAnchor, other->Rotation()) : j.connectedAnchor;
    return Vec2::Distance(here, there);
}

TEST_F(BodyTest, AJointedBodyStoppedByAWallMidStepKeepsItsJointClosed) {
    // A shin whipped against a wall: the continuous collision stops it where it first touches,
    // part way through a step, while the thigh jointed to it travels the whole step. Each start
    // puts the impact at another point of the step.
    Object& wall = Ground(0, 1, 4, "Wall");
    wall.GetTransform().SetPosition(Vec2{2.5f, 2});
    float worst = 0, deepest = 0;
    for (int k = 0; k < 8; ++k) {
        // At 12 units/s a step covers 0.24 units. Eight starts 0.03 apart spread over 0.21 of
        // that, so the impact falls early in the step for some and late for others.
        const float x = k * 0.03f;
        Object& upper = Crate({x - 1.1f, 2}, {0.6f, 0.2f}, "Upper" + std::to_string(k));
        Object& lower = Crate({x - 0.5f, 2}, {0.6f, 0.2f}, "Lower" + std::to_string(k));
        auto* knee = lower.AddComponent<HingeJoint2D>();
        knee->connectedBody = &Body(upper);
        knee->anchor = {-0.3f, 0};
        Body(upper).mass = 0.1f;
        Body(lower).mass = 0.25f;
        for (Object* o : {&upper, &lower}) {
            Body(*o).gravityScale = 0;
            Body(*o).SetVelocity({12, 0});
        }
        // The shin's front end starts 2.2 - x units from the wall, which takes between 8 and 10
        // steps, so the impact falls within this loop.
        for (int i = 0; i < 10; ++i) {
            Step();
            worst = std::max(worst, HingeGap(*knee));
            // The shin's front end is 0.3 ahead of its centre and the wall's near face is at x =
            // 2, so a positive value is a depth inside the wall.
            deepest = std::max(deepest, Body(lower).Position().x + 0.3f - 2.0f);
        }
        scene->Destroy(upper);
        scene->Destroy(lower);
        // Lets the destroyed pair leave the world before the next one is made in almost the same
        // place.
        Step();
    }
    EXPECT_LT(worst, 0.04f) << "the joint is closed again before the step ends";
    EXPECT_LT(deepest, 0.02f) << "and the shin is not inside the wall";
    // Shows that the small gap above was earned: with no torn joint to mend, the test would pass
    // without trying the repair.
    EXPECT_GT(World().TornJointRepairs(), 0) << "the walls did tear these joints (the closing above is the mend's)";
}

TEST_F(BodyTest, HingeLimitsAndMotor) {
    Object& arm = Crate({0.5f, 0}, {1, 0.2f}, "Arm");
    Body(arm).gravityScale = 0;
    auto* hinge = arm.AddComponent<HingeJoint2D>();
    hinge->anchor = {-0.5f, 0};
    hinge->useMotor = true;
    hinge->motor = {90, 50};
    // 25 steps are 0.5 s, so 90 degrees/s should bring the arm to about 45 degrees.
    Step(25);
    EXPECT_NEAR(hinge->JointSpeed(), 90, 0.5);
    EXPECT_NEAR(hinge->JointAngle(), 45, 3);
    // The arm is already at about 45 degrees, outside the new range, and the motor still drives it
    // upwards. The limit has to bring it back to 20 and hold it there against the motor.
    hinge->useLimits = true;
    hinge->limits = {-10, 20};
    Step(25);
    EXPECT_NEAR(hinge->JointAngle(), 20, 2.5) << "held at the upper limit (Box2D allows 2 degrees of slop)";
}

TEST_F(BodyTest, HingeSpringPullsTowardItsTargetWithAtMostItsTorque) {
    // An arm of 1 kg pinned at one end to the world, its spring aiming it 30° above level:
    // gravity's torque about the pin is about 9.81 × 0.5 ≈ 4.9 N·m. A stiff spring with torque
    // to spare holds it just below its target, where the bend pays for gravity; a soft one sags
    // further; one capped below gravity's torque cannot hold it up at all, and off, it hangs.
    struct Case {
        bool on;
        float stiffness, maxTorque;
        float lo, hi;  // where the arm settles (degrees)
    };
    // The arm rests where spring and gravity balance. Stiffness counts per radian: at 100 the bend
    // is about 4.9 x cos(28°) / 100 = 0.043 rad, or 2.5°, leaving it near 27.5°; at 10 it sags to
    // about 2°. Capped at 2 N·m, it drops until 4.9 x cos(angle) = 2, at about -66°. With the
    // spring off it hangs at -90°.
    for (const Case c : {Case{true, 100, 20, 25, 30}, Case{true, 10, 20, -15, 5}, Case{true, 100, 2, -90, -60},
                         Case{false, 100, 20, -95, -85}}) {
        SCOPED_TRACE(std::to_string(c.on) + " " + std::to_string(c.stiffness) + " " + std::to_string(c.maxTorque));
        scene = std::make_unique<Scene>("PhysicsTest");
        Object& arm = Crate({0.5f, 0}, {1, 0.2f}, "Arm");
        Body(arm).mass = 1;
        Body(arm).angularDrag = 5;
        auto* hinge = arm.AddComponent<HingeJoint2D>();
        hinge->anchor = {-0.5f, 0};
        hinge->useSpring = c.on;
        hinge->spring = {30, c.stiffness, 2, c.maxTorque};
        // Four seconds, with angular drag to damp the swing, so that the angle read is where the
        // arm settles.
        Step(200);
        EXPECT_GT(hinge->JointAngle(), c.lo);
        EXPECT_LT(hinge->JointAngle(), c.hi);
    }
    // Between two bodies the torques are equal and opposite: a free pair floating in space bends
    // toward the target without starting to spin as a whole.
    scene = std::make_unique<Scene>("PhysicsTest");
    Object& a = Crate({0, 0}, {1, 0.2f}, "A");
    Object& b = Crate({1, 0}, {1, 0.2f}, "B");
    Body(a).gravityScale = Body(b).gravityScale = 0;
    auto* hinge = b.AddComponent<HingeJoint2D>();
    hinge->connectedBody = &Body(a);
    hinge->anchor = {-0.5f, 0};
    hinge->useSpring = true;
    hinge->spring = {60, 20, 2, 5};
    Step(150);
    // With no gravity there is no load for the spring to carry, so the joint reaches the target
    // itself instead of stopping short of it as the arm did.
    EXPECT_NEAR(hinge->JointAngle(), 60, 3);
    EXPECT_NEAR(Body(a).AngularVelocity(), 0, 1) << "degrees per second";
    EXPECT_NEAR(Body(b).AngularVelocity(), 0, 1);
}

TEST_F(BodyTest, DeterministicStepsGiveBitIdenticalState) {
    auto run = [&] {
        // Both runs start from a new scene and repeat the same calls in the same order, so a
        // difference in the result has to come from the simulation.
        scene = std::make_unique<Scene>();
        Ground(0, 30);
        for (int i = 0; i < 24; ++i) {
            // Crates and balls take turns over six columns, each 0.7 higher than the one before
            // and with a different spin, so they land on one another and give the solver many
            // contacts whose order could matter.
            Object& c = i % 2 ? Crate({(i % 6) * 1.1f - 3, 1 + i * 0.7f}, {0.8f, 0.6f}, "C" + std::to_string(i))
                              : Ball({(i % 6) * 1.1f - 3.2f, 1 + i * 0.7f}, 0.35f, "B" + std::to_string(i));
            Body(c).SetAngularVelocity(i * 7.0f);
        }
        Object& a = Crate({6, 3}, {0.2f, 1}, "A");
        a.AddComponent<HingeJoint2D>()->anchor = {0, 0.5f};
        Object& b = Crate({6, 2}, {0.2f, 1}, "B");
        auto* j = b.AddComponent<HingeJoint2D>();
        j->connectedBody = &Body(a);
        j->anchor = {0, 0.5f};
        for (int i = 0; i < 150; ++i) {
            // Fifteen sideways pushes in the 150 steps keep the hinged pair swinging while the
            // pile settles.
            if (i % 10 == 0) Body(b).AddImpulse({2, 0});
            Step();
        }
        return World().StateHash();
    };
    uint64_t first = run();
    uint64_t second = run();
    // Compared exactly, without a tolerance, since hashes of nearly equal states say nothing about
    // how close they are.
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace quibo::physics_test
