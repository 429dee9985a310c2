#pragma once
// An axis-aligned rectangle, in canvas units or screen pixels (origin bottom-left, y up).
#include "engine/core/Vec2.h"

namespace quibo::ui {

struct UiRect {
    Vec2 min;
    Vec2 max;

    Vec2 Size() const { return max - min; }
    Vec2 Center() const { return (min + max) * 0.5f; }
    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
    /// Edges count as inside on the bottom-left and outside on the top-right, so two rects
    /// that share an edge never both claim a point on it.
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    bool operator==(const UiRect&) const = default;
};

}  // namespace quibo::ui
