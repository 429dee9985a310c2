#pragma once
// A box: size and offset in local units, optionally rounded by edgeRadius.
#include <vector>

#include "engine/physics/Collider2D.h"

namespace quibo {

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1, 1};
    /// Rounds the corners and grows the box by this much on every side.
    float edgeRadius = 0;

    static void Reflect(TypeBuilder<BoxCollider2D>& t);

protected:
    bool BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const override;
    void HashShape(ShapeHash& h) const override;
};

}  // namespace quibo
