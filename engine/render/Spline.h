#pragma once
// Turns spline control points into polylines for the shape and line renderers, which then
// fill them (SpriteBatch::DrawPolygon) and stroke their edge (SpriteBatch::DrawLine).
// Output vectors are cleared and refilled, so reusing them does not allocate.
#include <span>
#include <vector>

#include "engine/core/Vec2.h"

namespace quibo {

struct SplinePoint {
    Vec2 position;
    Vec2 leftTangent;   ///< offset from position toward the previous point's side
    Vec2 rightTangent;  ///< offset from position toward the next point's side
};

class Spline {
public:
    /// Cubic Bézier segments between neighbouring points, using each point's tangents.
    /// Writes `samplesPerSegment` points per segment (at least 1) starting at each control
    /// point; an open spline also ends with its last point. A closed spline does not repeat
    /// its first point.
    static void SampleBezier(std::span<const SplinePoint> points, bool closed, int samplesPerSegment, std::vector<Vec2>& out);
    /// Uniform Catmull–Rom through every control point (end points are held for open curves).
    static void SampleCatmullRom(std::span<const Vec2> points, bool closed, int samplesPerSegment, std::vector<Vec2>& out);
};

}  // namespace quibo
