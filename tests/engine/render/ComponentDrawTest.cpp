// The drawing components through the scene: the render system draws the main camera's view of
// every enabled renderer in sorting order; lines honour their material's "_Clip".
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/assets/Asset.h"
#include "engine/assets/EngineAssets.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace quibo {
namespace {

struct ComponentDrawTest : ::testing::Test {
    RenderDevice device;
    std::unique_ptr<Texture> red, blue;
    Scene scene;
    static void SetUpTestSuite() { RegisterEngineTypes(); }
    void SetUp() override {
        RenderDeviceSettings settings;
        settings.width = settings.height = test::ViewSize;
        settings.hidden = true;
        settings.vsync = false;
        settings.highDpi = false;
        settings.keepLastFrame = true;
        ASSERT_TRUE(device.Open(settings));
        Screen::SetSize(device.PixelWidth(), device.PixelHeight());
        RenderSystem::SetDevice(&device);
        Scene::SetActive(&scene);
        red = test::RenderFixture::Solid({255, 0, 0, 255});
        blue = test::RenderFixture::Solid({0, 0, 255, 255});
        AssetRegistry::Add("test_red", std::make_shared<Sprite>(test::RenderFixture::WholeSprite(*red)));
        AssetRegistry::Add("test_blue", std::make_shared<Sprite>(test::RenderFixture::WholeSprite(*blue)));
        Object& cam = scene.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition(Vec3{0, 0, -10});
        auto* camera = cam.AddComponent<Camera>();
        camera->orthographicSize = 4;  // 8 pixels per unit, origin at the centre
        camera->backgroundColor = Color::Black();
    }
    void TearDown() override {
        RenderSystem::SetDevice(nullptr);
        Scene::SetActive(nullptr);
    }
    Color32 ProbeWorld(Vec2 w) {
        Vec2 s = Camera::Main()->View().WorldToScreen(w);
        return device.LastFrame().At(static_cast<int>(s.x), test::ViewSize - 1 - static_cast<int>(s.y));
    }
    void Draw() {
        scene.Frame(0.02f, 0.02f);
        device.EndFrame();
    }
    SpriteRenderer* AddSprite(const char* name, Vec2 at, const char* sprite, int order) {
        Object& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto* r = o.AddComponent<SpriteRenderer>();
        r->sprite = AssetRegistry::Load<Sprite>(sprite);
        r->sortingOrder = order;
        return r;
    }
};

TEST_F(ComponentDrawTest, SpritesLandWhereTheCameraSeesThemAndSortByOrder) {
    AddSprite("Red", {1, 1}, "test_red", 2);
    AddSprite("Blue", {1.5f, 1}, "test_blue", 1);  // overlaps the red one's right half, behind it
    Draw();
    EXPECT_EQ(ProbeWorld({0.8f, 1.0f}).r, 255);
    EXPECT_EQ(ProbeWorld({1.3f, 1.0f}).r, 255) << "the higher order draws on top";
    EXPECT_EQ(ProbeWorld({1.8f, 1.0f}).b, 255);
    EXPECT_EQ(ProbeWorld({-1.5f, -1.5f}).r, 0) << "nothing elsewhere";

    // Moving the camera moves the picture; a disabled renderer draws nothing.
    Camera::Main()->GetTransform().SetPosition(Vec3{1, 1, -10});
    scene.Find("Blue")->GetComponent<SpriteRenderer>()->SetEnabled(false);
    Draw();
    EXPECT_EQ(ProbeWorld({1.8f, 1.0f}).b, 0);
    EXPECT_EQ(ProbeWorld({1.0f, 1.0f}).r, 255);
}

TEST_F(ComponentDrawTest, LineClipHidesTheLineFromItsFirstPoint) {
    Object& o = scene.CreateObject("Line");
    auto* line = o.AddComponent<LineRenderer>();
    line->positions = {Vec3{-3, 0, 0}, Vec3{3, 0, 0}};
    line->startWidth = line->endWidth = 0.5f;
    line->GetMaterial().SetLook(MaterialLook::Line);
    line->GetMaterial().SetFloat("_Clip", 0.5f);
    Draw();
    EXPECT_LT(ProbeWorld({-2, 0}).r, 50) << "the first half is hidden";
    EXPECT_GT(ProbeWorld({2, 0}).r, 200) << "the second half shows";
    line->GetMaterial().SetFloat("_Clip", 0.0f);
    Draw();
    EXPECT_GT(ProbeWorld({-2, 0}).r, 200);
}

TEST_F(ComponentDrawTest, ScenesLoadRenderersAndMaterialsFromData) {
    Object& o = SceneFile::BuildObject(scene, nlohmann::json::parse(R"({"name": "Fx", "components": [
        {"type": "ParticleSystem", "burstCount": 12, "startSpeed": [1, 2], "gravity": 9.8, "sortingLayer": "Effects"},
        {"type": "LineRenderer", "positions": [[0, 0], [1, 1]], "widthCurve": [[0, 0.2], [1, 0.05]]}]})"),
                                        "fx.json", nullptr);
    auto* ps = o.GetComponent<ParticleSystem>();
    EXPECT_EQ(ps->ParticleCount(), 12) << "plays on awake";
    for (int i = 0; i < 100; ++i) scene.Frame(0.02f, 0.02f);
    EXPECT_EQ(ps->ParticleCount(), 0) << "short-lived particles are gone after 2 s";
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_FLOAT_EQ(o.GetComponent<LineRenderer>()->widthCurve.Evaluate(0), 0.2f);
}

}  // namespace
}  // namespace quibo
