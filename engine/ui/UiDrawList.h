#pragma once
// The UI of a scene as textured, coloured quads in screen pixels (origin bottom-left),
// back to front. Built once per frame and handed to whichever renderer draws it; the
// buffers are kept, so a steady frame allocates nothing.
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/ui/UiRect.h"

namespace quibo {
class Scene;
class Texture;
}

namespace quibo::ui {

class Graphic;

struct UiQuad {
    /// Null draws a plain quad in `color`.
    const Texture* texture = nullptr;
    /// For one-channel textures: alpha = 255 − byte instead of the byte.
    bool invertAlpha = false;
    UiRect rect;
    /// Texture coordinates of the rect's top-left and bottom-right corners, (0, 0) being the
    /// texture's top-left.
    Vec2 uvTopLeft{0, 0};
    Vec2 uvBottomRight{1, 1};
    Color color = Color::White();
};

class UiDrawList {
public:
    void Clear() { _quads.clear(); }
    void Add(const UiQuad& quad) { _quads.push_back(quad); }
    const std::vector<UiQuad>& Quads() const { return _quads; }

    /// Clears the list and fills it with every canvas of `scene`.
    void Build(const Scene& scene);

private:
    std::vector<UiQuad> _quads;
    std::vector<Graphic*> _graphics;
};

}  // namespace quibo::ui
