/*
 * Turns a closed outline of local points into Box2D polygon shapes in the body's frame.
 * BuildShapes transforms the points, drops near-duplicates and collinear ones, makes the winding
 * counter-clockwise, then hands over one convex polygon if it fits Box2D's vertex limit, or
 * triangles cut off the outline if not. Both routes end in AddPolygon, whose refusal of tiny areas
 * feeds the result. HashShape mixes the count and then the coordinates in order, so reordering
 * points also changes the hash.
 */
#include "engine/physics/PolygonCollider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace quibo {

void PolygonCollider2D::Reflect(TypeBuilder<PolygonCollider2D>& t) {
    t.Inherit<Collider2D>().Field("points", &PolygonCollider2D::points);
}

void PolygonCollider2D::HashShape(ShapeHash& h) const {
    h.Mix(static_cast<int>(points.size()));
    for (Vec2 p : points) {
        h.Mix(p.x);
        h.Mix(p.y);
    }
}

namespace {

float Cross(Vec2 o, Vec2 a, Vec2 b) { return Vec2::Cross(a - o, b - o); }

// Expects counter-clockwise input: a right turn or a straight corner gives a cross product of zero
// or less and fails.
bool IsConvex(const std::vector<Vec2>& v) {
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(v[i], v[(i + 1) % n], v[(i + 2) % n]) <= 0) return false;
    return true;
}

// Points on an edge count as inside, so a vertex touching an ear's border blocks that ear.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

bool AddPolygon(const Vec2* v, int n, ShapeBuilder& out) {
    // n must not exceed this size; BuildShapes checks the limit or passes 3.
    b2Vec2 points[b2_maxPolygonVertices];
    for (int i = 0; i < n; ++i) points[i] = {v[i].x, v[i].y};
    // Box2D turns near-degenerate input into a unit box; refuse it here instead.
    float area = 0;
    for (int i = 0; i < n; ++i) area += Vec2::Cross(v[i], v[(i + 1) % n]);
    if (std::fabs(area) * 0.5f < b2_linearSlop * b2_linearSlop) return false;
    b2PolygonShape shape;
    shape.Set(points, n);
    out.Add(shape);
    return true;
}

}  // namespace

bool PolygonCollider2D::BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const {
    std::vector<Vec2> v;
    v.reserve(points.size());
    for (Vec2 p : points) {
        Vec2 q = toBody.Apply(p + offset);
        if (!q.IsFinite()) return false;
        if (!v.empty() && Vec2::Distance(q, v.back()) < 2 * b2_linearSlop) continue;
        v.push_back(q);
    }
    while (v.size() > 1 && Vec2::Distance(v.front(), v.back()) < 2 * b2_linearSlop) v.pop_back();
    if (v.size() < 3) return false;
    // Twice the signed area, positive for counter-clockwise; the convexity and ear tests below
    // rely on that winding.
    float area = 0;
    for (size_t i = 0; i < v.size(); ++i) area += Vec2::Cross(v[i], v[(i + 1) % v.size()]);
    if (area < 0) std::reverse(v.begin(), v.end());  // mirrored objects flip the winding
    // Drop collinear points: they would make ears of zero area.
    for (size_t i = 0; i < v.size() && v.size() > 3;) {
        size_t n = v.size();
        if (std::fabs(Cross(v[(i + n - 1) % n], v[i], v[(i + 1) % n])) < 1e-9f) v.erase(v.begin() + static_cast<long>(i));
        else ++i;
    }
    if (v.size() <= b2_maxPolygonVertices && IsConvex(v)) return AddPolygon(v.data(), static_cast<int>(v.size()), out);

    // Concave (or too many points): ear clipping into triangles.
    bool any = false;
    // Each pass removes one vertex or breaks, so n - 3 passes are enough and the guard is only a
    // backstop.
    int guard = static_cast<int>(v.size() * v.size()) + 8;
    while (v.size() > 3 && guard-- > 0) {
        const size_t n = v.size();
        bool clipped = false;
        for (size_t i = 0; i < n; ++i) {
            Vec2 a = v[(i + n - 1) % n], b = v[i], c = v[(i + 1) % n];
            // A reflex or flat corner cannot be an ear.
            if (Cross(a, b, c) <= 0) continue;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) continue;
                if (InTriangle(v[k], a, b, c)) empty = false;
            }
            if (!empty) continue;
            Vec2 tri[3] = {a, b, c};
            any |= AddPolygon(tri, 3, out);
            v.erase(v.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // self-intersecting outline: keep what was cut so far
    }
    if (v.size() == 3) any |= AddPolygon(v.data(), 3, out);
    return any;
}

}  // namespace quibo
