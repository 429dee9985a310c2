#pragma once
// An open chain of line segments, solid from both sides.
#include <vector>

#include "engine/physics/Collider2D.h"

namespace quibo {

class EdgeCollider2D : public Collider2D {
public:
    std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
    /// Thickness added around the line on every side.
    float edgeRadius = 0;

    static void Reflect(TypeBuilder<EdgeCollider2D>& t);

protected:
    bool BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const override;
    void HashShape(ShapeHash& h) const override;
};

}  // namespace quibo
