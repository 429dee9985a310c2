#include "engine/physics/PhysicsWorld2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace quibo {

namespace {

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

b2BodyType ToB2Type(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

/// Changes whenever any transform from `t` up to (not including) `stop` is written or re-parented.
uint64_t ChainVersion(const Transform* t, const Transform* stop) {
    uint64_t h = 1469598103934665603ull;
    for (; t && t != stop; t = t->Parent()) {
        h = (h ^ t->Version()) * 1099511628211ull;
        h = (h ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t))) * 1099511628211ull;
    }
    return h;
}

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++d;
    return d;
}

bool Finite(float f) { return std::isfinite(f); }

const PhysicsMaterial2D& DefaultMaterial() {
    static const PhysicsMaterial2D m;
    return m;
}

const PhysicsMaterial2D* MaterialOf(const Collider2D& c, const Rigidbody2D* body) {
    if (c.sharedMaterial) return c.sharedMaterial.Get();
    if (body && body->material) return body->material.Get();
    return &DefaultMaterial();
}

void ResetContactsOf(b2Body* body, const b2Fixture* fixture) {
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        if (c->GetFixtureA() == fixture || c->GetFixtureB() == fixture) {
            c->ResetFriction();
            c->ResetRestitution();
        }
    }
}

/// Hooks reach only objects that are active and not on their way out (destroyed objects
/// count as missing).
bool Deliverable(const Object& o) { return o.ActiveInHierarchy() && !o.IsDestroyPending(); }

bool RootPending(const Object& o) {
    const Transform* t = &o.GetTransform();
    while (t->Parent()) t = t->Parent();
    return t->GetObject().IsDestroyPending();
}

enum Kind { kEnter = 0, kStay = 1, kExit = 2 };

class FixtureSink : public ShapeBuilder {
public:
    FixtureSink(b2Body* body, Collider2D& collider, std::vector<b2Fixture*>& out, const b2FixtureDef& def)
        : _body(body), _out(out), _def(def) {
        _def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    }
    void Add(const b2Shape& shape, float densityScale) override {
        b2FixtureDef def = _def;
        def.shape = &shape;
        def.density = _def.density * densityScale;
        _out.push_back(_body->CreateFixture(&def));
    }

private:
    b2Body* _body;
    std::vector<b2Fixture*>& _out;
    b2FixtureDef _def;
};

class WakeCallback : public b2QueryCallback {
public:
    explicit WakeCallback(const b2Body* skip) : _skip(skip) {}
    bool ReportFixture(b2Fixture* f) override {
        b2Body* b = f->GetBody();
        if (b != _skip && b->GetType() != b2_staticBody && !b->IsAwake()) b->SetAwake(true);
        return true;
    }

private:
    const b2Body* _skip;
};

}  // namespace

// ---- Box2D callbacks: they only record -------------------------------------------------

class PhysicsWorld2D::Listener : public b2ContactListener, public b2ContactFilter, public b2DestructionListener {
public:
    explicit Listener(PhysicsWorld2D& world) : _world(world) {}

    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        const Collider2D* a = ColliderOf(fa);
        const Collider2D* b = ColliderOf(fb);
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
        Collider2D* a = ColliderOf(fa);
        Collider2D* b = ColliderOf(fb);
        if (!a || !b) return;
        Vec2 rv = FromB2(fb->GetBody()->GetLinearVelocity() - fa->GetBody()->GetLinearVelocity());
        _world._records.push_back({a, b, rv, begin, fa->IsSensor() || fb->IsSensor()});
    }
    PhysicsWorld2D& _world;
};

// ---- lifetime ----------------------------------------------------------------------------

namespace {

// The project's solver settings ("physics" in project.json), read once.
struct SolverSettings {
    int velocityIterations = 8, positionIterations = 3, subSteps = 1;
};

const SolverSettings& ProjectSolverSettings() {
    static const SolverSettings settings = [] {
        SolverSettings s;
        try {
            const nlohmann::json& p = ProjectSection("physics");
            if (!p.is_null()) {
                s.velocityIterations = std::clamp(p.value("velocityIterations", s.velocityIterations), 1, 100);
                s.positionIterations = std::clamp(p.value("positionIterations", s.positionIterations), 1, 100);
                s.subSteps = std::clamp(p.value("subSteps", s.subSteps), 1, 16);
            }
        } catch (const std::exception& e) {
            Log::Error(std::string("project.json: physics: ") + e.what());
        }
        return s;
    }();
    return settings;
}

}  // namespace

PhysicsWorld2D::PhysicsWorld2D(Scene&) {
    Layers::EnsureLoaded();
    velocityIterations = ProjectSolverSettings().velocityIterations;
    positionIterations = ProjectSolverSettings().positionIterations;
    subSteps = ProjectSolverSettings().subSteps;
    _b2 = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    _listener = std::make_unique<Listener>(*this);
    _b2->SetContactListener(_listener.get());
    _b2->SetContactFilter(_listener.get());
    _b2->SetDestructionListener(_listener.get());
    b2BodyDef def;
    _ground = _b2->CreateBody(&def);
    _anchor = _b2->CreateBody(&def);
    _records.reserve(1024);
    _pairs.reserve(512);
    _pairIndex.reserve(1024);
}

PhysicsWorld2D::~PhysicsWorld2D() {
    // Every component has left through OnDisable by now (the scene destroys objects first).
    _b2.reset();
}

Vec2 PhysicsWorld2D::Gravity() const { return FromB2(_b2->GetGravity()); }

void PhysicsWorld2D::SetGravity(Vec2 gravity) {
    if (!gravity.IsFinite()) {
        Log::Error("PhysicsWorld2D.SetGravity: refused a non-finite value");
        return;
    }
    _b2->SetGravity(ToB2(gravity));
}

uint64_t PhysicsWorld2D::PairKey(const Collider2D& a, const Collider2D& b) {
    uint64_t lo = std::min(a._serial, b._serial), hi = std::max(a._serial, b._serial);
    return (hi << 32) | lo;
}

static uint32_t NextSerial() {
    static uint32_t serial = 0;
    return ++serial;
}

// ---- bodies ------------------------------------------------------------------------------

void PhysicsWorld2D::AddBody(Rigidbody2D& rb) {
    Transform& t = rb.GetTransform();
    Vec3 p = t.Position();
    float rotation = t.Rotation();
    if (!p.IsFinite() || !Finite(rotation)) {
        Log::Error("Rigidbody2D on " + rb.GetObject().Path() + ": non-finite transform, body placed at the origin");
        p = {};
        rotation = 0;
    }
    if (!rb._velocity.IsFinite()) rb._velocity = {};
    if (!Finite(rb._angularVelocity)) rb._angularVelocity = 0;
    b2BodyDef def;
    def.type = ToB2Type(rb.bodyType);
    def.position = ToB2(p.XY());
    def.angle = rotation * Mathf::Deg2Rad;
    def.linearVelocity = ToB2(rb._velocity);
    def.angularVelocity = rb._angularVelocity * Mathf::Deg2Rad;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    rb._b2 = _b2->CreateBody(&def);
    rb._world = this;
    if (rb._serial == 0) rb._serial = NextSerial();
    rb._appliedType = rb.bodyType;
    rb._appliedConstraints = RigidbodyConstraints2D::None;
    rb._depth = Depth(t);
    rb._syncedChainVersion = ChainVersion(&t, nullptr);
    Vec3 s = t.LossyScale();
    rb._syncedScale = s.XY();
    rb._wasAwake = true;
    _bodies.push_back(&rb);
    _bodiesUnsorted = true;
    ApplyBodySettings(rb);
    ApplyMass(rb);

    // Colliders below this body that had a farther body (or none) now move with it.
    std::vector<Collider2D*> below;
    rb.GetObject().GetComponentsInChildren(below, false);
    for (Collider2D* c : below)
        if (c->_registered && !c->_pending) {
            c->_pending = true;
            _pendingColliders.push_back(c);
        }
    for (HingeJoint2D* j : _joints)
        if (!j->_pending && (&j->GetObject() == &rb.GetObject() || j->connectedBody.Get() == &rb)) {
            j->_pending = true;
            _pendingJoints.push_back(j);
        }
}

void PhysicsWorld2D::RemoveBody(Rigidbody2D& rb) {
    if (!rb._b2) return;
    // Its colliders fall to a farther body or the ground at the next build.
    std::vector<Collider2D*> attached = rb._colliders;
    for (Collider2D* c : attached) {
        DestroyFixtures(*c);
        c->_body = nullptr;
        if (c->_registered && !c->_pending) {
            c->_pending = true;
            _pendingColliders.push_back(c);
        }
    }
    rb._colliders.clear();
    DestroyBodyJoints(rb);
    if (rb._constraintJoint) {
        _b2->DestroyJoint(rb._constraintJoint);
        rb._constraintJoint = nullptr;
    }
    rb._velocity = FromB2(rb._b2->GetLinearVelocity());
    rb._angularVelocity = rb._b2->GetAngularVelocity() * Mathf::Rad2Deg;
    _b2->DestroyBody(rb._b2);
    rb._b2 = nullptr;
    rb._world = nullptr;
    _bodies.erase(std::remove(_bodies.begin(), _bodies.end(), &rb), _bodies.end());
}

void PhysicsWorld2D::DestroyBodyJoints(Rigidbody2D& rb) {
    for (HingeJoint2D* j : _joints) {
        if (!j->_joint) continue;
        if (j->_joint->GetBodyA() == rb._b2 || j->_joint->GetBodyB() == rb._b2) {
            DestroyJoint(*j);
            if (!j->_pending) {
                j->_pending = true;
                _pendingJoints.push_back(j);
            }
        }
    }
}

void PhysicsWorld2D::ApplyBodySettings(Rigidbody2D& rb) {
    b2Body* b = rb._b2;
    const std::string where = "Rigidbody2D on " + rb.GetObject().Path();
    auto refuse = [&](const char* field, float& value, float applied) {
        if (Finite(value)) return false;
        Log::Error(where + ": refused a non-finite " + field);
        value = applied;
        return true;
    };
    refuse("mass", rb.mass, rb._appliedMass);
    refuse("linearDrag", rb.linearDrag, rb._appliedLinearDrag);
    refuse("angularDrag", rb.angularDrag, rb._appliedAngularDrag);
    refuse("gravityScale", rb.gravityScale, rb._appliedGravityScale);

    if (b->GetType() != ToB2Type(rb.bodyType)) {
        b->SetType(ToB2Type(rb.bodyType));
        rb._massDirty = true;
        _pendingMass = true;
    }
    b->SetLinearDamping(std::max(0.0f, rb.linearDrag));
    b->SetAngularDamping(std::max(0.0f, rb.angularDrag));
    b->SetGravityScale(rb.gravityScale);
    b->SetBullet(rb.collisionDetection == CollisionDetectionMode2D::Continuous);
    bool fixedRotation = HasFlag(rb.constraints, RigidbodyConstraints2D::FreezeRotation);
    if (b->IsFixedRotation() != fixedRotation) {
        b->SetFixedRotation(fixedRotation);
        rb._massDirty = true;
        _pendingMass = true;
    }
    if (b->IsEnabled() != rb.simulated) b->SetEnabled(rb.simulated);
    if (!Finite(rb.centerOfMass.x) || !Finite(rb.centerOfMass.y)) {
        Log::Error(where + ": refused a non-finite centerOfMass");
        rb.centerOfMass = rb._appliedCenter;
    }
    if (rb.mass != rb._appliedMass || rb.useAutoMass != rb._appliedAutoMass ||
        rb.useAutoCenterOfMass != rb._appliedAutoCenter || !(rb.centerOfMass == rb._appliedCenter)) {
        rb._massDirty = true;
        _pendingMass = true;
    }
    const PhysicsMaterial2D* material = rb.material ? rb.material.Get() : nullptr;
    if (material != rb._appliedMaterial) {
        for (Collider2D* c : rb._colliders) {
            if (c->sharedMaterial) continue;
            const PhysicsMaterial2D* m = MaterialOf(*c, &rb);
            c->_builtMaterial = m;
            for (b2Fixture* f : c->_fixtures) {
                f->SetFriction(m->friction);
                f->SetRestitution(m->bounciness);
                ResetContactsOf(b, f);
            }
        }
    }
    bool constraintsChanged = rb.constraints != rb._appliedConstraints || rb.bodyType != rb._appliedType;
    rb._appliedType = rb.bodyType;
    rb._appliedSimulated = rb.simulated;
    rb._appliedMass = rb.mass;
    rb._appliedAutoMass = rb.useAutoMass;
    rb._appliedAutoCenter = rb.useAutoCenterOfMass;
    rb._appliedCenter = rb.centerOfMass;
    rb._appliedLinearDrag = rb.linearDrag;
    rb._appliedAngularDrag = rb.angularDrag;
    rb._appliedGravityScale = rb.gravityScale;
    rb._appliedConstraints = rb.constraints;
    rb._appliedMaterial = material;
    rb._appliedDetection = rb.collisionDetection;
    if (constraintsChanged) RebuildConstraint(rb);
}

void PhysicsWorld2D::ApplyMass(Rigidbody2D& rb) {
    rb._massDirty = false;
    b2Body* b = rb._b2;
    if (!b || b->GetType() != b2_dynamicBody) return;
    b->ResetMassData();
    if (rb.useAutoMass && rb.useAutoCenterOfMass) return;
    b2MassData md;
    b->GetMassData(&md);  // md.I is about the body origin
    const float m = rb.useAutoMass ? md.mass : (rb.mass > 1e-4f ? rb.mass : 1e-4f);
    float centroidI = 0;
    if (md.mass > 0) centroidI = (md.I - md.mass * b2Dot(md.center, md.center)) * (m / md.mass);
    if (!rb.useAutoCenterOfMass) md.center = ToB2(rb.centerOfMass);
    else if (md.mass <= 0) md.center.SetZero();
    md.mass = m;
    // Box2D keeps the inertia about the centre and needs it positive; a body of fixture-less or
    // zero-area colliders has none and stays without rotational inertia.
    md.I = centroidI > 0 ? centroidI + m * b2Dot(md.center, md.center) : 0;
    b->SetMassData(&md);
}

void PhysicsWorld2D::RebuildConstraint(Rigidbody2D& rb) {
    if (rb._constraintJoint) {
        _b2->DestroyJoint(rb._constraintJoint);
        rb._constraintJoint = nullptr;
    }
    b2Body* b = rb._b2;
    if (!b || b->GetType() != b2_dynamicBody) return;
    bool fx = HasFlag(rb.constraints, RigidbodyConstraints2D::FreezePositionX);
    bool fy = HasFlag(rb.constraints, RigidbodyConstraints2D::FreezePositionY);
    if (!fx && !fy) return;
    // Box2D has no per-axis locks: a pin (both axes) or a free-sliding wheel joint (one axis)
    // to the fixture-less anchor body holds the body's centre of mass.
    if (fx && fy) {
        b2RevoluteJointDef def;
        def.Initialize(_anchor, b, b->GetWorldCenter());
        def.collideConnected = true;
        rb._constraintJoint = _b2->CreateJoint(&def);
    } else {
        b2WheelJointDef def;
        def.Initialize(_anchor, b, b->GetWorldCenter(), fx ? b2Vec2(0, 1) : b2Vec2(1, 0));
        def.stiffness = 0;
        def.damping = 0;
        def.collideConnected = true;
        rb._constraintJoint = _b2->CreateJoint(&def);
    }
}

void PhysicsWorld2D::SortBodies() {
    std::stable_sort(_bodies.begin(), _bodies.end(), [](const Rigidbody2D* a, const Rigidbody2D* b) {
        if (a->_depth != b->_depth) return a->_depth < b->_depth;
        return a->_serial < b->_serial;
    });
    _bodiesUnsorted = false;
}

// ---- colliders ---------------------------------------------------------------------------

void PhysicsWorld2D::AddCollider(Collider2D& c) {
    c._world = this;
    if (c._serial == 0) c._serial = NextSerial();
    c._registered = true;
    c._index = static_cast<uint32_t>(_colliders.size());
    _colliders.push_back(&c);
    if (!c._pending) {
        c._pending = true;
        _pendingColliders.push_back(&c);
    }
}

void PhysicsWorld2D::RemoveCollider(Collider2D& c) {
    if (!c._registered) return;
    // Nothing recorded about it may outlive it.
    _records.erase(std::remove_if(_records.begin(), _records.end(),
                                  [&c](const Record& r) { return r.a == &c || r.b == &c; }),
                   _records.end());
    if (c._pending) {
        c._pending = false;
        _pendingColliders.erase(std::remove(_pendingColliders.begin(), _pendingColliders.end(), &c),
                                _pendingColliders.end());
    }
    _recordsSuppressed = true;
    DestroyFixtures(c);
    _recordsSuppressed = false;
    if (c._body) {
        auto& list = c._body->_colliders;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
        c._body->_massDirty = true;
        _pendingMass = true;
    }
    Rigidbody2D* formerBody = c._body;
    c._body = nullptr;
    c._registered = false;
    Collider2D* last = _colliders.back();
    _colliders[c._index] = last;
    last->_index = c._index;
    _colliders.pop_back();
    // Hooks may read the collider's body during the exit events.
    c._body = formerBody;
    EndPairsOf(c);
    c._body = nullptr;
}

void PhysicsWorld2D::ForgetCollider(Collider2D& c) {
    if (c._ignoreCount == 0) return;
    for (auto it = _ignored.begin(); it != _ignored.end();) {
        uint32_t lo = static_cast<uint32_t>(*it), hi = static_cast<uint32_t>(*it >> 32);
        if (lo == c._serial || hi == c._serial) it = _ignored.erase(it);
        else ++it;
    }
    c._ignoreCount = 0;
}

void PhysicsWorld2D::DestroyFixtures(Collider2D& c) {
    if (c._fixtures.empty()) return;
    b2Body* body = c._fixtures.front()->GetBody();
    for (b2Fixture* f : c._fixtures) body->DestroyFixture(f);
    c._fixtures.clear();
    if (c._body) {
        c._body->_massDirty = true;
        _pendingMass = true;
    }
}

Rigidbody2D* PhysicsWorld2D::FindBodyFor(const Collider2D& c) const {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
        for (const auto& comp : t->GetObject().Components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()))
                if (rb->_b2 && rb->_world == this) return rb;
    }
    return nullptr;
}

Affine2D PhysicsWorld2D::ToBodyFrame(const Collider2D& c, const Rigidbody2D* rb) const {
    Affine2D world = c.GetTransform().LocalToWorld();
    if (!rb) return world;
    const b2Transform& xf = rb->_b2->GetTransform();
    Affine2D inv;  // inverse of the body's rigid frame
    inv.a = xf.q.c;
    inv.b = -xf.q.s;
    inv.c = xf.q.s;
    inv.d = xf.q.c;
    inv.tx = -(inv.a * xf.p.x + inv.c * xf.p.y);
    inv.ty = -(inv.b * xf.p.x + inv.d * xf.p.y);
    return inv * world;
}

static bool SameFrame(const Affine2D& x, const Affine2D& y) {
    const float e = 1e-5f;
    return std::fabs(x.a - y.a) <= e && std::fabs(x.b - y.b) <= e && std::fabs(x.c - y.c) <= e &&
           std::fabs(x.d - y.d) <= e && std::fabs(x.tx - y.tx) <= e * (1 + std::fabs(y.tx)) &&
           std::fabs(x.ty - y.ty) <= e * (1 + std::fabs(y.ty));
}

void PhysicsWorld2D::BuildCollider(Collider2D& c) {
    // Wake whatever the old shape touched, so that contacts that go on are found again in
    // the next step (Box2D skips contacts between two resting bodies).
    for (b2Fixture* f : c._fixtures) {
        b2Body* own = f->GetBody();
        if (own->GetType() != b2_staticBody) own->SetAwake(true);
        for (b2ContactEdge* e = own->GetContactList(); e; e = e->next)
            if ((e->contact->GetFixtureA() == f || e->contact->GetFixtureB() == f) && e->other->GetType() != b2_staticBody)
                e->other->SetAwake(true);
    }
    DestroyFixtures(c);
    Rigidbody2D* rb = FindBodyFor(c);
    if (c._body != rb) {
        if (c._body) {
            auto& list = c._body->_colliders;
            list.erase(std::remove(list.begin(), list.end(), &c), list.end());
            c._body->_massDirty = true;
        }
        c._body = rb;
        if (rb) rb->_colliders.push_back(&c);
    }
    b2Body* body = rb ? rb->_b2 : _ground;
    Affine2D toBody = ToBodyFrame(c, rb);
    c._builtToBody = toBody;
    if (rb) {
        if (body->GetType() != b2_staticBody) body->SetAwake(true);
        rb->_massDirty = true;
        _pendingMass = true;
    }
    const PhysicsMaterial2D* material = MaterialOf(c, rb);
    c._builtLayer = c.GetObject().Layer();
    c._builtTrigger = c.isTrigger;
    c._builtMaterial = material;
    c._builtShapeHash = c.ShapeFieldsHash();
    c._builtChainVersion = ChainVersion(&c.GetTransform(), rb ? &rb->GetTransform() : nullptr);

    b2FixtureDef def;
    def.density = Finite(c.density) && c.density > 0 ? c.density : 0.0f;
    def.friction = material->friction;
    def.restitution = material->bounciness;
    def.isSensor = c.isTrigger;
    FixtureSink sink(body, c, c._fixtures, def);
    if (!c.BuildShapes(toBody, sink)) {
        Log::Error(c.TypeName() + " on " + c.GetObject().Path() + ": its fields make no valid shape; it is left out of the simulation");
        DestroyFixtures(c);
    }
    // And whatever rests where the shape now is: a door shutting on a resting body, a
    // trigger moved over one, must be noticed.
    if (!c._fixtures.empty()) {
        b2AABB box;
        box.lowerBound = {1e30f, 1e30f};
        box.upperBound = {-1e30f, -1e30f};
        for (b2Fixture* f : c._fixtures) {
            b2AABB part;
            f->GetShape()->ComputeAABB(&part, body->GetTransform(), 0);
            box.Combine(part);
        }
        WakeCallback wake(body);
        _b2->QueryAABB(&wake, box);
    }
}

void PhysicsWorld2D::KillPair(Pair& p) {
    p.dead = true;
    _pairIndex.erase(PairKey(*p.a, *p.b));
    p.a->_pairCount--;
    p.b->_pairCount--;
}

void PhysicsWorld2D::EndPairsOf(Collider2D& c) {
    for (size_t i = 0; i < _pairs.size() && c._pairCount > 0; ++i) {
        Pair& p = _pairs[i];
        if (p.dead || (p.a != &c && p.b != &c)) continue;
        KillPair(p);
        if (!p.wasTouching) continue;
        p.wasTouching = false;
        if (p.sensor) DeliverTrigger(p, kExit);
        else DeliverCollision(p, kExit);
    }
}

void PhysicsWorld2D::IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore) {
    if (&a == &b) return;
    if (a._serial == 0) a._serial = NextSerial();
    if (b._serial == 0) b._serial = NextSerial();
    uint64_t key = PairKey(a, b);
    if (ignore) {
        if (!_ignored.insert(key).second) return;
        a._ignoreCount++;
        b._ignoreCount++;
    } else {
        if (_ignored.erase(key) == 0) return;
        a._ignoreCount = std::max(0, a._ignoreCount - 1);
        b._ignoreCount = std::max(0, b._ignoreCount - 1);
    }
    // Refiltering ends an existing contact at the next step, or lets the pair meet again.
    for (Collider2D* c : {&a, &b}) {
        for (b2Fixture* f : c->_fixtures) {
            f->Refilter();
            f->GetBody()->SetAwake(f->GetBody()->GetType() != b2_staticBody);
        }
    }
}

bool PhysicsWorld2D::GetIgnoreCollision(const Collider2D& a, const Collider2D& b) const {
    if (a._serial == 0 || b._serial == 0 || &a == &b) return false;
    return _ignored.count(PairKey(a, b)) > 0;
}

// ---- joints ------------------------------------------------------------------------------

void PhysicsWorld2D::AddJoint(HingeJoint2D& j) {
    j._world = this;
    j._registered = true;
    _joints.push_back(&j);
    if (!j._pending) {
        j._pending = true;
        _pendingJoints.push_back(&j);
    }
}

void PhysicsWorld2D::RemoveJoint(HingeJoint2D& j) {
    if (!j._registered) return;
    DestroyJoint(j);
    if (j._pending) {
        j._pending = false;
        _pendingJoints.erase(std::remove(_pendingJoints.begin(), _pendingJoints.end(), &j), _pendingJoints.end());
    }
    j._registered = false;
    _joints.erase(std::remove(_joints.begin(), _joints.end(), &j), _joints.end());
}

void PhysicsWorld2D::DestroyJoint(HingeJoint2D& j) {
    if (!j._joint) return;
    _b2->DestroyJoint(j._joint);
    j._joint = nullptr;
}

void PhysicsWorld2D::BuildJoint(HingeJoint2D& j) {
    DestroyJoint(j);
    Rigidbody2D* cb = j.connectedBody.Get();
    // Remember what was asked for even if the joint cannot be made yet, so that it is not
    // retried every step until something changes.
    j._builtConnected = cb;
    j._builtHadConnected = cb != nullptr;
    j._builtAnchor = j.anchor;
    j._builtConnectedAnchor = j.connectedAnchor;
    j._builtAuto = j.autoConfigureConnectedAnchor;
    j._builtCollision = j.enableCollision;
    j._builtUseLimits = j.useLimits;
    j._builtLimits = j.limits;
    j._builtUseMotor = j.useMotor;
    j._builtMotor = j.motor;

    Rigidbody2D* own = j.GetComponent<Rigidbody2D>();
    const std::string where = "HingeJoint2D on " + j.GetObject().Path();
    if (!own || !own->_b2) {
        if (!own && !j._badValueLogged) {
            Log::Error(where + ": needs a Rigidbody2D on its object");
            j._badValueLogged = true;
        }
        return;
    }
    if (cb == own) {
        if (!j._badValueLogged) Log::Error(where + ": connected to its own body");
        j._badValueLogged = true;
        return;
    }
    if (cb && !cb->_b2) return;  // the connected body is inactive: the joint waits for it
    Vec2 worldAnchor = own->GetTransform().TransformPoint(j.anchor);
    if (!worldAnchor.IsFinite() || !j.connectedAnchor.IsFinite() || !Finite(j.limits.min) || !Finite(j.limits.max) ||
        !Finite(j.motor.motorSpeed) || !Finite(j.motor.maxMotorTorque)) {
        if (!j._badValueLogged) Log::Error(where + ": refused non-finite anchor, limit or motor values");
        j._badValueLogged = true;
        return;
    }
    j._badValueLogged = false;
    if (j.autoConfigureConnectedAnchor) {
        j.connectedAnchor = cb ? cb->GetTransform().InverseTransformPoint(worldAnchor) : worldAnchor;
        j._builtConnectedAnchor = j.connectedAnchor;
    }
    Vec2 worldConnected = cb ? cb->GetTransform().TransformPoint(j.connectedAnchor) : j.connectedAnchor;
    b2Body* bodyA = cb ? cb->_b2 : _anchor;
    b2Body* bodyB = own->_b2;
    b2RevoluteJointDef def;
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    def.localAnchorA = bodyA->GetLocalPoint(ToB2(worldConnected));
    def.localAnchorB = bodyB->GetLocalPoint(ToB2(worldAnchor));
    def.referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
    def.collideConnected = j.enableCollision;
    def.enableLimit = j.useLimits;
    def.lowerAngle = std::min(j.limits.min, j.limits.max) * Mathf::Deg2Rad;
    def.upperAngle = std::max(j.limits.min, j.limits.max) * Mathf::Deg2Rad;
    def.enableMotor = j.useMotor;
    def.motorSpeed = j.motor.motorSpeed * Mathf::Deg2Rad;
    def.maxMotorTorque = std::max(0.0f, j.motor.maxMotorTorque);
    def.userData.pointer = reinterpret_cast<uintptr_t>(&j);
    j._joint = _b2->CreateJoint(&def);
    j._referenceAngle = def.referenceAngle * Mathf::Rad2Deg;
}

void PhysicsWorld2D::SyncJoints() {
    for (HingeJoint2D* j : _joints) {
        if (j->_pending) continue;
        Rigidbody2D* cb = j->connectedBody.Get();
        bool rebuild = cb != j->_builtConnected || j->anchor != j->_builtAnchor ||
                       j->autoConfigureConnectedAnchor != j->_builtAuto || j->enableCollision != j->_builtCollision ||
                       (!j->autoConfigureConnectedAnchor && j->connectedAnchor != j->_builtConnectedAnchor);
        // A joint waiting for a body that has come back (or was destroyed with its body).
        if (!rebuild && !j->_joint) {
            Rigidbody2D* own = j->GetComponent<Rigidbody2D>();
            rebuild = own && own->_b2 && (!cb || cb->_b2) && cb != own;
        }
        if (rebuild) {
            j->_pending = true;
            _pendingJoints.push_back(j);
            continue;
        }
        if (!j->_joint) continue;
        auto* r = static_cast<b2RevoluteJoint*>(j->_joint);
        if (j->useLimits != j->_builtUseLimits || !(j->limits == j->_builtLimits)) {
            if (Finite(j->limits.min) && Finite(j->limits.max)) {
                r->EnableLimit(j->useLimits);
                r->SetLimits(std::min(j->limits.min, j->limits.max) * Mathf::Deg2Rad,
                             std::max(j->limits.min, j->limits.max) * Mathf::Deg2Rad);
            } else {
                Log::Error("HingeJoint2D on " + j->GetObject().Path() + ": refused non-finite limits");
                j->limits = j->_builtLimits;
            }
            j->_builtUseLimits = j->useLimits;
            j->_builtLimits = j->limits;
        }
        if (j->useMotor != j->_builtUseMotor || !(j->motor == j->_builtMotor)) {
            if (Finite(j->motor.motorSpeed) && Finite(j->motor.maxMotorTorque)) {
                r->EnableMotor(j->useMotor);
                r->SetMotorSpeed(j->motor.motorSpeed * Mathf::Deg2Rad);
                r->SetMaxMotorTorque(std::max(0.0f, j->motor.maxMotorTorque));
            } else {
                Log::Error("HingeJoint2D on " + j->GetObject().Path() + ": refused a non-finite motor");
                j->motor = j->_builtMotor;
            }
            j->_builtUseMotor = j->useMotor;
            j->_builtMotor = j->motor;
        }
    }
}

// ---- the step ----------------------------------------------------------------------------

void PhysicsWorld2D::FlushPending() {
    // Building never runs game code, so the lists cannot change under these loops.
    for (size_t i = 0; i < _pendingColliders.size(); ++i) {
        Collider2D* c = _pendingColliders[i];
        c->_pending = false;
        BuildCollider(*c);
    }
    _pendingColliders.clear();
    if (_pendingMass) {
        _pendingMass = false;
        for (Rigidbody2D* rb : _bodies)
            if (rb->_massDirty) ApplyMass(*rb);
    }
    for (size_t i = 0; i < _pendingJoints.size(); ++i) {
        HingeJoint2D* j = _pendingJoints[i];
        j->_pending = false;
        BuildJoint(*j);
    }
    _pendingJoints.clear();
}

void PhysicsWorld2D::ApplyBodySettingsIfEdited(Rigidbody2D& rb) {
    if (rb.bodyType != rb._appliedType || rb.simulated != rb._appliedSimulated || rb.mass != rb._appliedMass ||
        rb.useAutoMass != rb._appliedAutoMass || rb.useAutoCenterOfMass != rb._appliedAutoCenter ||
        !(rb.centerOfMass == rb._appliedCenter) || rb.linearDrag != rb._appliedLinearDrag ||
        rb.angularDrag != rb._appliedAngularDrag || rb.gravityScale != rb._appliedGravityScale ||
        rb.constraints != rb._appliedConstraints || rb.collisionDetection != rb._appliedDetection ||
        (rb.material ? rb.material.Get() : nullptr) != rb._appliedMaterial)
        ApplyBodySettings(rb);
}

void PhysicsWorld2D::PushTransforms() {
    for (Rigidbody2D* rb : _bodies) {
        ApplyBodySettingsIfEdited(*rb);

        b2Body* b = rb->_b2;
        Transform& t = rb->GetObject().GetTransform();
        uint64_t version = ChainVersion(&t, nullptr);
        if (version != rb->_syncedChainVersion) {
            rb->_syncedChainVersion = version;
            int depth = Depth(t);
            if (depth != rb->_depth) {
                rb->_depth = depth;
                _bodiesUnsorted = true;
            }
            Vec3 p = t.Position();
            float rotation = t.Rotation();
            if (!p.IsFinite() || !Finite(rotation)) {
                if (!rb->_badPoseLogged)
                    Log::Error("Rigidbody2D on " + rb->GetObject().Path() + ": refused a non-finite transform");
                rb->_badPoseLogged = true;
                rb->_wasAwake = true;  // the next write puts the body's pose back
            } else {
                rb->_badPoseLogged = false;
                b2Vec2 bp = b->GetPosition();
                float dx = p.x - bp.x, dy = p.y - bp.y;
                float tolerance = 1e-4f + 1e-6f * (std::fabs(p.x) + std::fabs(p.y));
                float da = rotation - b->GetAngle() * Mathf::Rad2Deg;
                if (std::fabs(dx) > tolerance || std::fabs(dy) > tolerance || std::fabs(da) > 1e-3f) {
                    b->SetTransform(ToB2(p.XY()), rotation * Mathf::Deg2Rad);
                    if (b->GetType() != b2_staticBody) b->SetAwake(true);
                    rb->_wasAwake = true;
                    if (rb->_constraintJoint) RebuildConstraint(*rb);
                }
            }
            Vec3 s = t.LossyScale();
            if (s.x != rb->_syncedScale.x || s.y != rb->_syncedScale.y) {
                rb->_syncedScale = s.XY();
                for (Collider2D* c : rb->_colliders)
                    if (!c->_pending) {
                        c->_pending = true;
                        _pendingColliders.push_back(c);
                    }
            }
        }
    }
}

void PhysicsWorld2D::SyncColliders() {
    for (Collider2D* c : _colliders) {
        if (c->_pending) continue;
        int layer = c->GetObject().Layer();
        if (layer != c->_builtLayer) {
            c->_builtLayer = layer;
            for (b2Fixture* f : c->_fixtures) f->Refilter();
        }
        bool rebuild = false;
        if (c->isTrigger != c->_builtTrigger) {
            // A trigger turned solid (or back) starts its contacts afresh, after this loop:
            // the exit hooks may enable or disable colliders.
            _triggerFlips.push_back(c);
            continue;
        }
        if (!rebuild && MaterialOf(*c, c->_body) != c->_builtMaterial) {
            const PhysicsMaterial2D* m = MaterialOf(*c, c->_body);
            c->_builtMaterial = m;
            for (b2Fixture* f : c->_fixtures) {
                f->SetFriction(m->friction);
                f->SetRestitution(m->bounciness);
                ResetContactsOf(f->GetBody(), f);
            }
        }
        if (!rebuild && c->ShapeFieldsHash() != c->_builtShapeHash) rebuild = true;
        // A collider on its body's own object cannot move against it.
        if (!rebuild && !(c->_body && &c->_body->GetObject() == &c->GetObject())) {
            uint64_t version = ChainVersion(&c->GetObject().GetTransform(), c->_body ? &c->_body->GetObject().GetTransform() : nullptr);
            if (version != c->_builtChainVersion) {
                // Written, but moved? Rewriting the same pose must not restart contacts.
                c->_builtChainVersion = version;
                rebuild = !SameFrame(ToBodyFrame(*c, c->_body), c->_builtToBody);
            }
        }
        if (rebuild && c->_registered && !c->_pending) {
            c->_pending = true;
            _pendingColliders.push_back(c);
        }
    }
}

void PhysicsWorld2D::FlipTriggers() {
    if (_triggerFlips.empty()) return;
    std::vector<Collider2D*> flips;
    flips.swap(_triggerFlips);
    for (Collider2D* c : flips) {
        if (!c->_registered) continue;  // disabled by an earlier exit hook
        c->_builtTrigger = c->isTrigger;
        EndPairsOf(*c);
        if (c->_registered && !c->_pending) {
            c->_pending = true;
            _pendingColliders.push_back(c);
        }
    }
}

void PhysicsWorld2D::SyncTransforms() {
    // Bodies take their moved Transforms before any pending collider or joint is built:
    // both are built in their body's frame from the Transforms, so building them against a
    // body still at its old pose would fix a stale offset into the shape or the joint.
    PushTransforms();
    SyncColliders();
    FlipTriggers();
    FlushPending();
}

void PhysicsWorld2D::FixedStep(float dt) {
    if (!(dt > 0) || !Finite(dt)) return;
    SyncTransforms();
    SyncJoints();
    FlushPending();

    // MovePosition: kinematic bodies sweep to the target (pushing what is in the way); the
    // others are placed there.
    for (Rigidbody2D* rb : _bodies) {
        if (!rb->_hasMoveTarget && !rb->_hasMoveRotation) continue;
        b2Body* b = rb->_b2;
        if (b->GetType() == b2_kinematicBody) {
            rb->_velocityBeforeMove = FromB2(b->GetLinearVelocity());
            rb->_angularVelocityBeforeMove = b->GetAngularVelocity();
            if (rb->_hasMoveTarget) b->SetLinearVelocity(ToB2((rb->_moveTarget - FromB2(b->GetPosition())) * (1.0f / dt)));
            if (rb->_hasMoveRotation)
                b->SetAngularVelocity((rb->_moveRotation * Mathf::Deg2Rad - b->GetAngle()) / dt);
        } else {
            b2Vec2 p = rb->_hasMoveTarget ? ToB2(rb->_moveTarget) : b->GetPosition();
            float a = rb->_hasMoveRotation ? rb->_moveRotation * Mathf::Deg2Rad : b->GetAngle();
            b->SetTransform(p, a);
            b->SetAwake(b->GetType() != b2_staticBody);
            rb->_hasMoveTarget = rb->_hasMoveRotation = false;
        }
        rb->_wasAwake = true;
    }

    // Forces added for this step act over every sub-step, then end with it.
    const int parts = std::max(1, subSteps);
    _b2->SetAutoClearForces(false);
    for (int i = 0; i < parts; ++i) _b2->Step(dt / parts, velocityIterations, positionIterations);
    _b2->ClearForces();

    for (Rigidbody2D* rb : _bodies) {
        if (!rb->_hasMoveTarget && !rb->_hasMoveRotation) continue;
        b2Body* b = rb->_b2;
        b2Vec2 p = rb->_hasMoveTarget ? ToB2(rb->_moveTarget) : b->GetPosition();
        float a = rb->_hasMoveRotation ? rb->_moveRotation * Mathf::Deg2Rad : b->GetAngle();
        b->SetTransform(p, a);
        b->SetLinearVelocity(ToB2(rb->_velocityBeforeMove));
        b->SetAngularVelocity(rb->_angularVelocityBeforeMove);
        rb->_hasMoveTarget = rb->_hasMoveRotation = false;
    }
    WriteBack();
    ProcessRecords();
    Dispatch();
}

void PhysicsWorld2D::WriteBack() {
    if (_bodiesUnsorted) SortBodies();
    for (Rigidbody2D* rb : _bodies) {
        b2Body* b = rb->_b2;
        bool awake = b->IsAwake();
        // Children are always written: a parent that moved has carried their Transform along.
        if ((awake || rb->_wasAwake || rb->_depth > 0) && b->GetType() != b2_staticBody) {
            Transform& t = rb->GetObject().GetTransform();
            const b2Vec2& p = b->GetPosition();
            if (rb->_depth == 0) {
                t.SetLocalPosition({p.x, p.y, t.LocalPosition().z});
                t.SetLocalRotation(b->GetAngle() * Mathf::Rad2Deg);
            } else {
                t.SetPosition(Vec2{p.x, p.y});
                t.SetRotation(b->GetAngle() * Mathf::Rad2Deg);
            }
        }
        rb->_wasAwake = awake;
    }
    for (Rigidbody2D* rb : _bodies) rb->_syncedChainVersion = ChainVersion(&rb->GetObject().GetTransform(), nullptr);
}

// ---- contact events ----------------------------------------------------------------------

void PhysicsWorld2D::ProcessRecords() {
    // Drop pairs that ended since the last dispatch (swap-remove keeps this O(1) each).
    // A dead pair's colliders may be gone: never look at them.
    for (size_t i = 0; i < _pairs.size();) {
        if (!_pairs[i].dead) {
            ++i;
            continue;
        }
        _pairs[i] = _pairs.back();
        _pairs.pop_back();
        if (i < _pairs.size() && !_pairs[i].dead) _pairIndex[PairKey(*_pairs[i].a, *_pairs[i].b)] = static_cast<uint32_t>(i);
    }
    for (const Record& r : _records) {
        uint64_t key = PairKey(*r.a, *r.b);
        auto it = _pairIndex.find(key);
        if (r.begin) {
            Pair* p;
            if (it == _pairIndex.end()) {
                Pair fresh;
                bool aFirst = r.a->_serial < r.b->_serial;
                fresh.a = aFirst ? r.a : r.b;
                fresh.b = aFirst ? r.b : r.a;
                fresh.sensor = r.sensor;
                _pairIndex.emplace(key, static_cast<uint32_t>(_pairs.size()));
                _pairs.push_back(fresh);
                r.a->_pairCount++;
                r.b->_pairCount++;
                p = &_pairs.back();
            } else {
                p = &_pairs[it->second];
            }
            if (p->touching == 0 && !p->wasTouching)
                p->enterVelocity = p->a == r.a ? r.relativeVelocity : -r.relativeVelocity;
            p->touching++;
            p->began = true;
        } else if (it != _pairIndex.end()) {
            Pair& p = _pairs[it->second];
            if (p.touching > 0) p.touching--;
        }
    }
    _records.clear();
}

void PhysicsWorld2D::Dispatch() {
    // Hooks never add pairs (only a step does), so indices stay valid; a hook that disables
    // a collider marks its pairs dead after sending their exits.
    const size_t n = _pairs.size();
    for (size_t i = 0; i < n; ++i) {
        Pair& p = _pairs[i];
        if (p.dead) continue;
        auto deliver = [&](int kind) {
            if (p.sensor) DeliverTrigger(p, kind);
            else DeliverCollision(p, kind);
        };
        auto kill = [&] { KillPair(p); };
        if (p.touching > 0) {
            p.began = false;
            if (!p.wasTouching) {
                p.wasTouching = true;
                deliver(kEnter);
            } else {
                deliver(kStay);
            }
        } else if (p.wasTouching) {
            p.wasTouching = false;
            kill();
            deliver(kExit);
        } else {
            // Met and parted within one step: still report the visit.
            bool began = p.began;
            p.began = false;
            if (began) {
                p.wasTouching = true;
                deliver(kEnter);
                if (!p.dead) {
                    p.wasTouching = false;
                    kill();
                    deliver(kExit);
                }
            }
            if (!p.dead) kill();
        }
    }
}

template <class Call>
void PhysicsWorld2D::DeliverToSide(Pair& p, Collider2D& self, int kind, Call&& call) {
    Object* own = &self.GetObject();
    Object* bodyObject = self._body ? &self._body->GetObject() : nullptr;
    for (Object* o : {own, bodyObject != own ? bodyObject : nullptr}) {
        if (!o) continue;
        if (kind != kExit && p.dead) return;
        if (!Deliverable(*o) || (kind == kExit && RootPending(*o))) continue;
        const auto& comps = o->Components();
        // Index loop: a hook may add components to this object. A hook that deactivates the
        // object stops the rest of its components from hearing about it.
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (c->Enabled() && o->ActiveInHierarchy()) call(*c);
        }
    }
}

bool PhysicsWorld2D::SideHears(Pair& p, int side, int kind) {
    // A side hears an exit or a stay only after its enter: when the first side's enter hook
    // ends the contact, the second side hears nothing at all.
    uint8_t bit = static_cast<uint8_t>(1u << side);
    if (kind == kEnter) {
        p.entered |= bit;
        return true;
    }
    if (!(p.entered & bit)) return false;
    if (kind == kExit) p.entered &= static_cast<uint8_t>(~bit);
    return true;
}

void PhysicsWorld2D::DeliverTrigger(Pair& p, int kind) {
    for (int s = 0; s < 2; ++s) {
        if (!SideHears(p, s, kind)) continue;
        Collider2D& self = s == 0 ? *p.a : *p.b;
        Collider2D& other = s == 0 ? *p.b : *p.a;
        if (kind == kEnter) DeliverToSide(p, self, kind, [&](Component& c) { c.OnTriggerEnter2D(other); });
        else if (kind == kStay) DeliverToSide(p, self, kind, [&](Component& c) { c.OnTriggerStay2D(other); });
        else DeliverToSide(p, self, kind, [&](Component& c) { c.OnTriggerExit2D(other); });
        if (kind != kExit && p.dead) return;
    }
}

void PhysicsWorld2D::DeliverCollision(Pair& p, int kind) {
    Vec2 relative = p.enterVelocity;  // b's body minus a's
    if (kind != kEnter) {
        Vec2 va = p.a->_body && p.a->_body->_b2 ? FromB2(p.a->_body->_b2->GetLinearVelocity()) : Vec2{};
        Vec2 vb = p.b->_body && p.b->_body->_b2 ? FromB2(p.b->_body->_b2->GetLinearVelocity()) : Vec2{};
        relative = vb - va;
    }
    for (int s = 0; s < 2; ++s) {
        if (!SideHears(p, s, kind)) continue;
        Collider2D& self = s == 0 ? *p.a : *p.b;
        Collider2D& other = s == 0 ? *p.b : *p.a;
        Collision2D collision;
        collision.collider = &other;
        collision.otherCollider = &self;
        collision.rigidbody = other._body;
        collision.otherRigidbody = self._body;
        collision.ended = kind == kExit;
        collision.relativeVelocity = s == 0 ? relative : -relative;
        if (kind == kEnter) DeliverToSide(p, self, kind, [&](Component& c) { c.OnCollisionEnter2D(collision); });
        else if (kind == kStay) DeliverToSide(p, self, kind, [&](Component& c) { c.OnCollisionStay2D(collision); });
        else DeliverToSide(p, self, kind, [&](Component& c) { c.OnCollisionExit2D(collision); });
        if (kind != kExit && p.dead) return;
    }
}

int PhysicsWorld2D::TouchingPairCount() const {
    int n = 0;
    for (const Pair& p : _pairs)
        if (!p.dead && p.wasTouching) ++n;
    return n;
}

bool PhysicsWorld2D::AreTouching(const Collider2D& a, const Collider2D& b) const {
    if (a._serial == 0 || b._serial == 0) return false;
    auto it = _pairIndex.find(PairKey(a, b));
    return it != _pairIndex.end() && _pairs[it->second].touching > 0;
}

int PhysicsWorld2D::ContactsOf(const Collider2D* self, const Rigidbody2D* selfBody, const Collider2D* other,
                               ContactPoint2D* buffer, int capacity) const {
    const b2Body* selfB2 = selfBody ? selfBody->_b2 : nullptr;
    const b2Body* scan = nullptr;
    if (self && !self->_fixtures.empty()) scan = self->_fixtures.front()->GetBody();
    else if (selfB2) scan = selfB2;
    if (!scan) return 0;
    // A static collider's ground body touches everything: scan the other side's body instead.
    if (scan == _ground && other && !other->_fixtures.empty()) scan = other->_fixtures.front()->GetBody();
    int count = 0;
    for (const b2ContactEdge* e = scan->GetContactList(); e; e = e->next) {
        const b2Contact* c = e->contact;
        if (!c->IsTouching() || !c->IsEnabled()) continue;
        const b2Fixture* fa = c->GetFixtureA();
        const b2Fixture* fb = c->GetFixtureB();
        if (fa->IsSensor() || fb->IsSensor()) continue;
        bool aSelf = self ? ColliderOf(fa) == self : fa->GetBody() == selfB2;
        bool bSelf = self ? ColliderOf(fb) == self : fb->GetBody() == selfB2;
        if (aSelf == bSelf) continue;
        const b2Fixture* mine = aSelf ? fa : fb;
        const b2Fixture* theirs = aSelf ? fb : fa;
        if (other && ColliderOf(theirs) != other) continue;
        const b2Manifold* m = c->GetManifold();
        if (m->pointCount == 0) continue;
        if (!buffer) {
            count += m->pointCount;
            continue;
        }
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        b2Vec2 normal = aSelf ? -wm.normal : wm.normal;  // toward the asking side
        for (int i = 0; i < m->pointCount && count < capacity; ++i) {
            ContactPoint2D& out = buffer[count++];
            out.point = FromB2(wm.points[i]);
            out.normal = FromB2(normal);
            out.separation = wm.separations[i];
            out.normalImpulse = m->points[i].normalImpulse;
            out.tangentImpulse = m->points[i].tangentImpulse;
            out.relativeVelocity = FromB2(theirs->GetBody()->GetLinearVelocityFromWorldPoint(wm.points[i]) -
                                          mine->GetBody()->GetLinearVelocityFromWorldPoint(wm.points[i]));
            out.collider = ColliderOf(theirs);
            out.otherCollider = ColliderOf(mine);
            out.rigidbody = out.collider ? out.collider->_body : nullptr;
            out.otherRigidbody = out.otherCollider ? out.otherCollider->_body : nullptr;
        }
        if (count >= capacity) break;
    }
    return count;
}

// ---- queries -----------------------------------------------------------------------------

struct QueryBox {
    b2AABB aabb;
};

namespace {
template <class Test>
class QueryCallback : public b2QueryCallback {
public:
    QueryCallback(Collider2D** results, int capacity, LayerMask mask, Test& test)
        : _results(results), _capacity(capacity), _mask(mask), _test(test) {}
    bool ReportFixture(b2Fixture* f) override {
        Collider2D* c = ColliderOf(f);
        if (!c || !_mask.Contains(c->GetObject().Layer())) return true;
        for (int i = 0; i < count; ++i)
            if (_results[i] == c) return true;
        if (!_test(f)) return true;
        _results[count++] = c;
        return count < _capacity;
    }
    int count = 0;

private:
    Collider2D** _results;
    int _capacity;
    LayerMask _mask;
    Test& _test;
};

bool PointInFixture(const b2Fixture* f, const b2Vec2& p) {
    const b2Shape* s = f->GetShape();
    // Polygons carry a thin skin; a point inside the core is inside. Rounded boxes and thick
    // edges count their rounding.
    bool rounded = (s->GetType() == b2Shape::e_polygon || s->GetType() == b2Shape::e_edge) &&
                   s->m_radius > b2_polygonRadius * 1.5f;
    if (!rounded) return f->TestPoint(p);
    b2CircleShape dot;
    dot.m_radius = 0;
    dot.m_p = p;
    b2Transform identity;
    identity.SetIdentity();
    return b2TestOverlap(&dot, 0, s, 0, identity, f->GetBody()->GetTransform());
}
}  // namespace

template <class Test>
int PhysicsWorld2D::Query(const QueryBox& box, Collider2D** results, int capacity, LayerMask mask, Test&& test) {
    if (!results || capacity <= 0) return 0;
    FlushPending();
    QueryCallback<std::remove_reference_t<Test>> callback(results, capacity, mask, test);
    _b2->QueryAABB(&callback, box.aabb);
    return callback.count;
}

int PhysicsWorld2D::OverlapPoint(Vec2 point, Collider2D** results, int capacity, LayerMask mask) {
    if (!point.IsFinite()) {
        Log::Error("Physics2D.OverlapPoint: refused a non-finite point");
        return 0;
    }
    QueryBox box{{{point.x - 1e-4f, point.y - 1e-4f}, {point.x + 1e-4f, point.y + 1e-4f}}};
    b2Vec2 p = ToB2(point);
    return Query(box, results, capacity, mask, [&](const b2Fixture* f) { return PointInFixture(f, p); });
}

int PhysicsWorld2D::OverlapCircle(Vec2 center, float radius, Collider2D** results, int capacity, LayerMask mask) {
    if (!center.IsFinite() || !Finite(radius)) {
        Log::Error("Physics2D.OverlapCircle: refused a non-finite centre or radius");
        return 0;
    }
    radius = std::max(radius, 0.0f);
    b2CircleShape circle;
    circle.m_p = ToB2(center);
    circle.m_radius = radius;
    b2Transform identity;
    identity.SetIdentity();
    QueryBox box{{{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}}};
    return Query(box, results, capacity, mask, [&](const b2Fixture* f) {
        return b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform());
    });
}

int PhysicsWorld2D::OverlapBox(Vec2 center, Vec2 size, float angle, Collider2D** results, int capacity, LayerMask mask) {
    if (!center.IsFinite() || !size.IsFinite() || !Finite(angle)) {
        Log::Error("Physics2D.OverlapBox: refused a non-finite centre, size or angle");
        return 0;
    }
    float hx = std::max(std::fabs(size.x) * 0.5f, 1e-4f), hy = std::max(std::fabs(size.y) * 0.5f, 1e-4f);
    b2PolygonShape shape;
    shape.SetAsBox(hx, hy, ToB2(center), angle * Mathf::Deg2Rad);
    shape.m_radius = 0;
    b2Transform identity;
    identity.SetIdentity();
    b2AABB aabb;
    shape.ComputeAABB(&aabb, identity, 0);
    QueryBox box{aabb};
    return Query(box, results, capacity, mask, [&](const b2Fixture* f) {
        return b2TestOverlap(&shape, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform());
    });
}

uint64_t PhysicsWorld2D::StateHash() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (const Rigidbody2D* rb : _bodies) {
        const b2Body* b = rb->_b2;
        mix(b->GetPosition().x);
        mix(b->GetPosition().y);
        mix(b->GetAngle());
        mix(b->GetLinearVelocity().x);
        mix(b->GetLinearVelocity().y);
        mix(b->GetAngularVelocity());
    }
    return h;
}

}  // namespace quibo
