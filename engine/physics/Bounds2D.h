#pragma once
// An axis-aligned box in world units.
#include "engine/core/Vec2.h"

namespace quibo {

struct Bounds2D {
    Vec2 min;
    Vec2 max;
    Vec2 Center() const { return (min + max) * 0.5f; }
    Vec2 Size() const { return max - min; }
    Vec2 Extents() const { return (max - min) * 0.5f; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

}  // namespace quibo
