// Physics components from scene data: fields, enums, constraints, joints, materials, errors.
#include <filesystem>
#include <fstream>

#include "PhysicsTestScene.h"

#include "engine/assets/Asset.h"
#include "engine/core/Log.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"

namespace quibo::physics_test {
namespace {

// Builds physics components from JSON text, compares their fields with the data, and steps the
// scene to see that they act on them. Load builds and activates a scene, which a test puts in
// place of the fixture's own so that Step and World work on it. The refusal test calls Build alone
// and reads the message of the error it throws. The last test makes a collider in code, to show
// that a shape with no area is reported and can be mended later.
class PhysicsSceneFileTest : public PhysicsTest {
protected:
    // Runs once, before the first test of the suite, so material names such as materials/Ice can
    // be found under this root by every case.
    static void SetUpTestSuite() {
        // Checked-in data: ctest runs each case in its own process, in parallel, so writing the
        // files here raced with the cases reading them.
        AssetPaths::AddRoot(std::string(QUIBO_TEST_DIR) + "/engine/physics/data");
    }
    // The caller owns the result. Malformed JSON throws from the parser before any scene is built.
    std::unique_ptr<Scene> Load(const std::string& text) {
        auto s = SceneFile::Build(nlohmann::json::parse(text), "test.json", "Test");
        SceneFile::Activate(*s);
        return s;
    }
};

TEST_F(PhysicsSceneFileTest, ComponentsLoadTheirFieldsAndSimulate) {
    // The floor is 1 thick and centred at -0.5, which puts its top at 0. The heights checked below
    // count from there.
    scene = Load(R"({"objects": [
      {"name": "Floor", "layer": "Ground", "position": [0, -0.5],
       "components": [{"type": "BoxCollider2D", "size": [20, 1], "sharedMaterial": "materials/Ice"}]},
      {"name": "Body", "position": [0, 3],
       "components": [
         {"type": "Rigidbody2D", "bodyType": "Dynamic", "mass": 2.5, "linearDrag": 0.5, "gravityScale": 2,
          "constraints": ["FreezePositionX", "FreezeRotation"], "collisionDetection": "Continuous"},
         {"type": "CapsuleCollider2D", "size": [0.5, 1.5], "direction": "Vertical", "offset": [0, 0.1]}],
       "children": [{"name": "Leg", "position": [1, 0],
         "components": [{"type": "Rigidbody2D", "mass": 1},
                        {"type": "CircleCollider2D", "radius": 0.2, "isTrigger": true},
                        {"type": "HingeJoint2D", "connectedBody": "Body", "anchor": [-0.5, 0],
                         "useLimits": true, "limits": {"min": -30, "max": 45},
                         "useMotor": true, "motor": {"motorSpeed": 10, "maxMotorTorque": 5}}]}]},
      {"name": "Ramp", "components": [{"type": "PolygonCollider2D", "points": [[5, 0], [8, 0], [8, 2]]},
                                      {"type": "EdgeCollider2D", "points": [[10, 0], [12, 1], [14, 0]], "edgeRadius": 0.05}]}
    ]})");
    auto* rb = scene->Find("Body")->GetComponent<Rigidbody2D>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->Mass(), 2.5f);
    // The file lists the constraints by name, and loading joins them into one set of flags.
    EXPECT_EQ(rb->constraints, RigidbodyConstraints2D::FreezePositionX | RigidbodyConstraints2D::FreezeRotation);
    EXPECT_EQ(rb->collisionDetection, CollisionDetectionMode2D::Continuous);
    auto* floor = scene->Find("Floor")->GetComponent<Collider2D>();
    // The floor's own entry gives neither friction nor bounciness, so both values have to come
    // from its shared material.
    EXPECT_FLOAT_EQ(floor->Friction(), 0);
    EXPECT_FLOAT_EQ(floor->Bounciness(), 0.5f);
    auto* hinge = scene->Find("Body/Leg")->GetComponent<HingeJoint2D>();
    // The file names the object, and the joint must end up with the Rigidbody2D on it.
    EXPECT_EQ(hinge->connectedBody.Get(), rb);
    EXPECT_FLOAT_EQ(hinge->limits.max, 45);
    EXPECT_FLOAT_EQ(hinge->motor.maxMotorTorque, 5);
    Step(100);
    EXPECT_TRUE(hinge->IsActive());
    // The leg hangs to one side and its motor turns it, so without the frozen axes the body would
    // be pulled sideways and tilted. The leg's own collider is a trigger and gives no support.
    EXPECT_NEAR(rb->Position().x, 0, 0.01) << "x stays frozen";
    EXPECT_NEAR(rb->Rotation(), 0, 0.01);
    // Half the capsule's height is 0.75, and the offset lifts the shape by 0.1 above the body. The
    // body therefore rests at 0.65.
    EXPECT_NEAR(rb->Position().y, 0.75f - 0.1f, 0.05) << "the capsule (offset 0.1) stands on the floor";
    Collider2D* found[2];
    // At x = 7.5 the slope from (5, 0) to (8, 2) is about 1.67 high, so a point at y = 1 lies
    // inside the triangle.
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {7.5f, 1}, found, 2), 1) << "the ramp's polygon";
    // The chain is a thin line with its peak at (12, 1), so it is looked for with a small circle
    // and not a point.
    EXPECT_EQ(Physics2D::OverlapCircle(*scene, {12, 1}, 0.1f, found, 2), 1) << "the edge chain";
}

TEST_F(PhysicsSceneFileTest, BadPhysicsDataIsRefusedNamingTheField) {
    struct Case {
        const char* component;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"type": "Rigidbody2D", "bodyType": "Floating"})", "bodyType: unknown value \"Floating\""},
        {R"({"type": "Rigidbody2D", "constraints": ["FreezeZ"]})", "constraints: unknown constraint \"FreezeZ\""},
        {R"({"type": "HingeJoint2D", "limits": [1, 2]})", "limits: expected {\"min\", \"max\"}"},
        {R"({"type": "BoxCollider2D", "sharedMaterial": "materials/Bad"})", "\"friction\" must be >= 0"},
        {R"({"type": "BoxCollider2D", "sharedMaterial": "materials/None"})", "physics material file not found"},
    };
    for (const Case& c : cases) {
        std::string text = std::string(R"({"objects": [{"name": "A", "components": [)") + c.component + "]}]}";
        // Stays empty if nothing is thrown, and both searches below then fail, so bad data that
        // loads quietly fails the test.
        std::string error;
        try {
            SceneFile::Build(nlohmann::json::parse(text), "test.json", "Test");
        } catch (const LoadError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.component << " gave: " << error;
        // The message must also lead to the place: the file name given to Build, then the object's
        // name.
        EXPECT_NE(error.find("test.json: A:"), std::string::npos) << error;
    }
}

TEST_F(PhysicsSceneFileTest, ShapesWithNoAreaAreLeftOutWithAnError) {
    // Must exist before the sync, since that is when the error is logged.
    LogCapture log;
    Object& o = scene->CreateObject("Flat");
    o.AddComponent<BoxCollider2D>()->size = {1, 0};
    World().SyncTransforms();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "BoxCollider2D on Flat: its fields make no valid shape; it is left out of the simulation"));
    Collider2D* found[1];
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0, 0}, found, 1), 0);
    // The same component is mended in place, and the next step has to build its shape without it
    // being added again.
    o.GetComponent<BoxCollider2D>()->size = {1, 1};
    Step();
    EXPECT_EQ(Physics2D::OverlapPoint(*scene, {0, 0}, found, 1), 1) << "fixed fields are picked up";
}

}  // namespace
}  // namespace quibo::physics_test
