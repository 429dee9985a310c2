// Overlap queries: shapes, layer masks, the caller's buffer, rotated boxes and bad input.
#include "PhysicsTestScene.h"

#include <set>

#include "engine/core/Log.h"

namespace quibo::physics_test {
namespace {

class QueryTest : public PhysicsTest {
protected:
    // Makes an object without a Rigidbody2D or a collider; the test adds the collider it needs to
    // the returned object. The layer has to be one of the names that SetUp defines.
    Object& Static(const char* name, Vec2 at, const char* layer = "Default") {
        Object& o = scene->CreateObject(name);
        o.GetTransform().SetPosition(at);
        o.SetLayer(Layers::NameToLayer(layer));
        return o;
    }
};

TEST_F(QueryTest, PointQueryReturnsEveryOverlappingColliderAndNeverMoreThanTheBufferHolds) {
    Static("Box", {0, 0}).AddComponent<BoxCollider2D>()->size = {2, 2};
    Static("Circle", {0.5f, 0}).AddComponent<CircleCollider2D>()->radius = 1;
    auto* trigger = Static("Capsule", {0, 0.5f}).AddComponent<CapsuleCollider2D>();
    trigger->isTrigger = true;
    Static("Far", {5, 0}).AddComponent<BoxCollider2D>();
    Static("Item", {0, 0}, "Item").AddComponent<CircleCollider2D>();
    Object& crate = Crate({0, 0}, {1, 1});
    // A body of static type has to be found just like the colliders that have no body at all.
    Body(crate).bodyType = RigidbodyType2D::Static;

    Collider2D* results[8] = {};
    // The point lies in two of the capsule's parts; the capsule is still listed once.
    int n = Physics2D::OverlapPoint(*scene, {0.1f, 0.3f}, results, 8);
    EXPECT_EQ(n, 5) << "box, circle, capsule trigger, item and crate";
    std::set<std::string> names;
    for (int i = 0; i < n; ++i) names.insert(results[i]->GetObject().Name());
    // Comparing sets leaves the order of the results open. Five results with five different names
    // also show that no collider was listed twice.
    EXPECT_EQ(names, (std::set<std::string>{"Box", "Circle", "Capsule", "Item", "Crate"}));

    // The array has three slots but the call is told two, so the third one shows any write past
    // the limit. Five colliders overlap here: the return value is the number written, not the
    // number found.
    Collider2D* small[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0.1f, 0.3f}, small, 2), 2);
    EXPECT_EQ(small[2], nullptr) << "nothing written past the capacity";
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0.1f, 0.3f}, small, 0), 0);

    LayerMask onlyItems = Layers::GetMask({"Item"});
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0.1f, 0.3f}, results, 8, onlyItems), 1);
    EXPECT_EQ(results[0]->GetObject().Name(), "Item");
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {3, 3}, results, 8), 0);
}

TEST_F(QueryTest, ShapesAnswerPointQueriesByTheirOutline) {
    struct Case {
        const char* what;
        Vec2 point;
        bool inside;
    };
    // An L made of a concave polygon, a capsule lying down, and a scaled, turned box.
    auto* poly = Static("L", {0, 0}).AddComponent<PolygonCollider2D>();
    poly->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Object& cap = Static("Capsule", {10, 0});
    auto* capsule = cap.AddComponent<CapsuleCollider2D>();
    capsule->size = {3, 1};
    capsule->direction = CapsuleDirection2D::Horizontal;
    Object& turned = Static("Turned", {20, 0});
    turned.GetTransform().SetLocalScale({2, 1, 1});
    turned.GetTransform().SetRotation(90);
    turned.AddComponent<BoxCollider2D>()->size = {1, 1};  // 2 wide before turning: 1 x 2 after
    // The false cases lie inside the shape's bounding box or its unturned form. The capsule's
    // right cap is centred at (11, 0) with radius 0.5: (11.4, 0) is 0.4 away and inside, (11.45,
    // 0.45) is about 0.64 away and outside. The turned box reaches 0.5 sideways, so 20.9 misses
    // it, though it would be inside before turning.
    const Case cases[] = {
        {"L foot", {1.5f, 0.5f}, true},   {"L stem", {0.5f, 1.5f}, true},     {"L notch", {1.5f, 1.5f}, false},
        {"capsule middle", {10, 0.45f}, true}, {"capsule cap", {11.4f, 0}, true}, {"capsule corner", {11.45f, 0.45f}, false},
        {"turned tall", {20, 0.9f}, true}, {"turned narrow", {20.9f, 0}, false},
    };
    for (const Case& c : cases) {
        Collider2D* results[4];
        // The three shapes stand far apart, so a point can meet one of them at most, and a count
        // of exactly 1 also rules out a shape listed twice.
        EXPECT_EQ(Physics2D::OverlapPoint(*scene, c.point, results, 4) == 1, c.inside) << c.what;
    }
    // Asks the collider itself, without going through the scene's query.
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 0.5f}));
    Bounds2D b = turned.GetComponent<Collider2D>()->Bounds();
    EXPECT_NEAR(b.Size().x, 1, 0.05);
    EXPECT_NEAR(b.Size().y, 2, 0.05);
}

TEST_F(QueryTest, CircleAndRotatedBoxQueries) {
    Static("A", {0, 0}).AddComponent<CircleCollider2D>()->radius = 0.5f;
    Static("B", {2, 2}).AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
    Static("C", {2, -2}).AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
    Collider2D* results[4];
    // The two radii add up to 1: centres 0.9 apart overlap, centres 1.1 apart do not.
    EXPECT_EQ(Physics2D::OverlapCircle(*scene, {0.9f, 0}, 0.5f, results, 4), 1);
    EXPECT_EQ(Physics2D::OverlapCircle(*scene, {1.1f, 0}, 0.5f, results, 4), 0);
    // A long thin box along the diagonal y = x reaches A and B but not C.
    EXPECT_EQ(Physics2D::OverlapBox(*scene, {1, 1}, {3.2f, 0.2f}, 45, results, 4), 2);
    // Turned the other way, the box lies along x + y = 2 and ends near (2.13, -0.13) and (-0.13,
    // 2.13), which clears A, B and C.
    EXPECT_EQ(Physics2D::OverlapBox(*scene, {1, 1}, {3.2f, 0.2f}, -45, results, 4), 0);
    EXPECT_EQ(Physics2D::OverlapCircleSingle(*scene, {2, 2}, 0.1f)->GetObject().Name(), "B");
    EXPECT_EQ(Physics2D::OverlapCircleSingle(*scene, {5, 5}, 0.1f), nullptr);
}

TEST_F(QueryTest, NewCollidersAreFoundAtOnceAndDisabledOrNonSimulatedOnesNot) {
    Object& crate = Crate({0, 0});
    Collider2D* results[4];
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0, 0}, results, 4), 1) << "found before any step";
    Body(crate).simulated = false;
    // A change of simulated is given one step before the query checks it, while disabling the
    // collider further down is checked with no step between.
    Step();
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0, 0}, results, 4), 0);
    Body(crate).simulated = true;
    Step();
    // Asserted, because the empty result after disabling says something only if the collider was
    // found here.
    ASSERT_EQ(Physics2D::OverlapPoint(*scene, {0, -0.01f}, results, 4), 1);
    crate.GetComponent<Collider2D>()->SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0, -0.01f}, results, 4), 0);
}

TEST_F(QueryTest, NonFiniteQueriesAreRefusedWithAnErrorLine) {
    Static("A", {0, 0}).AddComponent<CircleCollider2D>();
    // Has to exist before the queries run, so that their error lines are captured.
    LogCapture log;
    Collider2D* results[4];
    float nan = std::nanf("");
    // The bad value sits in a different argument each time: the point, the radius, then the angle.
    // Each call must return 0 and log one error, which makes the three counted at the end.
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {nan, 0}, results, 4), 0);
    EXPECT_EQ(Physics2D::OverlapCircle(*scene, {0, 0}, INFINITY, results, 4), 0);
    EXPECT_EQ(Physics2D::OverlapBox(*scene, {0, 0}, {1, 1}, nan, results, 4), 0);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 3);
}

}  // namespace
}  // namespace quibo::physics_test
