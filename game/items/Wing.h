#pragma once
// Lets a leg glide: while fitted, both leg segments get air drag, a slight upward pull instead
// of gravity and a frictionless material, so the leg drifts and slides. The wing's picture
// turns slowly. Taking it off restores drag and gravity.
#include "engine/assets/Asset.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "game/items/ItemBase.h"

namespace quibo {

class Wing : public ItemBase {
public:
    /// Drag and gravity scale given to both leg segments while the wing is fitted.
    static constexpr float kDrag = 1.5f;
    static constexpr float kGravityScale = -0.05f;

    Wing() { itemType = ItemType::Wing; }

    /// The material given to both leg segments while the wing is fitted.
    Asset<PhysicsMaterial2D> slippyMaterial;
    /// Turning speed of the picture, degrees per second.
    float rotateSpeed = 20;

    void Attach(Leg& leg) override;
    void Detach() override;
    void LateUpdate() override;

    static void Reflect(TypeBuilder<Wing>& t);

private:
    float _originalUpperDrag = 0;
    float _originalLowerDrag = 0;
    float _originalUpperGravity = 1;
    float _originalLowerGravity = 1;
};

}  // namespace quibo
