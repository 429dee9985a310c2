#pragma once
// One point of a solid contact, seen from the body or collider that asked for it.
#include "engine/core/Vec2.h"

namespace quibo {

class Collider2D;
class Rigidbody2D;

struct ContactPoint2D {
    /// World position of the contact point.
    Vec2 point;
    /// Unit normal pointing from the other collider toward the asking one (up for a body
    /// resting on the ground).
    Vec2 normal;
    /// Impulses the solver applied at this point in the last step (N·s).
    float normalImpulse = 0;
    float tangentImpulse = 0;
    /// Negative when the shapes overlap.
    float separation = 0;
    /// Velocity of the other collider's body at the point minus the asking body's.
    Vec2 relativeVelocity;
    /// The other side.
    Collider2D* collider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    /// The asking side.
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
};

}  // namespace quibo
