#pragma once
// How a surface responds in contact: friction and bounciness. Shared by name between colliders
// and bodies; loaded from a JSON file under assets/ ("materials/Slippy" reads
// materials/Slippy.json: {"friction": 0, "bounciness": 0}).
namespace quibo {

struct PhysicsMaterial2D {
    /// Coulomb friction coefficient, >= 0. Two surfaces mix as the square root of the product.
    float friction = 0.4f;
    /// Restitution in [0, 1]. Two surfaces mix as the larger of the two.
    float bounciness = 0.0f;

    /// Registers the asset loader for PhysicsMaterial2D (done by RegisterPhysicsTypes).
    static void RegisterLoader();
};

}  // namespace quibo
