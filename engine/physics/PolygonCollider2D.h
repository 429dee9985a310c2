#pragma once
// A closed polygon of local points; concave outlines are cut into triangles.
#include <vector>

#include "engine/physics/Collider2D.h"

namespace quibo {

class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

    static void Reflect(TypeBuilder<PolygonCollider2D>& t);

protected:
    bool BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const override;
    void HashShape(ShapeHash& h) const override;
};

}  // namespace quibo
