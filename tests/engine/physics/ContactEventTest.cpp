// Contact events: what reaches which component, when, and how contacts end.
#include "PhysicsTestScene.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace quibo::physics_test {
namespace {

using ContactEventTest = PhysicsTest;

// Steps small scenes and checks what Recorder components logged on each side of a contact: how
// many enters, stays and exits came, with which normals, and on which object. Many of the tests
// first settle a contact, then change one thing and count again. The changes include disabling,
// destroying, ignoring a pair, switching layer or trigger state, and moving a trigger. The last
// test swaps Recorder for registered listeners, which override single hooks, and adds and removes
// them while a contact lasts.
TEST_F(ContactEventTest, FallingBallReportsItsGroundContactWithTheNormalPointingAtItself) {
    Object& ground = Ground(0);
    auto* groundLog = ground.AddComponent<Recorder>();
    Object& ball = Ball({0, 2});
    auto* ballLog = ball.AddComponent<Recorder>();

    // Stops on the very step of the first enter, which the stay count below relies on. The cap of
    // 100 turns a ball that never lands into a failure, not an endless loop.
    for (int i = 0; i < 100 && !ballLog->First("CollisionEnter"); ++i) Step();
    ASSERT_NE(ballLog->First("CollisionEnter"), nullptr) << "the ball never reached the ground";
    // Copied by value, so the events logged by later steps cannot disturb it.
    const Event enter = *ballLog->First("CollisionEnter");
    EXPECT_EQ(enter.other, "Ground");
    EXPECT_GT(enter.contacts, 0);
    EXPECT_NEAR(enter.normal.x, 0, 1e-4);
    EXPECT_NEAR(enter.normal.y, 1, 1e-4) << "seen from the ball the ground pushes up";
    EXPECT_GT(enter.relativeVelocity.y, 4) << "the ground comes up at the ball at the speed of the fall, before the solver stops it";
    ASSERT_NE(groundLog->First("CollisionEnter"), nullptr);
    const Event groundEnter = *groundLog->First("CollisionEnter");
    EXPECT_EQ(groundEnter.step, enter.step);
    EXPECT_NEAR(groundEnter.normal.y, -1, 1e-4) << "seen from the ground the ball pushes down";

    Step(60);
    EXPECT_EQ(ballLog->Count("CollisionEnter"), 1);
    EXPECT_EQ(ballLog->Count("CollisionExit"), 0);
    // The loop above ended on the step of the enter, so the 60 steps since then call for 60 stays.
    // The enter's own step has none.
    EXPECT_EQ(ballLog->Count("CollisionStay"), static_cast<int>(Steps() - enter.step))
        << "one stay per step after the enter, the resting (sleeping) ball included";
    EXPECT_TRUE(Body(ball).IsSleeping());

    ContactPoint2D points[4];
    int n = Body(ball).GetContacts(points, 4);
    // Has to be an assert, because the lines below read points[0], which holds no contact when the
    // count is 0.
    ASSERT_GE(n, 1);
    EXPECT_NEAR(points[0].normal.y, 1, 1e-4);
    EXPECT_NEAR(points[0].point.y, 0, 0.02);
    EXPECT_EQ(points[0].collider, ground.GetComponent<Collider2D>());
    EXPECT_EQ(points[0].otherRigidbody, &Body(ball));
    EXPECT_GT(points[0].normalImpulse, 0) << "the ground carries the ball's weight";
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02) << "the body wrote its pose to the transform";
}

TEST_F(ContactEventTest, ChildColliderReportsToItsObjectAndToTheBodysObject) {
    Ground(0);
    Object& body = scene->CreateObject("Body");
    body.GetTransform().SetPosition(Vec2{0, 1});
    body.AddComponent<Rigidbody2D>();
    auto* bodyLog = body.AddComponent<Recorder>();
    Object& foot = scene->CreateObject("Foot", &body.GetTransform());
    // The foot's centre starts at 1 - 0.5 = 0.5 and its lowest point at 0.25. The body therefore
    // drops by 0.25 before the foot lands, and comes to rest at 0.75.
    foot.GetTransform().SetLocalPosition({0, -0.5f, 0});
    foot.AddComponent<CircleCollider2D>()->radius = 0.25f;
    auto* footLog = foot.AddComponent<Recorder>();

    // The foot has no body of its own, so its collider belongs to the one on its parent. This is
    // asked before the first step, so the answer must not depend on the simulation having run.
    EXPECT_EQ(foot.GetComponent<Collider2D>()->AttachedRigidbody(), body.GetComponent<Rigidbody2D>());
    Step(40);
    EXPECT_EQ(footLog->Count("CollisionEnter"), 1);
    EXPECT_EQ(bodyLog->Count("CollisionEnter"), 1);
    EXPECT_EQ(footLog->Count("CollisionStay"), bodyLog->Count("CollisionStay"));
    EXPECT_NEAR(body.GetTransform().Position().y, 0.75f, 0.02) << "the foot holds the body up";
}

TEST_F(ContactEventTest, BodyPassingThroughTriggerGetsOneEnterAStayPerStepAndOneExit) {
    Object& zone = scene->CreateObject("Zone");
    auto* box = zone.AddComponent<BoxCollider2D>();
    box->size = {1, 1};
    box->isTrigger = true;
    auto* zoneLog = zone.AddComponent<Recorder>();
    Object& ball = Ball({-3, 0}, 0.25f);
    Body(ball).gravityScale = 0;
    // Contact lasts while the ball's centre is between -0.75 and 0.75. From -3 at 0.1 per step it
    // enters after about 23 steps and leaves after about 38, well within the 70 run below.
    Body(ball).SetVelocity({5, 0});
    auto* ballLog = ball.AddComponent<Recorder>();

    Step(70);
    // These two are asserts because First is dereferenced next, and it gives null when no such
    // event was logged.
    ASSERT_EQ(ballLog->Count("TriggerEnter"), 1);
    ASSERT_EQ(ballLog->Count("TriggerExit"), 1);
    uint64_t entered = ballLog->First("TriggerEnter")->step, left = ballLog->First("TriggerExit")->step;
    // Neither the enter step nor the exit step has a stay. An enter at step 23 and an exit at step
    // 38 leave 14 stays between them.
    EXPECT_EQ(ballLog->Count("TriggerStay"), static_cast<int>(left - entered - 1));
    // 1.5 units of overlap (trigger width + ball diameter) at 0.1 per step.
    EXPECT_NEAR(static_cast<double>(left - entered), 15, 1.5);
    EXPECT_EQ(zoneLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(zoneLog->Count("TriggerStay"), ballLog->Count("TriggerStay"));
    EXPECT_EQ(zoneLog->Count("TriggerExit"), 1);
    EXPECT_EQ(zoneLog->First("TriggerEnter")->other, "Ball");
    EXPECT_EQ(ballLog->Count("CollisionEnter"), 0) << "a trigger never pushes";
    EXPECT_NEAR(Body(ball).Velocity().x, 5, 1e-4);
}

TEST_F(ContactEventTest, TriggersMeetWhenOneHasADynamicBody) {
    auto trigger = [&](const char* name, Vec2 at, bool dynamic) -> Recorder& {
        Object& o = scene->CreateObject(name);
        o.GetTransform().SetPosition(at);
        // Without a body the object's collider is static. Sense's body alone is enough for its
        // pair with Picker, while the two walls have none between them.
        if (dynamic) o.AddComponent<Rigidbody2D>()->gravityScale = 0;
        auto* c = o.AddComponent<CircleCollider2D>();
        c->isTrigger = true;
        return *o.AddComponent<Recorder>();
    };
    Recorder& sense = trigger("Sense", {0, 0}, true);
    Recorder& picker = trigger("Picker", {0.5f, 0}, false);
    // The walls overlap each other just as the first pair does, but stand ten units away so that
    // the pairs cannot mix.
    Recorder& wallA = trigger("WallA", {10, 0}, false);
    Recorder& wallB = trigger("WallB", {10.5f, 0}, false);
    Step(2);
    EXPECT_EQ(sense.Count("TriggerEnter"), 1);
    EXPECT_EQ(picker.Count("TriggerEnter"), 1);
    EXPECT_EQ(wallA.events.size(), 0u) << "two static triggers never report";
    EXPECT_EQ(wallB.events.size(), 0u);
}

TEST_F(ContactEventTest, DisablingOrDestroyingAColliderEndsItsContactsAtOnce) {
    Object& zone = scene->CreateObject("Zone");
    auto* trigger = zone.AddComponent<BoxCollider2D>();
    trigger->size = {4, 4};
    trigger->isTrigger = true;
    Object& ground = Ground(-1);
    // The zone reaches from -2 to 2 and the ground's top is at -1, so the ball rests on the ground
    // inside the zone. It holds a trigger contact and a collision contact at the same time.
    Object& ball = Ball({0, -0.5f});
    auto* ballLog = ball.AddComponent<Recorder>();
    auto* groundLog = ground.AddComponent<Recorder>();
    Step(5);
    ASSERT_EQ(ballLog->Count("TriggerEnter"), 1);
    ASSERT_EQ(ballLog->Count("CollisionEnter"), 1);

    // No step runs before the checks that follow, so the exits must have been sent inside this
    // call.
    ball.GetComponent<Collider2D>()->SetEnabled(false);
    EXPECT_EQ(ballLog->Count("TriggerExit"), 1) << "sent before SetEnabled returned";
    EXPECT_EQ(ballLog->Count("CollisionExit"), 1);
    EXPECT_EQ(groundLog->Count("CollisionExit"), 1);
    EXPECT_EQ(ballLog->First("CollisionExit")->contacts, 0) << "an end event has no contact points";
    Step();
    EXPECT_EQ(ballLog->Count("TriggerExit"), 1) << "no second exit";

    ball.GetComponent<Collider2D>()->SetEnabled(true);
    Body(ball).WakeUp();
    Step(2);
    EXPECT_EQ(ballLog->Count("TriggerEnter"), 2) << "re-enabled, it meets the trigger again";

    scene->Destroy(zone);
    // Destroying is given a step before its exit is counted, unlike the disabling above.
    Step();
    EXPECT_EQ(ballLog->Count("TriggerExit"), 2) << "the destroyed trigger said goodbye";
    scene->Destroy(ball);
    Step(2);
    // The first exit came from disabling the ball's collider and the second from destroying the
    // ball. The count reaches 2 only because the re-enabled ball touched the ground again in
    // between.
    EXPECT_EQ(groundLog->Count("CollisionExit"), 2);
    EXPECT_EQ(groundLog->events.back().kind, "CollisionExit") << "nothing after the exit";
}

TEST_F(ContactEventTest, HooksMayDisableAndDestroyWhatTheyTouch) {
    // Pickups vanish on touch: one disables the other's collider, the other destroys itself.
    Object& zone = scene->CreateObject("Zone");
    auto* z = zone.AddComponent<CircleCollider2D>();
    z->radius = 2;
    z->isTrigger = true;
    auto* zoneLog = zone.AddComponent<Recorder>();
    std::vector<Object*> coins;
    for (int i = 0; i < 4; ++i) {
        // The centres lie at -1.35, -0.45, 0.45 and 1.35. All four coins are inside the zone of
        // radius 2, and at 0.9 apart with a diameter of 0.4 they do not touch each other.
        Object& coin = Ball({static_cast<float>(i) * 0.9f - 1.35f, 0}, 0.2f, "Coin" + std::to_string(i));
        Body(coin).gravityScale = 0;
        coins.push_back(&coin);
    }
    zoneLog->onEvent = [&](const Event& e) {
        // Disabling or destroying a coin makes this same recorder log an exit, so acting on other
        // kinds would handle a coin twice.
        if (e.kind != "TriggerEnter") return;
        Object* coin = scene->Find(e.other);
        if (!coin) return;
        if (e.other == "Coin0") coin->GetComponent<Collider2D>()->SetEnabled(false);
        else scene->Destroy(*coin);
    };
    Step(3);
    EXPECT_EQ(zoneLog->Count("TriggerEnter"), 4);
    EXPECT_EQ(zoneLog->Count("TriggerExit"), 4) << "every coin left the zone exactly once";
    // Each coin is gone from the zone on the step it entered, so no stay is ever due.
    EXPECT_EQ(zoneLog->Count("TriggerStay"), 0);
    EXPECT_EQ(World().TouchingPairCount(), 0);
}

TEST_F(ContactEventTest, IgnoredPairsPassThroughAndCollideAgainOnceUnignored) {
    Object& ground = Ground(0, 20, 4);
    Object& ball = Ball({0, 0.5f});
    Object& other = Ball({3, 0.5f}, 0.5f, "Other");
    auto* ballLog = ball.AddComponent<Recorder>();
    Step(10);
    ASSERT_EQ(ballLog->Count("CollisionEnter"), 1);
    auto* ballCollider = ball.GetComponent<Collider2D>();
    auto* groundCollider = ground.GetComponent<Collider2D>();

    Physics2D::IgnoreCollision(*ballCollider, *groundCollider);
    // Asked with the two colliders swapped, because an ignored pair has no order.
    EXPECT_TRUE(Physics2D::GetIgnoreCollision(*groundCollider, *ballCollider));
    Step();
    EXPECT_EQ(ballLog->Count("CollisionExit"), 1) << "the resting contact ended at the next step";
    Step(14);
    // The pair has been ignored for 15 steps of 0.02, or 0.3 seconds. If gravity is about 9.8 the
    // ball falls some 0.45 in that time, from 0.5 to near 0.05.
    EXPECT_LT(ball.GetTransform().Position().y, 0.2f) << "sinking into the slab";
    EXPECT_NEAR(other.GetTransform().Position().y, 0.5f, 0.02) << "other pairs are untouched";

    Physics2D::IgnoreCollision(*ballCollider, *groundCollider, false);
    EXPECT_FALSE(Physics2D::GetIgnoreCollision(*ballCollider, *groundCollider));
    Step(2);
    EXPECT_EQ(ballLog->Count("CollisionEnter"), 2) << "the pair meets again";
    Step(30);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.05) << "pushed back out on top";
}

TEST_F(ContactEventTest, LayerMatrixFiltersPairsAndALayerChangeTakesEffectAtTheNextStep) {
    Layers::SetCollides(Layers::NameToLayer("Ghost"), Layers::NameToLayer("Ground"), false);
    Ground(0, 20, 4);
    Object& ghost = Ball({-2, 0.5f}, 0.5f, "Ghost");
    // Set before the first step, so the ghost never gets to touch the ground and its log stays
    // empty.
    ghost.SetLayer(Layers::NameToLayer("Ghost"));
    Object& ball = Ball({2, 0.5f});
    auto* ghostLog = ghost.AddComponent<Recorder>();
    Step(10);
    EXPECT_EQ(ghostLog->events.size(), 0u);
    // Ten steps are 0.2 seconds, in which a fall under a gravity of about 9.8 covers little more
    // than 0.2. The limit is therefore only just passed, and fewer steps would not reach it.
    EXPECT_LT(ghost.GetTransform().Position().y, 0.3f);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02);

    ball.SetLayer(Layers::NameToLayer("Ghost"));
    // A sleeping body does not fall, so the ball is woken in case it has come to rest on the
    // ground.
    Body(ball).WakeUp();
    Step(10);
    EXPECT_LT(ball.GetTransform().Position().y, 0.3f) << "its resting contact ended with the layer change";
}

TEST_F(ContactEventTest, SwitchingAColliderToTriggerRestartsItsContactsAsTriggerContacts) {
    Ground(0);
    Object& ball = Ball({0, 0.5f});
    auto* log = ball.AddComponent<Recorder>();
    Step(5);
    ASSERT_EQ(log->Count("CollisionEnter"), 1);
    // A plain field write, so the change is looked for after the next steps, not at once. The old
    // contact must end with the kind it began with, a collision exit, before the trigger contact
    // counts as new.
    ball.GetComponent<Collider2D>()->isTrigger = true;
    Step(2);
    EXPECT_EQ(log->Count("CollisionExit"), 1);
    EXPECT_EQ(log->Count("TriggerEnter"), 1);
}

TEST_F(ContactEventTest, ATriggerMovedOverARestingBodyFindsIt) {
    Ground(0);
    Object& ball = Ball({0, 0.5f});
    auto* ballLog = ball.AddComponent<Recorder>();
    Object& zone = scene->CreateObject("Zone");
    zone.GetTransform().SetPosition(Vec2{10, 0.5f});
    auto* box = zone.AddComponent<BoxCollider2D>();
    box->isTrigger = true;
    Step(60);
    // The ball must be asleep here, so that it is the zone's move, not the ball's, that brings the
    // pair together.
    ASSERT_TRUE(Body(ball).IsSleeping());
    zone.GetTransform().SetPosition(Vec2{0, 0.5f});
    Step(2);
    EXPECT_EQ(ballLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(ballLog->Count("CollisionExit"), 0) << "its ground contact went on";
    zone.GetTransform().SetPosition(zone.GetTransform().Position());  // rewritten, not moved
    Step(2);
    EXPECT_EQ(ballLog->Count("TriggerExit"), 0);
    EXPECT_EQ(ballLog->Count("TriggerEnter"), 1);
}

// Registered types name the hooks they override; the world passes over objects where nobody
// would hear a hook. These listeners are registered, unlike Recorder (which hears everything).
class StayCounter : public Component {
public:
    int stays = 0;
    void OnCollisionStay2D(const Collision2D&) override { ++stays; }
};
class LateStayCounter : public StayCounter {};  // inherits the override
class EnterOnly : public Component {
public:
    int enters = 0;
    void OnTriggerEnter2D(Collider2D&) override { ++enters; }
};
// The override is private by default in a class, so code outside cannot name it to tell whether it
// exists.
class HiddenOverride : public Component {
    void OnCollisionExit2D(const Collision2D&) override {}
};

TEST_F(ContactEventTest, RegisteredListenersHearTheHooksTheyOverrideAsTheyComeAndGo) {
    struct Case {
        const char* type;
        // Both are sets of bits, one for each hook. Comparing them whole also catches a hook
        // reported without being overridden.
        uint8_t hooks, expected;
    };
    for (const Case& c : {Case{"Component", ContactHooksOf<Component>(), 0},
                          Case{"Rigidbody2D", ContactHooksOf<Rigidbody2D>(), 0},
                          Case{"BoxCollider2D", ContactHooksOf<BoxCollider2D>(), 0},
                          Case{"StayCounter", ContactHooksOf<StayCounter>(), kHookCollisionStay},
                          Case{"LateStayCounter", ContactHooksOf<LateStayCounter>(), kHookCollisionStay},
                          Case{"EnterOnly", ContactHooksOf<EnterOnly>(), kHookTriggerEnter},
                          Case{"Recorder", ContactHooksOf<Recorder>(), kAllContactHooks},
                          // out of sight: counted as heard, never skipped
                          Case{"HiddenOverride", ContactHooksOf<HiddenOverride>(), kHookCollisionExit}})
        EXPECT_EQ(c.hooks, c.expected) << c.type;
    // Registered before any of them is added to an object, so that the counts below test listeners
    // known by their hooks.
    TypeRegistry::Register<StayCounter>("TestStayCounter");
    TypeRegistry::Register<LateStayCounter>("TestLateStayCounter");
    TypeRegistry::Register<EnterOnly>("TestEnterOnly");

    // A ball resting on its child foot; listeners arrive on both objects after the contact began.
    Ground(0);
    Object& ball = scene->CreateObject("Ball");
    ball.GetTransform().SetPosition(Vec2{0, 1});
    ball.AddComponent<Rigidbody2D>();
    Object& foot = scene->CreateObject("Foot", &ball.GetTransform());
    foot.GetTransform().SetLocalPosition({0, -0.5f, 0});
    foot.AddComponent<CircleCollider2D>()->radius = 0.25f;
    // The contact forms and settles while neither object has a listener. A listener added later
    // must still be noticed, although it missed the enter.
    Step(40);
    auto* onBody = ball.AddComponent<StayCounter>();
    auto* enterOnly = ball.AddComponent<EnterOnly>();
    Step(3);
    EXPECT_EQ(onBody->stays, 3) << "added to an object that had no listener, it hears every stay";
    auto* onFoot = foot.AddComponent<LateStayCounter>();
    auto* secondOnBody = ball.AddComponent<LateStayCounter>();
    Step(2);
    EXPECT_EQ(onFoot->stays, 2) << "the collider's own object";
    // Three stays from before and two from these steps.
    EXPECT_EQ(onBody->stays, 5);
    EXPECT_EQ(secondOnBody->stays, 2);
    scene->Destroy(*onBody);
    Step(2);
    EXPECT_EQ(secondOnBody->stays, 4) << "the body's other listener still hears once the first is gone";
    EXPECT_EQ(onFoot->stays, 4);
    // The ball has only a collision contact, and this listener overrides just the trigger enter.
    EXPECT_EQ(enterOnly->enters, 0);

    // The foot, heard by nobody, taken over by a body that listens: its contact reaches it.
    scene->Destroy(*onFoot);
    scene->Destroy(*secondOnBody);
    Object& other = scene->CreateObject("Other");
    other.GetTransform().SetPosition(Vec2{0.5f, 1});
    other.AddComponent<Rigidbody2D>();
    auto* onOther = other.AddComponent<StayCounter>();
    // Lets the removals take effect and the new body join the world before the foot changes hands.
    Step(1);
    // The foot's collider now finds its body on Other, so the record of who listens must follow
    // the change of parent.
    foot.GetTransform().SetParent(&other.GetTransform());
    Step(3);
    // Only some stay is asked for, not one per step, which leaves room for the contact to begin
    // anew under the new body.
    EXPECT_GT(onOther->stays, 0) << "the new body's object hears the foot's contact";
}

}  // namespace
}  // namespace quibo::physics_test
