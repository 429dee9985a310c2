#pragma once
// The gun's seed. A small physics body that turns to face its flight; at the first physics
// step in which it overlaps anything on `attackLayer` it breaks the first target it finds or
// switches on the buttons found before that target, shows its impact and goes back to the
// scene's pool. Every overlap ends it, walls included.
#include <array>

#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"

namespace quibo {

class Collider2D;
class Rigidbody2D;

class Bullet : public Component {
public:
    /// Launch impulse along the bullet's up axis.
    float force = 10;
    /// The layers the bullet reacts to.
    LayerMask attackLayer;
    /// Radius of the overlap test, world units.
    float radius = 0.2f;
    /// Impact effect placed where the bullet ends; optional.
    Asset<Prefab> effect;
    /// A bullet that meets nothing goes back to the pool after this many seconds of flight,
    /// so a stray shot out of the level never lingers.
    float maxLifetime = 6;

    /// One impulse of half `shootSpeed` (the foot's motion) plus `force` along the up axis.
    void Shoot(Vec2 shootSpeed);

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    static void Reflect(TypeBuilder<Bullet>& t);

private:
    void End();

    std::array<Collider2D*, 8> _colliders{};
    Ref<Rigidbody2D> _rigidbody;
    float _age = 0;
};

}  // namespace quibo
