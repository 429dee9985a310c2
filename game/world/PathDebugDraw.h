#pragma once
// The world's paths over the physics debug overlay: burn paths with their points, the wires of
// targets and switches (the spark's way), and water surfaces from start to end point. None of
// them is a collider, so the physics drawing alone would not show where a level's fire runs or
// what a wire is bound to.
#include "engine/core/Color.h"

namespace quibo {

class PathDebugDraw {
public:
    static constexpr Color kBurnPathColor{1.0f, 0.55f, 0.1f, 1};
    static constexpr Color kWireColor{1.0f, 0.95f, 0.35f, 1};
    static constexpr Color kWaterColor{0.3f, 0.6f, 1.0f, 1};

    /// Adds the drawing to the overlay (once; it runs only while the overlay is on).
    static void Install();
};

}  // namespace quibo
