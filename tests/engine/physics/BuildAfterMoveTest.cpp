// A collider made in the same frame as its body is moved is built at the moved pose.
#include <gtest/gtest.h>

#include "engine/EngineTypes.h"
#include "engine/core/Scene.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace quibo {
namespace {

// Keeps one scene active for the length of a test and builds gravity-free circle bodies in it. The
// test runs a frame with the body alone, then adds a child collider and moves the body before the
// next sync, so both changes arrive together.
struct BuildAfterMoveTest : ::testing::Test {
    Scene scene;
    void SetUp() override {
        RegisterEngineTypes();
        Scene::SetActive(&scene);
    }
    void TearDown() override { Scene::SetActive(nullptr); }
    Rigidbody2D& Body(const char* name, Vec2 at) {
        Object& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto* rb = o.AddComponent<Rigidbody2D>();
        rb->gravityScale = 0;
        o.AddComponent<CircleCollider2D>()->radius = 0.1f;
        return *rb;
    }
};

TEST_F(BuildAfterMoveTest, AChildColliderAddedWhileItsBodyMovesSitsOnTheMovedBody) {
    Rigidbody2D& body = Body("Body", {0, 0});
    scene.Frame(0.02f, 0.02f);
    Object& child = scene.CreateObject("Child", &body.GetTransform());
    child.GetTransform().SetLocalPosition(Vec3{1, 0, 0});
    child.AddComponent<CircleCollider2D>()->radius = 0.25f;
    body.GetTransform().SetPosition(Vec2{5, 0});
    Physics2D::SyncTransforms(scene);
    scene.Frame(0.02f, 0.02f);
    // The body at 5 plus the child's local offset of 1 gives 6, which comes out only if the
    // collider follows the new pose.
    EXPECT_NEAR(child.GetComponent<CircleCollider2D>()->Bounds().Center().x, 6, 1e-3);
}

}  // namespace
}  // namespace quibo
