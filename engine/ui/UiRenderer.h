#pragma once
// Draws a scene's UI with the render backend: the draw list's quads go through a SpriteBatch
// in a screen-space camera, on top of whatever was drawn before (the overlay pass: after the
// world, before presenting). Every quad has the same sort key, so the batch keeps the list's
// back-to-front order and only merges neighbours that share a texture. Device textures are
// the render Textures' own; the batch keeps its buffers, so a steady frame allocates nothing.
#include <memory>

#include "engine/render/Material.h"
#include "engine/ui/UiDrawList.h"

namespace quibo {
class RenderDevice;
class Scene;
class SpriteBatch;
}  // namespace quibo

namespace quibo::ui {

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Builds the scene's draw list and draws it. Layout uses Screen's size; when the
    /// device's drawable differs (a high-DPI window), the quads are scaled to fit it.
    void Draw(RenderDevice& device, const Scene& scene);
    /// Draws a list built elsewhere.
    void DrawList(RenderDevice& device, const UiDrawList& list);

    const UiDrawList& LastList() const { return _list; }

private:
    UiDrawList _list;
    std::unique_ptr<SpriteBatch> _batch;
    RenderDevice* _batchDevice = nullptr;
    // What a quad asking for the inverted one-channel alpha is drawn with.
    Material _invertedMask{MaterialLook::Mask};
};

}  // namespace quibo::ui
