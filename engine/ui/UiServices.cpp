/*
 * Hands the render system two callbacks that share one file-level renderer; after the second
 * empties it, the next draw builds a new one.
 */
#include "engine/ui/UiServices.h"

#include <memory>

#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRenderer.h"

namespace quibo {

namespace {
std::unique_ptr<ui::UiRenderer> g_renderer;
}  // namespace

void InstallUiServices() {
    RenderSystem::SetOverlay(
        [](Scene& scene, RenderDevice& device) {
            if (!g_renderer) g_renderer = std::make_unique<ui::UiRenderer>();
            g_renderer->Draw(device, scene);
        },
        [] { g_renderer.reset(); });
}

}  // namespace quibo
