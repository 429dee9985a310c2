#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/ui/UiTexture.h"

namespace quibo::ui {

namespace {
// Textures not drawn for this many frames give their device copy back.
constexpr std::uint64_t kEvictAfterFrames = 600;

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

UiRenderer::~UiRenderer() { Release(); }

void UiRenderer::Release() {
    for (auto& [key, e] : _entries)
        if (e.texture) SDL_DestroyTexture(e.texture);
    _entries.clear();
    _renderer = nullptr;
}

SDL_Texture* UiRenderer::Resolve(SDL_Renderer* renderer, const UiTexture& texture, bool invertAlpha) {
    const bool oneChannel = texture.Format() == UiTextureFormat::R8;
    if (!oneChannel) invertAlpha = false;
    std::uint64_t key = texture.Id() * 2 + (invertAlpha ? 1 : 0);
    Entry& e = _entries[key];
    e.lastUsed = _frame;
    if (e.texture && e.version == texture.Version()) return e.texture;

    const int w = texture.Width(), h = texture.Height();
    if (!e.texture || e.width != w || e.height != h) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        e.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!e.texture) {
            Log::Error(std::string("Cannot create a UI texture: ") + SDL_GetError());
            _entries.erase(key);
            return nullptr;
        }
        e.width = w;
        e.height = h;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_SetTextureScaleMode(e.texture, texture.Filter() == UiFilter::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    std::span<const std::uint8_t> pixels = texture.Pixels();
    if (oneChannel) {
        // White texels with the byte as alpha; rows flipped, since one-channel data is kept bottom row first.
        _staging.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = pixels.data() + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w);
            std::uint8_t* dst = _staging.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
            for (int x = 0; x < w; ++x) {
                dst[x * 4 + 0] = dst[x * 4 + 1] = dst[x * 4 + 2] = 255;
                dst[x * 4 + 3] = invertAlpha ? static_cast<std::uint8_t>(255 - src[x]) : src[x];
            }
        }
        SDL_UpdateTexture(e.texture, nullptr, _staging.data(), w * 4);
    } else {
        SDL_UpdateTexture(e.texture, nullptr, pixels.data(), w * 4);
    }
    e.version = texture.Version();
    ++_uploads;
    return e.texture;
}

void UiRenderer::Flush(SDL_Renderer* renderer, SDL_Texture* texture) {
    if (_indices.empty()) return;
    if (SDL_RenderGeometry(renderer, texture, _vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                           static_cast<int>(_indices.size())) != 0) {
        static bool logged = false;
        if (!logged) Log::Error(std::string("UI drawing failed: ") + SDL_GetError());
        logged = true;
    }
    _vertices.clear();
    _indices.clear();
}

void UiRenderer::Prune() {
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (_frame - it->second.lastUsed > kEvictAfterFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

void UiRenderer::Draw(SDL_Renderer* renderer, const Scene& scene) {
    _list.Build(scene);
    DrawList(renderer, _list);
}

void UiRenderer::DrawList(SDL_Renderer* renderer, const UiDrawList& list) {
    if (!renderer) return;
    if (renderer != _renderer) {
        // Device textures belong to one renderer.
        Release();
        _renderer = renderer;
    }
    ++_frame;
    // The UI covers the whole output whatever viewport or clip the world pass left behind;
    // both are put back afterwards. With a logical size set, SDL scales for us.
    SDL_Rect savedViewport, savedClip;
    SDL_RenderGetViewport(renderer, &savedViewport);
    const bool clipped = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer, &savedClip);
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_RenderSetClipRect(renderer, nullptr);
    int outW = 0, outH = 0;
    SDL_RenderGetLogicalSize(renderer, &outW, &outH);
    if (outW <= 0 || outH <= 0) {
        float scaleX = 1, scaleY = 1;
        SDL_RenderGetScale(renderer, &scaleX, &scaleY);
        if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0) outW = outH = 0;
        outW = static_cast<int>(static_cast<float>(outW) / (scaleX > 0 ? scaleX : 1));
        outH = static_cast<int>(static_cast<float>(outH) / (scaleY > 0 ? scaleY : 1));
    }
    if (outW <= 0 || outH <= 0) {
        SDL_RenderSetViewport(renderer, &savedViewport);
        return;
    }
    const float sx = Screen::Width() > 0 ? static_cast<float>(outW) / static_cast<float>(Screen::Width()) : 1.0f;
    const float sy = Screen::Height() > 0 ? static_cast<float>(outH) / static_cast<float>(Screen::Height()) : 1.0f;
    const float height = static_cast<float>(outH);

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_Texture* batchTexture = nullptr;
    for (const UiQuad& q : list.Quads()) {
        SDL_Texture* texture = q.texture ? Resolve(renderer, *q.texture, q.invertAlpha) : nullptr;
        if (q.texture && !texture) continue;
        if (texture != batchTexture) {
            Flush(renderer, batchTexture);
            batchTexture = texture;
        }
        SDL_Color c{ToByte(q.color.r), ToByte(q.color.g), ToByte(q.color.b), ToByte(q.color.a)};
        // Screen space has y up; SDL has y down.
        float left = q.rect.min.x * sx, right = q.rect.max.x * sx;
        float top = height - q.rect.max.y * sy, bottom = height - q.rect.min.y * sy;
        int base = static_cast<int>(_vertices.size());
        _vertices.push_back({{left, top}, c, {q.uvTopLeft.x, q.uvTopLeft.y}});
        _vertices.push_back({{right, top}, c, {q.uvBottomRight.x, q.uvTopLeft.y}});
        _vertices.push_back({{right, bottom}, c, {q.uvBottomRight.x, q.uvBottomRight.y}});
        _vertices.push_back({{left, bottom}, c, {q.uvTopLeft.x, q.uvBottomRight.y}});
        for (int i : {0, 1, 2, 0, 2, 3}) _indices.push_back(base + i);
    }
    Flush(renderer, batchTexture);
    SDL_RenderSetViewport(renderer, &savedViewport);
    SDL_RenderSetClipRect(renderer, clipped ? &savedClip : nullptr);
    if (_frame % 120 == 0) Prune();
}

}  // namespace quibo::ui
