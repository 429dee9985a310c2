// The camera's follow rate, clamp, temporary-target protocol and shakes, in physics steps.
#include "game/presentation/CameraFollow.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/GameTypes.h"
#include "game/creature/PlayerInput.h"

namespace quibo {
namespace {

struct CameraFollowTest : ::testing::Test {
    Scene scene;
    CameraFollow* follow = nullptr;
    Object* creature = nullptr;
    Camera* camera = nullptr;
    PlayerInput* input = nullptr;
    void SetUp() override {
        RegisterGameTypes();
        Scene::SetActive(&scene);
        Screen::SetSize(1600, 900);  // aspect 16:9
        Pointer::Reset();
        input = scene.CreateObject("Input").AddComponent<PlayerInput>();
        input->isActive = true;
        creature = &scene.CreateObject("Quibo");
        Object& cam = scene.CreateObject("Main Camera");
        cam.GetTransform().SetPosition(Vec3{0, 0, -10});
        camera = cam.AddComponent<Camera>();
        camera->orthographicSize = 5;
        follow = cam.AddComponent<CameraFollow>();
        follow->target = Ref<Object>(creature);
        follow->useClamp = false;
        Step();
    }
    void TearDown() override {
        Pointer::Reset();
        Scene::SetActive(nullptr);
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Pointer::BeginFrame();
            scene.Frame(0.02f, 0.02f);
        }
    }
    Vec3 CameraAt() const { return camera->GetTransform().Position(); }
};

TEST_F(CameraFollowTest, HoldingThePointerSlowsTheFollowRateAndReleasingRestoresIt) {
    Pointer::Press(Pointer::Primary, {10, 10});
    Step(251);  // the press is latched after the first frame's step: 250 steps held, 5 s
    EXPECT_NEAR(follow->MoveLerp(), 5.0f, 1e-3);
    Step(500);
    EXPECT_FLOAT_EQ(follow->MoveLerp(), 0.5f) << "never below the slow rate";
    Pointer::Release(Pointer::Primary, {10, 10});
    Step(2);
    Step(600);
    EXPECT_FLOAT_EQ(follow->MoveLerp(), 10.0f) << "and back up to the fast rate, not beyond";
}

TEST_F(CameraFollowTest, ALargeRateLandsOnTheGoalWithoutOvershoot) {
    follow->moveFastLerp = 500;
    follow->moveSpeedSpeed = 1e6;  // the rate reaches the fast end within the step
    creature->GetTransform().SetPosition(Vec2{3, 2});
    Step();
    EXPECT_NEAR(CameraAt().x, 3, 1e-5);
    EXPECT_NEAR(CameraAt().y, 2, 1e-5);
    EXPECT_FLOAT_EQ(CameraAt().z, -10);
}

TEST_F(CameraFollowTest, ClampKeepsTheViewInsideTheRectangle) {
    follow->useClamp = true;
    follow->clampRect = {0, 0, 40, 20};
    follow->moveFastLerp = 500;
    follow->moveSpeedSpeed = 1e6;
    creature->GetTransform().SetPosition(Vec2{-100, 100});
    Step();
    // Half-height 5, half-width 5 × 16/9.
    EXPECT_NEAR(CameraAt().x, 5.0f * 16 / 9, 1e-4);
    EXPECT_NEAR(CameraAt().y, 15, 1e-4);
    // Narrower than the view: anything at or above the lower bound ends at the upper bound.
    follow->clampRect = {0, 0, 4, 4};
    creature->GetTransform().SetPosition(Vec2{100, 100});
    Step();
    EXPECT_NEAR(CameraAt().x, 4 - 5.0f * 16 / 9, 1e-4);
    EXPECT_NEAR(CameraAt().y, -1, 1e-4);
}

TEST_F(CameraFollowTest, TemporaryTargetProtocol) {
    Object& gate = scene.CreateObject("Gate");
    gate.GetTransform().SetPosition(Vec2{8, 0});
    Object& vine = scene.CreateObject("Vine");
    const int a = 11, b = 22;

    follow->SetTempTarget(&gate, a, false);
    follow->SetTempTarget(nullptr, b, false);  // someone else's release: ignored
    EXPECT_EQ(follow->tempTarget.Get(), &gate);
    follow->SetTempTarget(&vine, b, false);  // another caller takes over
    follow->SetTempTarget(nullptr, a, false);  // the first caller's late release is ignored
    EXPECT_EQ(follow->tempTarget.Get(), &vine);
    follow->SetTempTarget(nullptr, b, false);
    EXPECT_EQ(follow->tempTarget.Get(), nullptr);
    EXPECT_FLOAT_EQ(follow->MoveLerp(), 0.5f) << "returns to the creature slowly";
    EXPECT_EQ(follow->TempTargetSetter(), b) << "the setter is kept";

    // Immediately, with the clamp: at the clamped place at once.
    follow->useClamp = true;
    follow->clampRect = {0, -10, 12, 20};
    follow->SetTempTarget(&gate, a, true);
    EXPECT_NEAR(CameraAt().x, 5.0f * 16 / 9, 1e-4) << "x = 8 is below the lower bound";

    // A destroyed temporary target hands the camera back at the rate it had.
    float before = follow->MoveLerp();
    scene.Destroy(gate);
    Step(2);  // the step of this frame still sees the target; it is gone by the next
    EXPECT_EQ(follow->tempTarget.Get(), nullptr);
    EXPECT_NEAR(follow->MoveLerp(), std::min(before + 0.02f, 10.0f), 1e-5);
}

TEST_F(CameraFollowTest, ShakesDrawOffsetsEveryIntervalAndEndAtZero) {
    follow->ShakeCamera(0, 1);
    EXPECT_EQ(follow->ShakeOffset(), Vec3{}) << "a zero-length shake ends at once";
    follow->ShakeCameraShort(0.5f);
    Step(1);
    EXPECT_EQ(follow->ShakeOffset(), Vec3{}) << "the first offset waits one interval";
    Step(2);
    Vec3 offset = follow->ShakeOffset();
    EXPECT_GT(offset.XY().Length(), 0.0f);
    EXPECT_LE(offset.XY().Length(), 0.5f);
    // Overlapping: both write; the short one ends first and zeroes the offset while the long
    // one goes on drawing until its own end.
    follow->ShakeCameraLong(0.5f);
    std::vector<bool> shaken;
    for (int i = 0; i < 40; ++i) {
        Step();
        shaken.push_back(follow->ShakeOffset() != Vec3{});
    }
    // The short shake (10 steps) started 3 steps before the long one (30 steps).
    auto firstZeroAfterShortEnd = std::find(shaken.begin() + 7, shaken.end(), false);
    ASSERT_NE(firstZeroAfterShortEnd, shaken.end());
    EXPECT_NE(std::find(firstZeroAfterShortEnd, shaken.begin() + 29, true), shaken.begin() + 29) << "the long one writes again";
    EXPECT_EQ(std::find(shaken.begin() + 31, shaken.end(), true), shaken.end()) << "zero after the long one ends";
}

}  // namespace
}  // namespace quibo
