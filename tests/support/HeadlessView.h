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
#include "tests/support/DrawnView.h"

namespace quibo::testing {

class HeadlessView {
public:
    HeadlessView() : _view(/*keepLastFrame=*/true) { EXPECT_TRUE(_view.open) << "headless drawing target"; }

    bool IsOpen() const { return _view.open; }
    /// Pixel of the last frame at a screen point (pixels, origin bottom-left, as the pointer).
    Color32 At(Vec2 screen) const {
        const int x = std::clamp(static_cast<int>(screen.x), 0, Device().PixelWidth() - 1);
        const int y = std::clamp(static_cast<int>(screen.y), 0, Device().PixelHeight() - 1);
        return Device().LastFrame().At(x, Device().PixelHeight() - 1 - y);
    }
    Color32 AtWorld(Vec2 world) const { return At(Camera::Main()->View().WorldToScreen(world)); }
    int Width() const { return Device().PixelWidth(); }
    int Height() const { return Device().PixelHeight(); }
    /// Heap allocations made inside the presents so far: the GL driver's, where SDL hands it
    /// the frame's draws (and the kept frame's first copy), not the game's.
    long PresentAllocations() const { return _view.driver.Count(); }
    /// Those of them through operator new.
    long PresentNewAllocations() const { return _view.driver.NewCount(); }
    /// Writes the last frame (to look at a failure).
    void Save(const std::string& path) const { Device().SaveScreenshotPNG(path); }

private:
    const RenderDevice& Device() const { return _view.device; }
    test::DrawnView _view;
};

inline std::string Str(Color32 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}
/// Reads as a grey: no channel stands out.
inline bool Greyish(Color32 c) { return std::abs(c.r - c.g) < 28 && std::abs(c.g - c.b) < 28 && std::abs(c.r - c.b) < 34; }
/// The creature's warm fur: red well above blue.
inline bool Furry(Color32 c) { return c.r > 170 && c.r - c.b > 70 && c.g > c.b; }

}  // namespace quibo::testing
