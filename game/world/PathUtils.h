#pragma once
// Polyline helpers for things that move along hand-placed lines (vine fire, switch sparks,
// target wires). Stateless; single precision; the caller owns the path and nothing allocates.
#include <vector>

#include "engine/core/Vec2.h"

namespace quibo {

class PathUtils {
public:
    /// Total length; 0 for a missing path or fewer than two points.
    static float CalculatePathLength(const std::vector<Vec2>* path);
    static float CalculatePathLength(const std::vector<Vec2>& path) { return CalculatePathLength(&path); }
    /// The point `targetDistance` along the path, clamped to its ends. An exact inner point
    /// belongs to the end of the earlier segment.
    static Vec2 GetPointAtDistance(const std::vector<Vec2>* path, float targetDistance);
    static Vec2 GetPointAtDistance(const std::vector<Vec2>& path, float d) { return GetPointAtDistance(&path, d); }
    /// Distance along the path of the path place nearest to `point`; ties go to the earlier segment.
    static float GetClosestDistanceOnPath(const std::vector<Vec2>* path, Vec2 point);
    static float GetClosestDistanceOnPath(const std::vector<Vec2>& path, Vec2 p) { return GetClosestDistanceOnPath(&path, p); }

private:
    static Vec2 GetClosestPointOnSegment(Vec2 point, Vec2 segmentStart, Vec2 segmentEnd);
    static float GetSegmentRatio(Vec2 point, Vec2 segmentStart, Vec2 segmentEnd);
};

}  // namespace quibo
