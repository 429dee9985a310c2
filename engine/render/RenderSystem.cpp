/*
 * Draws the active scene's registered renderers through one sprite batch on one attached device.
 * Device, batch, drawing switch and overlay are shared by all scenes, while each RenderSystem
 * keeps its own renderer list. The batch is built at the first draw after a device is attached,
 * and BeginFrame comes before any drawing.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/physics/DebugOverlay.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer2D.h"

namespace quibo {

namespace {
RenderDevice* g_device = nullptr;
std::unique_ptr<SpriteBatch> g_batch;
RenderDevice* g_batchDevice = nullptr;
bool g_drawing = true;
RenderSystem::Overlay g_overlay;
std::function<void()> g_overlayRelease;
}  // namespace

void RenderSystem::SetDevice(RenderDevice* device) {
    // Release runs while g_device still holds the old pointer, so the owner can drop its resources
    // before the switch. Setting the same device again skips it.
    if (g_device != device && g_overlayRelease) g_overlayRelease();
    g_device = device;
    // The batch was built on a particular device, so it must not outlive a switch to another.
    if (g_batchDevice != device) {
        g_batch.reset();
        g_batchDevice = nullptr;
    }
}
RenderDevice* RenderSystem::Device() { return g_device; }

void RenderSystem::SetDrawing(bool on) { g_drawing = on; }
void RenderSystem::SetOverlay(Overlay overlay, std::function<void()> release) {
    if (g_overlayRelease) g_overlayRelease();
    g_overlay = std::move(overlay);
    g_overlayRelease = std::move(release);
}

void RenderSystem::Add(Renderer2D& r) {
    if (std::find(_renderers.begin(), _renderers.end(), &r) == _renderers.end()) _renderers.push_back(&r);
}

void RenderSystem::Remove(Renderer2D& r) { _renderers.erase(std::remove(_renderers.begin(), _renderers.end(), &r), _renderers.end()); }

void RenderSystem::Draw() {
    // A system whose scene is not the active one leaves the device untouched.
    if (!g_drawing || !g_device || !g_device->IsOpen() || Scene::Active() != &_scene) return;
    if (!g_batch) {
        g_batch = std::make_unique<SpriteBatch>(*g_device);
        g_batchDevice = g_device;
    }
    Camera* camera = Camera::Main();
    Camera2D view;
    if (camera) view = camera->View();
    view.SetViewport(g_device->PixelWidth(), g_device->PixelHeight());
    g_device->BeginFrame(view.backgroundColor);
    g_batch->Begin(view);
    // Index loop: a renderer may not add or remove others while drawing, but be safe.
    for (size_t i = 0; i < _renderers.size(); ++i) _renderers[i]->Draw(*g_batch);
    g_batch->End();
    if (DebugOverlay::Enabled()) DebugOverlay::Draw(_scene, *g_batch, view);
    if (g_overlay) g_overlay(_scene, *g_device);
}

}  // namespace quibo
