#pragma once
// Draws a scene's UI on a plain SDL renderer with SDL_RenderGeometry, on top of whatever was
// drawn before (call it after the world, before presenting). Keeps the device textures of the
// UI's textures and the vertex buffers between frames, so a steady frame allocates nothing.
// One UiRenderer per SDL_Renderer; destroy it before the SDL_Renderer.
//
// Joining the main renderer: after the world is drawn each frame,
//     uiRenderer.Draw(device.Renderer(), scene);
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/ui/UiDrawList.h"

namespace quibo {
class Scene;
}

namespace quibo::ui {

class UiTexture;

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Builds the scene's draw list and draws it. Layout uses Screen's size; when the
    /// renderer's output differs (a high-DPI window), the quads are scaled to fit it.
    void Draw(SDL_Renderer* renderer, const Scene& scene);
    /// Draws a list built elsewhere.
    void DrawList(SDL_Renderer* renderer, const UiDrawList& list);
    /// Releases every device texture (the renderer is about to go away).
    void Release();

    const UiDrawList& LastList() const { return _list; }
    /// Device textures created or refreshed so far (for tests: a steady frame adds none).
    std::uint64_t UploadCount() const { return _uploads; }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
        int width = 0;
        int height = 0;
    };
    SDL_Texture* Resolve(SDL_Renderer* renderer, const UiTexture& texture, bool invertAlpha);
    void Flush(SDL_Renderer* renderer, SDL_Texture* texture);
    void Prune();

    SDL_Renderer* _renderer = nullptr;
    UiDrawList _list;
    std::unordered_map<std::uint64_t, Entry> _entries;
    std::vector<SDL_Vertex> _vertices;
    std::vector<int> _indices;
    std::vector<std::uint8_t> _staging;
    std::uint64_t _frame = 0;
    std::uint64_t _uploads = 0;
};

}  // namespace quibo::ui
