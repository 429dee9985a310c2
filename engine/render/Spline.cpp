/*
 * Samples curves into point lists, one segment at a time, with the parameter running from 0 up to
 * but not including 1. The next segment supplies the shared control point, so no joint is written
 * twice, and an open curve adds its last point at the end. Three points at 4 samples give 9 points
 * open and 12 closed.
 */
#include "engine/render/Spline.h"

#include <algorithm>

namespace quibo {
namespace {

Vec2 Bezier(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float t) {
    const float u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents there.
Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
}

}  // namespace

void Spline::SampleBezier(std::span<const SplinePoint> points, bool closed, int samplesPerSegment, std::vector<Vec2>& out) {
    out.clear();
    const std::size_t n = points.size();
    if (n == 0) return;
    if (n == 1) {
        out.push_back(points[0].position);
        return;
    }
    const int steps = std::max(1, samplesPerSegment);
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const SplinePoint& a = points[i];
        const SplinePoint& b = points[(i + 1) % n];
        for (int s = 0; s < steps; ++s)
            out.push_back(Bezier(a.position, a.position + a.rightTangent, b.position + b.leftTangent, b.position,
                                 static_cast<float>(s) / steps));
    }
    if (!closed) out.push_back(points[n - 1].position);
}

void Spline::SampleCatmullRom(std::span<const Vec2> points, bool closed, int samplesPerSegment, std::vector<Vec2>& out) {
    // Cleared before points is read, so points must not view this vector.
    out.clear();
    const std::size_t n = points.size();
    if (n == 0) return;
    if (n == 1) {
        out.push_back(points[0]);
        return;
    }
    const int steps = std::max(1, samplesPerSegment);
    // Neighbours past the ends wrap or are held: with 4 points, index -1 reads point 3 when closed
    // and point 0 when open.
    auto at = [&](std::ptrdiff_t i) {
        if (closed) return points[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(n) + static_cast<std::ptrdiff_t>(n)) % static_cast<std::ptrdiff_t>(n))];
        return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    const std::ptrdiff_t segments = static_cast<std::ptrdiff_t>(closed ? n : n - 1);
    for (std::ptrdiff_t i = 0; i < segments; ++i)
        for (int s = 0; s < steps; ++s) out.push_back(CatmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), static_cast<float>(s) / steps));
    if (!closed) out.push_back(points[n - 1]);
}

}  // namespace quibo
