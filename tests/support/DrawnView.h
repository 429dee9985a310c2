#pragma once
// Draws every scene frame into a hidden window the size of Screen, world then HUD, and
// presents it, as the game does (keeping each frame when asked, for pixel probes). The present hands the frame's queued draws to the GL driver,
// which allocates there on its own account (llvmpipe: its per-draw vertex buffers and bins):
// those are counted apart, so a frame's figure can be held to the game's own.
#include "engine/platform/Screen.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRenderer.h"
#include "tests/support/AllocationCounter.h"

namespace quibo::test {

struct DrawnView {
    RenderDevice device;
    ui::UiRenderer ui;
    AllocationsInside driver;
    bool open = false;
    explicit DrawnView(bool keepLastFrame = false) {
        RenderDeviceSettings settings;
        settings.width = Screen::Width();
        settings.height = Screen::Height();
        settings.hidden = true;
        settings.vsync = false;
        settings.highDpi = false;
        settings.keepLastFrame = keepLastFrame;
        open = device.Open(settings);
        RenderSystem::SetDevice(&device);
        RenderSystem::SetOverlay([this](Scene& scene, RenderDevice& d) {
            ui.Draw(d, scene);
            driver.Inside([&] { d.EndFrame(); });
        });
    }
    ~DrawnView() {
        RenderSystem::SetOverlay(nullptr);
        RenderSystem::SetDevice(nullptr);
    }
    DrawnView(const DrawnView&) = delete;
    DrawnView& operator=(const DrawnView&) = delete;
};

}  // namespace quibo::test
