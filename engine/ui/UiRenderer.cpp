#include "engine/ui/UiRenderer.h"

#include <SDL.h>

#include "engine/platform/Screen.h"
#include "engine/render/Camera2D.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteBatch.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiSystem.h"

namespace quibo::ui {

UiRenderer::UiRenderer() { _invertedMask.SetFloat(Material::InvertID(), 1.0f); }

UiRenderer::~UiRenderer() = default;

void UiRenderer::Draw(RenderDevice& device, const Scene& scene) {
    // The first drawn frame of a scene readies what its hidden panels show: only a scene that
    // is drawn pays for it.
    if (UiSystem* ui = scene.FindSystem<UiSystem>(); ui && device.IsOpen()) ui->PrepareForShowing(&device);
    _list.Build(scene);
    DrawList(device, _list);
}

void UiRenderer::DrawList(RenderDevice& device, const UiDrawList& list) {
    if (!device.IsOpen()) return;
    const int outW = device.PixelWidth(), outH = device.PixelHeight();
    if (outW <= 0 || outH <= 0) return;
    if (!_batch || _batchDevice != &device) {
        _batch = std::make_unique<SpriteBatch>(device);
        _batchDevice = &device;
    }
    // The UI covers the whole output whatever viewport or clip the world pass left behind;
    // both are put back afterwards.
    SDL_Renderer* renderer = device.Renderer();
    SDL_Rect savedViewport, savedClip;
    SDL_RenderGetViewport(renderer, &savedViewport);
    const bool clipped = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer, &savedClip);
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_RenderSetClipRect(renderer, nullptr);

    const float sx = Screen::Width() > 0 ? static_cast<float>(outW) / static_cast<float>(Screen::Width()) : 1.0f;
    const float sy = Screen::Height() > 0 ? static_cast<float>(outH) / static_cast<float>(Screen::Height()) : 1.0f;
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    // Screen space: world units are drawable pixels, origin bottom-left, as UI rects are.
    _batch->Begin(Camera2D::ScreenSpace(outW, outH));
    for (const UiQuad& q : list.Quads()) {
        const float left = q.rect.min.x * sx, right = q.rect.max.x * sx;
        const float bottom = q.rect.min.y * sy, top = q.rect.max.y * sy;
        // Bottom-left, bottom-right, top-right, top-left: the corner order the batch reads a
        // textured quad in on the software renderer.
        const MeshVertex corners[4] = {{{left, bottom}, {q.uvTopLeft.x, q.uvBottomRight.y}, q.color},
                                       {{right, bottom}, {q.uvBottomRight.x, q.uvBottomRight.y}, q.color},
                                       {{right, top}, {q.uvBottomRight.x, q.uvTopLeft.y}, q.color},
                                       {{left, top}, {q.uvTopLeft.x, q.uvTopLeft.y}, q.color}};
        _batch->DrawMesh(q.texture, corners, kQuad, SortKey{}, q.invertAlpha ? &_invertedMask : nullptr);
    }
    _batch->End();
    SDL_RenderSetViewport(renderer, &savedViewport);
    SDL_RenderSetClipRect(renderer, clipped ? &savedClip : nullptr);
}

}  // namespace quibo::ui
