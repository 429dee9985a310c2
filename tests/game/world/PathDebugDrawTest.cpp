// The world's paths on the physics debug overlay, through the real frame: a burn path and a
// water surface are drawn where scene data puts them, only while the overlay is on; trigger
// volumes are labelled with their game ids.
#include <gtest/gtest.h>

#include "engine/assets/SceneFile.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/DebugOverlay.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "game/GameTypes.h"
#include "game/world/PathDebugDraw.h"

namespace quibo {
namespace {

// Renders a small scene into a hidden window and reads pixels back to see whether paths show on
// the debug overlay. SetUp opens the device, passes its size and the device itself to the global
// screen and render state, then builds and activates the scene. A test switches the overlay, calls
// Draw and probes the kept frame at world positions, while labels are checked as text without
// drawing. TearDown resets the global state, which would otherwise outlast the fixture's members.
constexpr int kView = 64;  // pixels; the camera's half-height of 4 units makes 8 pixels a unit

struct PathDebugDrawTest : ::testing::Test {
    // Declared before the scene, so it is destroyed after it.
    RenderDevice device;
    std::unique_ptr<Scene> scene;
    LogCapture quiet;

    void SetUp() override {
        RegisterGameTypes();
        Layers::EnsureLoaded();
        RenderDeviceSettings settings;
        settings.width = settings.height = kView;
        settings.hidden = true;
        settings.vsync = false;
        settings.highDpi = false;
        // ProbeWorld reads the finished frame back through LastFrame.
        settings.keepLastFrame = true;
        ASSERT_TRUE(device.Open(settings));
        Screen::SetSize(device.PixelWidth(), device.PixelHeight());
        RenderSystem::SetDevice(&device);
        // Both lines lie within the 4 units seen around the origin. The flag and the board, at x
        // 20 and 24, are out of view and cannot colour a probed pixel.
        const nlohmann::json data = nlohmann::json::parse(R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 4, "backgroundColor": "#000000"}]},
            {"name": "Vines", "components": [{"type": "VineGroup", "burnPath": [[-3, 2], [3, 2]]}]},
            {"name": "Pool", "components": [{"type": "SimpleWaterSurface", "startPoint": [-3, -2], "endPoint": [3, -2]}]},
            {"prefab": "prefabs/Flag.json", "name": "Flag3", "position": [20, 0, 0],
             "overrides": [{"path": ".", "type": "SaveFlag", "fields": {"id": 3}}]},
            {"prefab": "prefabs/HintBoard.json", "name": "HintGun", "position": [24, 0, 0],
             "overrides": [{"path": ".", "type": "HintBoard", "fields": {"page": 2}}]}
        ]})");
        scene = SceneFile::Build(data, "paths.json", "Paths");
        Scene::SetActive(scene.get());
        SceneFile::Activate(*scene);
    }
    void TearDown() override {
        DebugOverlay::SetEnabled(false);
        RenderSystem::SetDevice(nullptr);
        Scene::SetActive(nullptr);
    }
    Color32 ProbeWorld(Vec2 w) {
        const Vec2 s = Camera::Main()->View().WorldToScreen(w);
        // Screen y grows upward but image rows count from the top, so y is flipped: world (1, 2)
        // is screen (40, 48), read at row 63 - 48 = 15.
        return device.LastFrame().At(static_cast<int>(s.x), kView - 1 - static_cast<int>(s.y));
    }
    void Draw() {
        scene->Frame(0.02f, 0.02f);
        device.EndFrame();
    }
    // Mean of the pixel's channels weighted by the wanted colour: for c (1, 0.5, 0), a pixel (200,
    // 100, 0) gives 250 / 1.5, about 167, while pure blue gives 0. A black c would divide by zero.
    static float Toward(Color32 px, Color c) { return (px.r * c.r + px.g * c.g + px.b * c.b) / (c.r + c.g + c.b); }
    static bool Black(Color32 px) { return px.r == 0 && px.g == 0 && px.b == 0; }
};

TEST_F(PathDebugDrawTest, BurnPathsAndWaterSurfacesAreDrawnWhereTheyLieOnlyWhileTheOverlayIsOn) {
    // The empty point is midway, 2 units or 16 pixels from either line.
    const Vec2 burn{1, 2}, water{1, -2}, empty{1, 0};
    Draw();
    for (Vec2 p : {burn, water}) EXPECT_TRUE(Black(ProbeWorld(p))) << "off draws nothing, at " << p.x << ", " << p.y;

    DebugOverlay::SetEnabled(true);
    Draw();
    const Color32 b = ProbeWorld(burn), w = ProbeWorld(water);
    // The channels are cast to int because a stream prints 8-bit values as characters.
    EXPECT_GT(Toward(b, PathDebugDraw::kBurnPathColor), 100) << int(b.r) << " " << int(b.g) << " " << int(b.b);
    EXPECT_GT(b.r, b.b) << "the burn path is orange";
    EXPECT_GT(Toward(w, PathDebugDraw::kWaterColor), 100) << int(w.r) << " " << int(w.g) << " " << int(w.b);
    EXPECT_GT(w.b, w.r) << "the water surface is blue";
    EXPECT_TRUE(Black(ProbeWorld(empty))) << "nothing between them";
}

TEST_F(PathDebugDrawTest, TriggerVolumesAreLabelledWithTheirGameIds) {
    // The numbers come from the overrides in the scene data; Pool has no such id and is labelled
    // by its name alone.
    EXPECT_EQ(DebugOverlay::TriggerLabel(*scene->Find("Flag3")), "Flag3 id 3");
    EXPECT_EQ(DebugOverlay::TriggerLabel(*scene->Find("HintGun")), "HintGun page 2");
    EXPECT_EQ(DebugOverlay::TriggerLabel(*scene->Find("Pool")), "Pool");
}

}  // namespace
}  // namespace quibo
