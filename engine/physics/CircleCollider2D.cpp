/*
 * Builds a single Box2D circle from radius and offset, and hashes the radius so that an edit is
 * noticed.
 */
#include "engine/physics/CircleCollider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace quibo {

void CircleCollider2D::Reflect(TypeBuilder<CircleCollider2D>& t) {
    t.Inherit<Collider2D>().Field("radius", &CircleCollider2D::radius).Checked([](const CircleCollider2D& c, const Scene&, LoadContext& ctx) {
        if (c.radius < 0) ctx.FailAt("radius", "must not be negative");
    });
}

void CircleCollider2D::HashShape(ShapeHash& h) const { h.Mix(radius); }

bool CircleCollider2D::BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const {
    // A Box2D circle cannot become an ellipse, so one factor serves both axes: radius 0.5 under
    // scales 2 and 3 becomes 1.5.
    float scale = std::max(std::hypot(toBody.a, toBody.b), std::hypot(toBody.c, toBody.d));
    float r = std::fabs(radius) * scale;
    Vec2 c = toBody.Apply(offset);
    // A radius below Box2D's linear slop makes no shape, which also covers a zero radius or scale.
    if (!std::isfinite(r) || !c.IsFinite() || r < b2_linearSlop) return false;
    b2CircleShape shape;
    shape.m_p = {c.x, c.y};
    shape.m_radius = r;
    out.Add(shape);
    return true;
}

}  // namespace quibo
