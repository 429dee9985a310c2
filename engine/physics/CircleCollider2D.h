#pragma once
// A circle; the radius grows with the larger of the object's x and y scale.
#include <vector>

#include "engine/physics/Collider2D.h"

namespace quibo {

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

    static void Reflect(TypeBuilder<CircleCollider2D>& t);

protected:
    bool BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const override;
    void HashShape(ShapeHash& h) const override;
};

}  // namespace quibo
