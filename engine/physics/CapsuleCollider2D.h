#pragma once
// A capsule filling a size box: two half circles joined by a straight part, standing up (Vertical) or lying down (Horizontal).
#include <vector>

#include "engine/physics/Collider2D.h"

namespace quibo {

enum class CapsuleDirection2D { Vertical, Horizontal };
namespace detail {
inline const char* const kCapsuleDirectionNames[] = {"Vertical", "Horizontal"};
}
template <>
struct EnumNames<CapsuleDirection2D> {
    static constexpr const char* const* names = detail::kCapsuleDirectionNames;
    static constexpr int count = 2;
};

class CapsuleCollider2D : public Collider2D {
public:
    Vec2 size{0.5f, 1};
    CapsuleDirection2D direction = CapsuleDirection2D::Vertical;

    static void Reflect(TypeBuilder<CapsuleCollider2D>& t);

protected:
    bool BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const override;
    void HashShape(ShapeHash& h) const override;
};

}  // namespace quibo
