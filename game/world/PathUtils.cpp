/*
 * Distances along a path are sums of segment lengths from its first point. One method turns such a
 * distance into a point, and another turns a point into the nearest such distance, using the two
 * segment helpers. Missing or too short paths give fixed results instead of failing.
 */
#include "game/world/PathUtils.h"

#include <algorithm>
#include <cfloat>

namespace quibo {

float PathUtils::CalculatePathLength(const std::vector<Vec2>* path) {
    if (!path || path->size() < 2) return 0.0f;
    float total = 0.0f;
    for (size_t i = 1; i < path->size(); ++i) total += Vec2::Distance((*path)[i - 1], (*path)[i]);
    return total;
}

Vec2 PathUtils::GetPointAtDistance(const std::vector<Vec2>* path, float targetDistance) {
    if (!path || path->empty()) return {0.0f, 0.0f};
    const std::vector<Vec2>& p = *path;
    if (p.size() == 1) return p[0];
    float total = CalculatePathLength(path);
    float target = std::clamp(targetDistance, 0.0f, total);
    float accumulated = 0.0f;
    for (size_t i = 1; i < p.size(); ++i) {
        float length = Vec2::Distance(p[i - 1], p[i]);
        // On a path (0,0), (3,0), (3,4) a target of 5 passes the first segment, since 5 is more
        // than 3. It falls in the second with fraction (5 - 3) / 4 = 0.5, which gives (3,2).
        if (target <= accumulated + length) {
            // Only a zero-length first segment can get here with length 0 (target 0).
            if (length <= 0.0f) return p[i - 1];
            float fraction = std::clamp((target - accumulated) / length, 0.0f, 1.0f);
            return p[i - 1] + (p[i] - p[i - 1]) * fraction;
        }
        accumulated += length;
    }
    return p.back();
}

float PathUtils::GetClosestDistanceOnPath(const std::vector<Vec2>* path, Vec2 point) {
    if (!path || path->size() < 2) return 0.0f;
    const std::vector<Vec2>& p = *path;
    float best = FLT_MAX;
    float accumulated = 0.0f;
    float result = 0.0f;
    for (size_t i = 1; i < p.size(); ++i) {
        Vec2 closest = GetClosestPointOnSegment(point, p[i - 1], p[i]);
        float squared = (point - closest).SqrLength();
        float length = Vec2::Distance(p[i - 1], p[i]);
        // The strict comparison keeps the earlier segment on a tie. For the same path and point
        // (4,2) the squared distances are 5 and 1, so the second segment wins with 3 + 4 * 0.5 =
        // 5.
        if (squared < best) {
            result = accumulated + length * GetSegmentRatio(closest, p[i - 1], p[i]);
            best = squared;
        }
        accumulated += length;
    }
    return result;
}

Vec2 PathUtils::GetClosestPointOnSegment(Vec2 point, Vec2 segmentStart, Vec2 segmentEnd) {
    Vec2 d = segmentEnd - segmentStart;
    float q = Vec2::Dot(d, d);
    // A segment without length would divide by zero below.
    if (q < FLT_MIN) return segmentStart;
    float t = std::clamp(Vec2::Dot(point - segmentStart, d) / q, 0.0f, 1.0f);
    return segmentStart + d * t;
}

// The ratio is not clamped here; the caller passes a point already held to the segment.
float PathUtils::GetSegmentRatio(Vec2 point, Vec2 segmentStart, Vec2 segmentEnd) {
    Vec2 d = segmentEnd - segmentStart;
    float q = d.SqrLength();
    // 0.00001 squared in single precision: the tolerance of the vector-equality test.
    if (q < 9.9999994e-11f) return 0.0f;
    return Vec2::Dot(point - segmentStart, d) / q;
}

}  // namespace quibo
