/*
 * Turns a box's size, offset and edgeRadius into one convex polygon in the body's frame. Reflect
 * checks the fields on loading, HashShape feeds them to the hash that tells the world a rebuild is
 * due, and BuildShapes does the geometry. When BuildShapes returns false it has added nothing to
 * the builder.
 */
#include "engine/physics/BoxCollider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace quibo {

void BoxCollider2D::Reflect(TypeBuilder<BoxCollider2D>& t) {
    t.Inherit<Collider2D>()
        .Field("size", &BoxCollider2D::size)
        .Field("edgeRadius", &BoxCollider2D::edgeRadius)
        .Checked([](const BoxCollider2D& c, const Scene&, LoadContext& ctx) {
            if (c.size.x < 0 || c.size.y < 0) ctx.FailAt("size", "must not be negative");
            if (c.edgeRadius < 0) ctx.FailAt("edgeRadius", "must not be negative");
        });
}

void BoxCollider2D::HashShape(ShapeHash& h) const {
    h.Mix(size.x);
    h.Mix(size.y);
    h.Mix(edgeRadius);
}

bool BoxCollider2D::BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const {
    if (!size.IsFinite() || !offset.IsFinite() || !std::isfinite(edgeRadius)) return false;
    // Only the magnitude of size counts: {-2, 1} gives the same half sizes as {2, 1}, namely 1 and
    // 0.5.
    Vec2 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
    Vec2 corners[4] = {offset + Vec2{-h.x, -h.y}, offset + Vec2{h.x, -h.y}, offset + Vec2{h.x, h.y},
                       offset + Vec2{-h.x, h.y}};
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = toBody.Apply(corners[i]);
        if (!p.IsFinite()) return false;
        points[i] = {p.x, p.y};
    }
    // Box2D welds points closer than its slop; a box thinner than that has no area.
    float e1 = b2Distance(points[0], points[1]), e2 = b2Distance(points[1], points[2]);
    if (e1 < 2 * b2_linearSlop || e2 < 2 * b2_linearSlop) return false;
    b2PolygonShape shape;
    shape.Set(points, 4);
    if (edgeRadius > 0) {
        // A polygon has one radius for all its sides, so the larger axis scale is used: edgeRadius
        // 0.1 under scales 2 and 3 gives 0.3.
        float scale = std::max(std::hypot(toBody.a, toBody.b), std::hypot(toBody.c, toBody.d));
        shape.m_radius = std::max(b2_polygonRadius, edgeRadius * scale);
    }
    out.Add(shape);
    return true;
}

}  // namespace quibo
