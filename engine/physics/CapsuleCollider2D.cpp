#include "engine/physics/CapsuleCollider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace quibo {

void CapsuleCollider2D::Reflect(TypeBuilder<CapsuleCollider2D>& t) {
    t.Inherit<Collider2D>()
        .Field("size", &CapsuleCollider2D::size)
        .Field("direction", &CapsuleCollider2D::direction)
        .Checked([](const CapsuleCollider2D& c, const Scene&, LoadContext& ctx) {
            if (c.size.x < 0 || c.size.y < 0) ctx.FailAt("size", "must not be negative");
        });
}

void CapsuleCollider2D::HashShape(ShapeHash& h) const {
    h.Mix(size.x);
    h.Mix(size.y);
    h.Mix(static_cast<int>(direction));
}

bool CapsuleCollider2D::BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const {
    if (!size.IsFinite() || !offset.IsFinite()) return false;
    bool vertical = direction == CapsuleDirection2D::Vertical;
    float w = std::fabs(size.x), h = std::fabs(size.y);
    // Half circles of the capsule's width at both ends of the straight part.
    float r = (vertical ? w : h) * 0.5f;
    float half = std::max(0.0f, (vertical ? h : w) * 0.5f - r);
    Vec2 axis = vertical ? Vec2{0, half} : Vec2{half, 0};
    Vec2 side = vertical ? Vec2{r, 0} : Vec2{0, r};
    float radiusScale = vertical ? std::hypot(toBody.a, toBody.b) : std::hypot(toBody.c, toBody.d);
    float radius = r * radiusScale;
    if (!std::isfinite(radius) || radius < b2_linearSlop) return false;
    Vec2 c1 = toBody.Apply(offset + axis), c2 = toBody.Apply(offset - axis);
    if (!c1.IsFinite() || !c2.IsFinite()) return false;
    if (Vec2::Distance(c1, c2) < 2 * b2_linearSlop) {
        b2CircleShape circle;
        circle.m_p = {(c1.x + c2.x) * 0.5f, (c1.y + c2.y) * 0.5f};
        circle.m_radius = radius;
        out.Add(circle);
        return true;
    }
    // Two circles and the box between their centres. Half of each circle lies inside the
    // box, so the circles count half their density and the mass comes out as the capsule's.
    for (Vec2 c : {c1, c2}) {
        b2CircleShape circle;
        circle.m_p = {c.x, c.y};
        circle.m_radius = radius;
        out.Add(circle, 0.5f);
    }
    Vec2 corners[4] = {offset - axis - side, offset - axis + side, offset + axis + side, offset + axis - side};
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = toBody.Apply(corners[i]);
        points[i] = {p.x, p.y};
    }
    b2PolygonShape box;
    box.Set(points, 4);
    out.Add(box);
    return true;
}

}  // namespace quibo
