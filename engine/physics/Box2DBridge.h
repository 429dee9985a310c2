#pragma once
// What the physics world's own sources share: conversions to and from Box2D, the chain
// versions that notice moved Transforms, and the contact listener. Nothing outside
// engine/physics includes this.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>

#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace quibo::box2d_bridge {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

inline Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

/// The component behind a hinge; empty for the joints the world makes itself (frozen axes).
inline HingeJoint2D* HingeOf(b2Joint& j) {
    return j.GetType() == e_revoluteJoint ? reinterpret_cast<HingeJoint2D*>(j.GetUserData().pointer) : nullptr;
}

inline b2BodyType ToB2Type(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

/// Changes whenever any transform from `t` up to (not including) `stop` is written or re-parented.
inline uint64_t ChainVersion(const Transform* t, const Transform* stop) {
    uint64_t h = 1469598103934665603ull;
    for (; t && t != stop; t = t->Parent()) {
        h = (h ^ t->Version()) * 1099511628211ull;
        h = (h ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t))) * 1099511628211ull;
    }
    return h;
}

inline int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++d;
    return d;
}

inline bool Finite(float f) { return std::isfinite(f); }

/// Bodies and colliders are named by serials that are never reused (pair keys, ignore pairs).
inline uint32_t NextSerial() {
    static uint32_t serial = 0;
    return ++serial;
}

inline const PhysicsMaterial2D& DefaultMaterial() {
    static const PhysicsMaterial2D m;
    return m;
}

inline const PhysicsMaterial2D* MaterialOf(const Collider2D& c, const Rigidbody2D* body) {
    if (c.sharedMaterial) return c.sharedMaterial.Get();
    if (body && body->material) return body->material.Get();
    return &DefaultMaterial();
}

}  // namespace quibo::box2d_bridge

namespace quibo {

// Box2D's callbacks: they only record; no game code runs while the Box2D world is locked.
class PhysicsWorld2D::Listener : public b2ContactListener, public b2ContactFilter, public b2DestructionListener {
public:
    explicit Listener(PhysicsWorld2D& world) : _world(world) {}

    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        const Collider2D* a = box2d_bridge::ColliderOf(fa);
        const Collider2D* b = box2d_bridge::ColliderOf(fb);
        if (!a || !b || a == b) return false;
        if (!Layers::Collides(a->_builtLayer, b->_builtLayer)) return false;
        if (a->_ignoreCount > 0 && b->_ignoreCount > 0 && _world._ignored.count(PairKey(*a, *b))) return false;
        return true;
    }
    void BeginContact(b2Contact* contact) override { Record(contact, true); }
    void EndContact(b2Contact* contact) override { Record(contact, false); }

    void SayGoodbye(b2Joint* joint) override {
        auto* hinge = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer);
        if (hinge && hinge->_joint == joint) hinge->_joint = nullptr;
    }
    void SayGoodbye(b2Fixture*) override {}

private:
    void Record(b2Contact* contact, bool begin) {
        if (_world._recordsSuppressed) return;
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Collider2D* a = box2d_bridge::ColliderOf(fa);
        Collider2D* b = box2d_bridge::ColliderOf(fb);
        if (!a || !b) return;
        Vec2 rv = box2d_bridge::FromB2(fb->GetBody()->GetLinearVelocity() - fa->GetBody()->GetLinearVelocity());
        _world._records.push_back({a, b, rv, begin, fa->IsSensor() || fb->IsSensor()});
    }
    PhysicsWorld2D& _world;
};

}  // namespace quibo
