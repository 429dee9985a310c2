/*
 * Ties a collider to its scene's physics world and answers questions about its shape, body and
 * contacts. OnEnable finds and keeps the world, which OnDisable and the queries then use. Rebuilds
 * are queued, so AttachedRigidbody, Bounds and OverlapPoint flush a pending one before they read
 * the body or the fixtures.
 */
#include "engine/physics/Collider2D.h"

#include <box2d/box2d.h>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace quibo {

Collider2D::~Collider2D() = default;

void Collider2D::Reflect(TypeBuilder<Collider2D>& t) {
    t.Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset)
        .Field("density", &Collider2D::density)
        .Field("sharedMaterial", &Collider2D::sharedMaterial);
}

void Collider2D::OnEnable() {
    _world = &GetScene().System<PhysicsWorld2D>();
    _world->AddCollider(*this);
}

void Collider2D::OnDisable() {
    if (_world) _world->RemoveCollider(*this);
}

void Collider2D::OnDestroy() {
    // Asks the scene and not _world, which is still null in a collider that was never enabled.
    if (PhysicsWorld2D* world = GetScene().FindSystem<PhysicsWorld2D>()) world->ForgetCollider(*this);
}

// Offset and density belong to every collider and are mixed here, before the derived class adds
// its own fields. Trigger flag, layer and material are left out: each has its own _built field to
// be compared with.
uint64_t Collider2D::ShapeFieldsHash() const {
    ShapeHash h;
    h.Mix(offset.x);
    h.Mix(offset.y);
    h.Mix(density);
    HashShape(h);
    return h.value;
}

Rigidbody2D* Collider2D::AttachedRigidbody() const {
    if (_registered) {
        if (_pending) _world->FlushPending();
        return _body;
    }
    // Outside the world no body has been assigned, so the hierarchy is searched instead.
    return GetComponentInParent<Rigidbody2D>();
}

Bounds2D Collider2D::Bounds() const {
    if (_registered && _pending) _world->FlushPending();
    Bounds2D out{};
    // The first box replaces the zero box instead of joining it; otherwise a shape from (5, 5) to
    // (6, 6) would report bounds reaching back to the origin.
    bool first = true;
    for (const b2Fixture* f : _fixtures) {
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
        if (first) {
            out.min = {box.lowerBound.x, box.lowerBound.y};
            out.max = {box.upperBound.x, box.upperBound.y};
            first = false;
        } else {
            out.min = {std::min(out.min.x, box.lowerBound.x), std::min(out.min.y, box.lowerBound.y)};
            out.max = {std::max(out.max.x, box.upperBound.x), std::max(out.max.y, box.upperBound.y)};
        }
    }
    return out;
}

bool Collider2D::OverlapPoint(Vec2 point) const {
    if (!_registered || !point.IsFinite()) return false;
    if (_pending) _world->FlushPending();
    // The same inside test as Physics2D.OverlapPoint.
    for (const b2Fixture* f : _fixtures) {
        const b2Shape* s = f->GetShape();
        // TestPoint ignores a polygon's radius and is false for every edge. The factor 1.5 tells a
        // deliberate rounding from the thin skin Box2D gives each polygon and edge by default.
        bool rounded = (s->GetType() == b2Shape::e_polygon || s->GetType() == b2Shape::e_edge) &&
                       s->m_radius > b2_polygonRadius * 1.5f;
        if (!rounded) {
            if (f->TestPoint({point.x, point.y})) return true;
            continue;
        }
        // A circle of radius zero stands for the point, because the overlap test does count the
        // other shape's radius. It is already in world space, hence the identity transform.
        b2CircleShape dot;
        dot.m_radius = 0;
        dot.m_p = {point.x, point.y};
        b2Transform identity;
        identity.SetIdentity();
        if (b2TestOverlap(&dot, 0, s, 0, identity, f->GetBody()->GetTransform())) return true;
    }
    return false;
}

bool Collider2D::IsTouching(const Collider2D& other) const {
    return _world && _world->AreTouching(*this, other);
}

int Collider2D::GetContacts(ContactPoint2D* buffer, int capacity) const {
    if (!_registered || !buffer || capacity <= 0) return 0;
    return _world->ContactsOf(this, _body, nullptr, buffer, capacity);
}

// The collider's own material is tried first, which also spares the body lookup and the rebuild it
// may trigger.
float Collider2D::Friction() const {
    if (sharedMaterial) return sharedMaterial->friction;
    const Rigidbody2D* rb = AttachedRigidbody();
    if (rb && rb->material) return rb->material->friction;
    return PhysicsMaterial2D{}.friction;
}

float Collider2D::Bounciness() const {
    if (sharedMaterial) return sharedMaterial->bounciness;
    const Rigidbody2D* rb = AttachedRigidbody();
    if (rb && rb->material) return rb->material->bounciness;
    return PhysicsMaterial2D{}.bounciness;
}

}  // namespace quibo
