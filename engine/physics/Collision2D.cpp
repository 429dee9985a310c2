/*
 * Answers a contact hook's questions by asking the physics world at the moment of the call, with
 * the receiver's collider as the asking side and `collider` as the other one; no points are stored
 * in the event.
 */
#include "engine/physics/Collision2D.h"

#include <climits>

#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld2D.h"

namespace quibo {

Object& Collision2D::GetObject() const { return collider->GetObject(); }

int Collision2D::ContactCount() const {
    if (ended || !otherCollider) return 0;
    PhysicsWorld2D* world = otherCollider->GetScene().FindSystem<PhysicsWorld2D>();
    // With no buffer and an unlimited capacity the world only counts the points, so this and
    // GetContacts share one query.
    return world ? world->ContactsOf(otherCollider, otherRigidbody, collider, nullptr, INT_MAX) : 0;
}

ContactPoint2D Collision2D::GetContact(int index) const {
    ContactPoint2D points[16];
    int n = GetContacts(points, 16);
    return index >= 0 && index < n ? points[index] : ContactPoint2D{};
}

int Collision2D::GetContacts(ContactPoint2D* buffer, int capacity) const {
    if (ended || !otherCollider || !buffer || capacity <= 0) return 0;
    PhysicsWorld2D* world = otherCollider->GetScene().FindSystem<PhysicsWorld2D>();
    return world ? world->ContactsOf(otherCollider, otherRigidbody, collider, buffer, capacity) : 0;
}

}  // namespace quibo
