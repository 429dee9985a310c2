// The level's light warms with the camera's x: the background layers' colours and the haze.
#include "game/presentation/WarmLight.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/SceneFile.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ParallaxLayer.h"
#include "game/GameTypes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HeadlessView.h"

namespace quibo {
namespace {

struct WarmLightTest : ::testing::Test {
    Scene scene;
    Camera* camera = nullptr;
    WarmLight* light = nullptr;
    ParallaxLayer* sky = nullptr;
    void SetUp() override {
        RegisterGameTypes();
        Scene::SetActive(&scene);
        Screen::SetSize(1600, 900);
        Object& cam = scene.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition(Vec3{-50, 0, -10});
        camera = cam.AddComponent<Camera>();
        Object& o = SceneFile::BuildObject(scene, nlohmann::json::parse(R"({"name": "Backdrop", "components": [
            {"type": "WarmLight", "fromX": 10, "toX": 30, "warmTint": "#ff8040", "hazeColor": "#ffd86a40", "sortingLayer": "Effects"}],
            "children": [{"name": "Sky", "components": [
              {"type": "ParallaxLayer", "color": "#ffffff", "fillAbove": "#808080", "parallax": [1, 1]}]}]})"),
                                           "backdrop.json", nullptr);
        light = o.GetComponent<WarmLight>();
        sky = o.GetComponentInChildren<ParallaxLayer>();
        ASSERT_NE(light, nullptr);
        ASSERT_NE(sky, nullptr);
    }
    void TearDown() override { Scene::SetActive(nullptr); }
    void CameraTo(float x) {
        camera->GetTransform().SetPosition(Vec3{x, 0, -10});
        scene.Frame(0.02f, 0.02f);
    }
};

TEST_F(WarmLightTest, LayersWarmWithTheCameraBetweenTheTwoXsAndKeepTheirLoadedColoursBefore) {
    struct Case {
        float cameraX;
        float warmth;
        float skyGreen;  // white × tint's green (0.5) at full warmth
        float fillBlue;  // 0.5 × tint's blue (0.25) at full warmth
    } cases[] = {
        {-50, 0, 1, 0.502f},          // before the start: as loaded
        {10, 0, 1, 0.502f},           // at the start
        {20, 0.5f, 0.75f, 0.314f},    // halfway
        {30, 1, 0.502f, 0.125f},      // at the end
        {400, 1, 0.502f, 0.125f},     // past it: clamped, never beyond the tint
        {15, 0.25f, 0.875f, 0.408f},  // and back: from the loaded colours, not compounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("camera at " + std::to_string(c.cameraX));
        CameraTo(c.cameraX);
        EXPECT_NEAR(light->Warmth(), c.warmth, 1e-4f);
        EXPECT_NEAR(sky->color.r, 1.0f, 1e-3f) << "the tint's red is 1";
        EXPECT_NEAR(sky->color.g, c.skyGreen, 2e-3f);
        EXPECT_NEAR(sky->fillAbove.b, c.fillBlue, 2e-3f);
        EXPECT_NEAR(sky->fillBelow.a, 0.0f, 1e-6f) << "a clear fill stays clear";
    }
}

TEST_F(WarmLightTest, AnEmptyRangeIsAStepAndNoCameraChangesNothing) {
    light->fromX = light->toX = 5;
    CameraTo(4.9f);
    EXPECT_EQ(light->Warmth(), 0.0f);
    CameraTo(5);
    EXPECT_EQ(light->Warmth(), 1.0f);
    const Color before = sky->color;
    scene.Destroy(camera->GetObject());
    scene.Frame(0.02f, 0.02f);
    scene.Frame(0.02f, 0.02f);
    EXPECT_EQ(sky->color, before);
}

TEST_F(WarmLightTest, TheHazeFirstDrawnWhenTheCameraComesIntoTheWarmthAllocatesNothing) {
    // The warmth starts far into the level, long after its first second: the haze's first
    // frame is a frame of play like any other.
    testing::HeadlessView view;
    ASSERT_TRUE(view.IsOpen());
    const Vec2 middle{view.Width() * 0.5f, view.Height() * 0.5f};
    CameraTo(-50);
    CameraTo(-50);
    const Color32 cold = view.At(middle);
    const long heap = test::HeapAllocationCount(), present = view.PresentAllocations();
    CameraTo(20);
    CameraTo(21);
    EXPECT_EQ(test::HeapAllocationCount() - heap - (view.PresentAllocations() - present), 0);
    EXPECT_NE(testing::Str(view.At(middle)), testing::Str(cold)) << "the haze is drawn";
}

}  // namespace
}  // namespace quibo
