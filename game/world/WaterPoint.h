#pragma once
// One sample of a water surface: a damped spring that rises and sinks along the surface's
// normal. Owned by its SimpleWaterSurface.

namespace quibo {

struct WaterPoint {
    /// Displacement along the surface normal, units; positive is up for a left-to-right surface.
    float height = 0;
    /// Rate of change of `height`, units per second.
    float velocity = 0;
    /// Rest displacement the spring pulls toward.
    float targetHeight = 0;

    explicit WaterPoint(float target) : height(target), velocity(0), targetHeight(target) {}
};

}  // namespace quibo
