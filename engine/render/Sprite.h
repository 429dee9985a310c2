#pragma once
// A picture cut out of a texture, with the point it hangs from and its size in the world.
#include <string>

#include "engine/core/Vec2.h"

namespace quibo {

class Texture;

struct PixelRect {
    int x = 0;  ///< left, texels from the texture's left edge
    int y = 0;  ///< top, texels from the texture's top edge
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

struct Sprite {
    std::string name;
    const Texture* texture = nullptr;  ///< not owned (an atlas or a run-time texture)
    PixelRect rect;
    /// Normalised point of the rect the sprite is placed and rotated by: (0, 0) is the
    /// bottom-left corner, (0.5, 0.5) the centre, (0.5, 0) the middle of the bottom edge.
    Vec2 pivot{0.5f, 0.5f};
    /// Texels per world unit: a 128-texel-wide sprite at 128 ppu is one unit wide.
    float pixelsPerUnit = 100.0f;

    /// Size in world units at scale 1.
    Vec2 Size() const {
        return pixelsPerUnit > 0 ? Vec2{rect.width / pixelsPerUnit, rect.height / pixelsPerUnit} : Vec2{};
    }
    /// Offset in world units from the pivot to the rect's bottom-left corner, at scale 1.
    Vec2 BottomLeftFromPivot() const {
        Vec2 s = Size();
        return {-pivot.x * s.x, -pivot.y * s.y};
    }
};

}  // namespace quibo
