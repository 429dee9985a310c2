// The physics debug overlay through the real frame: the render system draws it over the world
// where the colliders are (solids filled, triggers faint, in their layer's colour), and draws
// nothing of it while it is off.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/EngineTypes.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/DebugOverlay.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace quibo {
namespace {

struct DebugOverlayTest : ::testing::Test {
    RenderDevice device;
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
        Object& cam = scene.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition(Vec3{0, 0, -10});
        auto* camera = cam.AddComponent<Camera>();
        camera->orthographicSize = 4;  // 8 pixels per unit, origin at the centre
        camera->backgroundColor = Color::Black();

        Object& wall = scene.CreateObject("Wall");  // a solid on the default layer
        wall.GetTransform().SetPosition(Vec2{-2, 0});
        wall.AddComponent<BoxCollider2D>()->size = {2, 2};
        Object& zone = scene.CreateObject("Zone");  // a trigger on another layer
        zone.SetLayer(4);
        zone.GetTransform().SetPosition(Vec2{2, 0});
        auto* circle = zone.AddComponent<CircleCollider2D>();
        circle->radius = 1;
        circle->isTrigger = true;
        scene.System<PhysicsWorld2D>().FlushPending();
    }
    void TearDown() override {
        DebugOverlay::SetEnabled(false);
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
    // How far a pixel leans to a colour: its dot with the colour's direction, on a black ground.
    static float Toward(Color32 px, Color c) { return (px.r * c.r + px.g * c.g + px.b * c.b) / (c.r + c.g + c.b); }
};

TEST_F(DebugOverlayTest, DrawsCollidersInTheirLayerColourOnlyWhileOn) {
    const Vec2 solid{-2, 0.3f}, trigger{2, 0.3f}, empty{0, -2.5f};
    Draw();
    for (Vec2 p : {solid, trigger, empty}) {
        const Color32 px = ProbeWorld(p);
        EXPECT_TRUE(px.r == 0 && px.g == 0 && px.b == 0) << "off draws nothing, at " << p.x << ", " << p.y;
    }

    DebugOverlay::SetEnabled(true);
    Draw();
    device.SaveScreenshotPNG(std::string(QUIBO_BUILD_DIR) + "/debug_overlay_on.png");
    const Color32 wall = ProbeWorld(solid), zone = ProbeWorld(trigger), none = ProbeWorld(empty);
    const Color wallColor = DebugOverlay::LayerColor(0), zoneColor = DebugOverlay::LayerColor(4);
    EXPECT_GT(Toward(wall, wallColor), 40) << "the solid is filled in its layer's colour";
    EXPECT_GT(Toward(zone, zoneColor), 10) << "the trigger shows";
    EXPECT_LT(zone.r + zone.g + zone.b, wall.r + wall.g + wall.b) << "a trigger is fainter than a solid";
    EXPECT_TRUE(wall.g > wall.b && zone.b > zone.g) << "the two layers read apart: " << int(wall.g) << " " << int(zone.b);
    EXPECT_TRUE(none.r == 0 && none.g == 0 && none.b == 0) << "nothing where there is no collider";

    DebugOverlay::Toggle();
    Draw();
    const Color32 after = ProbeWorld(solid);
    EXPECT_TRUE(after.r == 0 && after.g == 0 && after.b == 0) << "toggled off again";
}

}  // namespace
}  // namespace quibo
