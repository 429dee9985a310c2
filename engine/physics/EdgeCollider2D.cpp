/*
 * Turns a chain of points into separate two-sided Box2D edges, one for each segment long enough to
 * keep, and mixes the same points and radius into the shape hash.
 */
#include "engine/physics/EdgeCollider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace quibo {

void EdgeCollider2D::Reflect(TypeBuilder<EdgeCollider2D>& t) {
    t.Inherit<Collider2D>()
        .Field("points", &EdgeCollider2D::points)
        .Field("edgeRadius", &EdgeCollider2D::edgeRadius)
        .Checked([](const EdgeCollider2D& c, const Scene&, LoadContext& ctx) {
            if (c.edgeRadius < 0) ctx.FailAt("edgeRadius", "must not be negative");
        });
}

void EdgeCollider2D::HashShape(ShapeHash& h) const {
    h.Mix(edgeRadius);
    h.Mix(static_cast<int>(points.size()));
    for (Vec2 p : points) {
        h.Mix(p.x);
        h.Mix(p.y);
    }
}

bool EdgeCollider2D::BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const {
    if (points.size() < 2 || !std::isfinite(edgeRadius)) return false;
    // An edge has a single radius, so uneven scaling takes the larger factor: lengths 2 and 3 with
    // edgeRadius 0.1 give 0.3.
    float scale = std::max(std::hypot(toBody.a, toBody.b), std::hypot(toBody.c, toBody.d));
    float radius = edgeRadius > 0 ? std::max(b2_polygonRadius, edgeRadius * scale) : b2_polygonRadius;
    bool any = false;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        Vec2 a = toBody.Apply(points[i] + offset), b = toBody.Apply(points[i + 1] + offset);
        if (!a.IsFinite() || !b.IsFinite()) return false;
        // A segment this short is left out without bridging the gap. If none remain, the result is
        // false and no shape was added.
        if (Vec2::Distance(a, b) < 2 * b2_linearSlop) continue;
        b2EdgeShape edge;
        edge.SetTwoSided({a.x, a.y}, {b.x, b.y});
        edge.m_radius = radius;
        out.Add(edge);
        any = true;
    }
    return any;
}

}  // namespace quibo
