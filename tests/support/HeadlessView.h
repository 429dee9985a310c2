#pragma once
// Draws the active scene the way the game does (the world through the main camera, then the
// HUD on top) into a hidden window the size of Screen, keeping each frame for pixel probes.
// While one exists, every scene frame is drawn.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRenderer.h"
#include "tests/support/AllocationCounter.h"

namespace quibo::testing {

class HeadlessView {
public:
    HeadlessView() {
        RenderDeviceSettings settings;
        settings.width = Screen::Width();
        settings.height = Screen::Height();
        settings.hidden = true;
        settings.vsync = false;
        settings.highDpi = false;
        settings.keepLastFrame = true;
        _open = _device.Open(settings);
        EXPECT_TRUE(_open) << "headless drawing target";
        RenderSystem::SetDevice(&_device);
        RenderSystem::SetOverlay([this](Scene& scene, RenderDevice& device) {
            _ui.Draw(device, scene);
            _present.Inside([&] { device.EndFrame(); });  // keeps the frame for the probes
        });
    }
    ~HeadlessView() {
        RenderSystem::SetOverlay(nullptr);
        RenderSystem::SetDevice(nullptr);
    }
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

    bool IsOpen() const { return _open; }
    /// Pixel of the last frame at a screen point (pixels, origin bottom-left, as the pointer).
    Color32 At(Vec2 screen) const {
        const int x = std::clamp(static_cast<int>(screen.x), 0, _device.PixelWidth() - 1);
        const int y = std::clamp(static_cast<int>(screen.y), 0, _device.PixelHeight() - 1);
        return _device.LastFrame().At(x, _device.PixelHeight() - 1 - y);
    }
    Color32 AtWorld(Vec2 world) const { return At(Camera::Main()->View().WorldToScreen(world)); }
    int Width() const { return _device.PixelWidth(); }
    int Height() const { return _device.PixelHeight(); }
    /// Heap allocations made inside the presents so far: the GL driver's, where SDL hands it
    /// the frame's draws (and the kept frame's first copy), not the game's.
    long PresentAllocations() const { return _present.Count(); }
    /// Those of them through operator new.
    long PresentNewAllocations() const { return _present.NewCount(); }
    /// Writes the last frame (to look at a failure).
    void Save(const std::string& path) const { _device.SaveScreenshotPNG(path); }

private:
    RenderDevice _device;
    ui::UiRenderer _ui;
    test::AllocationsInside _present;
    bool _open = false;
};

inline std::string Str(Color32 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}
/// Reads as a grey: no channel stands out.
inline bool Greyish(Color32 c) { return std::abs(c.r - c.g) < 28 && std::abs(c.g - c.b) < 28 && std::abs(c.r - c.b) < 34; }
/// The creature's warm fur: red well above blue.
inline bool Furry(Color32 c) { return c.r > 170 && c.r - c.b > 70 && c.g > c.b; }

}  // namespace quibo::testing
