#pragma once
// Draws a scene: the main camera's view of every enabled renderer, the physics debug overlay
// when it is on, then overlays (HUD).
// Drawing happens only when a device is attached (a window, or a headless run that wants a
// screenshot), so plain headless runs cost nothing here.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/SceneSystem.h"
#include "engine/render/SpriteBatch.h"

namespace quibo {

class Scene;
class Renderer2D;
class RenderDevice;

class RenderSystem : public SceneSystem {
public:
    explicit RenderSystem(Scene& scene) : _scene(scene) {}

    void Add(Renderer2D& r);
    void Remove(Renderer2D& r);
    int RendererCount() const { return static_cast<int>(_renderers.size()); }

    void Draw() override;
    int Order() const override { return 100; }

    /// The device every scene draws to (owned by the app shell); null draws nothing.
    static void SetDevice(RenderDevice* device);
    static RenderDevice* Device();
    /// Off: scenes draw nothing (a frame nobody will see). The device queues what is drawn until
    /// the next present, so frames drawn and never presented would pile up.
    static void SetDrawing(bool on);
    /// Drawn after the world each frame (the HUD's canvas, the fade). Its owner keeps what it
    /// draws with; `release` runs whenever the device goes (replaced or detached), so that the
    /// owner drops what it made on it before the device closes.
    using Overlay = std::function<void(Scene&, RenderDevice&)>;
    static void SetOverlay(Overlay overlay, std::function<void()> release = {});

private:
    Scene& _scene;
    std::vector<Renderer2D*> _renderers;
};

}  // namespace quibo
