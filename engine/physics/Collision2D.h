#pragma once
// What a solid-contact hook receives. Seen from the receiving object: `collider` belongs to
// the other object, `otherCollider` is the receiver's own. Contact points are read from the
// physics world when asked for (only valid during the hook); an end event has none.
#include "engine/physics/ContactPoint2D.h"

namespace quibo {

class Object;

struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    /// Body of `collider`; null for a collider with no rigid body.
    Rigidbody2D* rigidbody = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    /// Other body's velocity minus the receiver's: taken before the solver ran for the
    /// first contact, current for stay and end.
    Vec2 relativeVelocity;

    /// The other collider's object.
    Object& GetObject() const;
    int ContactCount() const;
    /// The index-th contact point (0 <= index < ContactCount()); a zero point otherwise.
    ContactPoint2D GetContact(int index) const;
    /// Copies up to `capacity` points into `buffer`; returns how many.
    int GetContacts(ContactPoint2D* buffer, int capacity) const;

    /// Set for end events: the shapes no longer touch.
    bool ended = false;
};

}  // namespace quibo
