/*
 * Carries edits made on components into the Box2D world, mostly by deferred rebuilding. New or
 * changed colliders and joints are marked pending, and BuildCollider and BuildJoint recreate them
 * whole from their current fields, while settings that Box2D can alter in place are applied
 * directly. PushTransforms, SyncColliders and SyncJoints find changes by comparing current values
 * with the _applied, _synced and _built copies, so whoever applies a value must also refresh its
 * copy. FlipTriggers works through the list that SyncColliders fills and so has to follow it. Mass
 * changes are mostly just flagged, through _massDirty and _pendingMass.
 */
#include "engine/physics/PhysicsWorld2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/physics/Box2DBridge.h"

// Bodies, colliders and joints kept in step with their Box2D counterparts: built when they
// arrive, rebuilt when their fields or Transforms change, torn down when they leave.

namespace quibo {

using namespace box2d_bridge;

namespace {

// Box2D mixes friction and restitution into a contact when it is created, so existing contacts
// keep the old values until they are reset. The contact list covers the whole body, hence the
// check for this fixture.
void ResetContactsOf(b2Body* body, const b2Fixture* fixture) {
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        if (c->GetFixtureA() == fixture || c->GetFixtureB() == fixture) {
            c->ResetFriction();
            c->ResetRestitution();
        }
    }
}

// Receives the shapes that a collider's BuildShapes produces and turns each into a fixture on one
// body, with the settings of def. The fixtures are appended to the list passed in, which is how
// DestroyFixtures later finds them.
class FixtureSink : public ShapeBuilder {
public:
    FixtureSink(b2Body* body, Collider2D& collider, std::vector<b2Fixture*>& out, const b2FixtureDef& def)
        : _body(body), _out(out), _def(def) {
        // This is the way back from a fixture to its collider, so the collider must not move or
        // die while the fixture exists.
        _def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    }
    void Add(const b2Shape& shape, float densityScale) override {
        b2FixtureDef def = _def;
        // CreateFixture clones the shape, so the caller may pass a temporary.
        def.shape = &shape;
        // Lets a collider weight its parts: density 2 with a scale of 0.5 gives this fixture
        // density 1.
        def.density = _def.density * densityScale;
        _out.push_back(_body->CreateFixture(&def));
    }

private:
    b2Body* _body;
    std::vector<b2Fixture*>& _out;
    b2FixtureDef _def;
};

// Wakes sleeping, non-static bodies whose broad-phase boxes meet an area. The body under
// construction is skipped because BuildCollider wakes that one itself.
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

// ---- bodies ------------------------------------------------------------------------------

void PhysicsWorld2D::AddBody(Rigidbody2D& rb) {
    Transform& t = rb.GetTransform();
    Vec3 p = t.Position();
    float rotation = t.Rotation();
    // Box2D asserts that a new body's position, angle and velocities are valid numbers, so bad
    // ones are replaced with zero before the definition is filled in.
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
    // The serial survives removal and re-adding; zero means none has been given yet.
    if (rb._serial == 0) rb._serial = NextSerial();
    rb._applied.bodyType = rb.bodyType;
    // Recorded as unconstrained, whatever the field says, so that ApplyBodySettings sees a
    // difference for a frozen axis and builds the constraint joint for the new body.
    rb._applied.constraints = RigidbodyConstraints2D::None;
    rb._depth = Depth(t);
    rb._syncedChainVersion = ChainVersion(&t, nullptr);
    Vec3 s = t.LossyScale();
    rb._syncedScale = s.XY();
    rb._wasAwake = true;
    rb._hasStepFrom = false;
    _bodies.push_back(&rb);
    _bodiesUnsorted = true;
    // Goes before ApplyMass, because it can switch fixed rotation on, which changes the inertia
    // that ApplyMass reads back.
    ApplyBodySettings(rb);
    ApplyMass(rb);

    // Colliders below this body that had a farther body (or none) now move with it.
    std::vector<Collider2D*> below;
    rb.GetObject().GetComponentsInChildren(below, false);
    for (Collider2D* c : below) MarkPending(*c);
    // Joints on this object, or connected to this body, may have been waiting for it to exist.
    for (HingeJoint2D* j : _joints)
        if (&j->GetObject() == &rb.GetObject() || j->connectedBody.Get() == &rb) MarkPending(*j);
}

void PhysicsWorld2D::RemoveBody(Rigidbody2D& rb) {
    if (!rb._b2) return;
    // Its colliders fall to a farther body or the ground at the next build.
    std::vector<Collider2D*> attached = rb._colliders;
    for (Collider2D* c : attached) {
        DestroyFixtures(*c);
        c->_body = nullptr;
        Object::NoteContactHearingChanged();
        MarkPending(*c);
    }
    rb._colliders.clear();
    // DestroyBody also frees the joints still attached to the body, which would leave _joint and
    // _constraintJoint dangling. Both kinds are therefore destroyed and nulled first.
    DestroyBodyJoints(rb);
    if (rb._constraintJoint) {
        _b2->DestroyJoint(rb._constraintJoint);
        rb._constraintJoint = nullptr;
    }
    // The motion is saved on the component, the spin in degrees per second, so that AddBody can
    // start the next body with it.
    rb._velocity = FromB2(rb._b2->GetLinearVelocity());
    rb._angularVelocity = rb._b2->GetAngularVelocity() * Mathf::Rad2Deg;
    _b2->DestroyBody(rb._b2);
    rb._b2 = nullptr;
    rb._world = nullptr;
    _bodies.erase(std::remove(_bodies.begin(), _bodies.end(), &rb), _bodies.end());
}

// Needs rb._b2 to be alive still, since joints are matched by their Box2D bodies. The joints stay
// registered and become pending, so BuildJoint looks at them again.
void PhysicsWorld2D::DestroyBodyJoints(Rigidbody2D& rb) {
    for (HingeJoint2D* j : _joints) {
        if (!j->_joint) continue;
        if (j->_joint->GetBodyA() == rb._b2 || j->_joint->GetBodyB() == rb._b2) {
            DestroyJoint(*j);
            MarkPending(*j);
        }
    }
}

// Brings the Box2D body in line with the public fields, using _applied as the record of what was
// last set. Mass changes are only flagged here, while a changed constraint is rebuilt at once.
void PhysicsWorld2D::ApplyBodySettings(Rigidbody2D& rb) {
    b2Body* b = rb._b2;
    const std::string where = "Rigidbody2D on " + rb.GetObject().Path();
    // Puts the last applied value back into the field, so the component again shows what Box2D
    // uses and the next comparison finds no difference.
    auto refuse = [&](const char* field, float& value, float applied) {
        if (Finite(value)) return false;
        Log::Error(where + ": refused a non-finite " + field);
        value = applied;
        return true;
    };
    const Rigidbody2D::Settings& was = rb._applied;
    refuse("mass", rb.mass, was.mass);
    refuse("linearDrag", rb.linearDrag, was.linearDrag);
    refuse("angularDrag", rb.angularDrag, was.angularDrag);
    refuse("gravityScale", rb.gravityScale, was.gravityScale);

    if (b->GetType() != ToB2Type(rb.bodyType)) {
        b->SetType(ToB2Type(rb.bodyType));
        rb._massDirty = true;
        _pendingMass = true;
    }
    // Negative drag counts as none, though the field itself keeps its negative number.
    b->SetLinearDamping(std::max(0.0f, rb.linearDrag));
    b->SetAngularDamping(std::max(0.0f, rb.angularDrag));
    b->SetGravityScale(rb.gravityScale);
    b->SetBullet(rb.collisionDetection == CollisionDetectionMode2D::Continuous);
    bool fixedRotation = HasFlag(rb.constraints, RigidbodyConstraints2D::FreezeRotation);
    // Changing fixed rotation makes Box2D recompute the mass from the fixtures, so a mass or
    // centre set by hand has to be applied again.
    if (b->IsFixedRotation() != fixedRotation) {
        b->SetFixedRotation(fixedRotation);
        rb._massDirty = true;
        _pendingMass = true;
    }
    if (b->IsEnabled() != rb.simulated) b->SetEnabled(rb.simulated);
    if (!Finite(rb.centerOfMass.x) || !Finite(rb.centerOfMass.y)) {
        Log::Error(where + ": refused a non-finite centerOfMass");
        rb.centerOfMass = was.centerOfMass;
    }
    if (rb.mass != was.mass || rb.useAutoMass != was.useAutoMass || rb.useAutoCenterOfMass != was.useAutoCenterOfMass ||
        !(rb.centerOfMass == was.centerOfMass)) {
        rb._massDirty = true;
        _pendingMass = true;
    }
    const PhysicsMaterial2D* material = rb.material ? rb.material.Get() : nullptr;
    // Only colliders without a sharedMaterial are touched, as the others do not depend on the
    // body's material.
    if (material != was.material) {
        for (Collider2D* c : rb._colliders)
            if (!c->sharedMaterial) ApplyMaterial(*c, MaterialOf(*c, &rb));
    }
    // Decided before _applied is overwritten, because was refers to it. The body type matters too,
    // since RebuildConstraint makes a joint for dynamic bodies only.
    bool constraintsChanged = rb.constraints != was.constraints || rb.bodyType != was.bodyType;
    rb._applied = rb.CurrentSettings();
    if (constraintsChanged) RebuildConstraint(rb);
}

// Starts from the mass data Box2D derives from the fixtures, then replaces the mass, the centre or
// both as the auto flags allow. The inertia is scaled to the new mass and carried over to the new
// centre, so the body keeps the rotational character of its shapes.
void PhysicsWorld2D::ApplyMass(Rigidbody2D& rb) {
    rb._massDirty = false;
    b2Body* b = rb._b2;
    if (!b || b->GetType() != b2_dynamicBody) return;
    b->ResetMassData();
    if (rb.useAutoMass && rb.useAutoCenterOfMass) return;
    b2MassData md;
    b->GetMassData(&md);  // md.I is about the body origin
    // A manual mass has a floor of 0.0001, which also catches zero and negative values.
    const float m = rb.useAutoMass ? md.mass : (rb.mass > 1e-4f ? rb.mass : 1e-4f);
    float centroidI = 0;
    // Subtracting mass times squared distance moves the inertia from the origin to the centre, and
    // the ratio scales it to the new mass. Fixtures of mass 2 and inertia 0.5 centred on the
    // origin, with a manual mass of 6, give 0.5 * (6 / 2) = 1.5.
    if (md.mass > 0) centroidI = (md.I - md.mass * b2Dot(md.center, md.center)) * (m / md.mass);
    if (!rb.useAutoCenterOfMass) md.center = ToB2(rb.centerOfMass);
    else if (md.mass <= 0) md.center.SetZero();
    md.mass = m;
    // Box2D keeps the inertia about the centre and needs it positive; a body of fixture-less or
    // zero-area colliders has none and stays without rotational inertia.
    md.I = centroidI > 0 ? centroidI + m * b2Dot(md.center, md.center) : 0;
    // SetMassData expects inertia about the body origin, which is why the offset was added back:
    // 1.5 with mass 6 and centre (1, 0) is passed as 1.5 + 6 * 1 = 7.5.
    b->SetMassData(&md);
}

// Changes friction and bounce on the live fixtures, so touching contacts carry on instead of
// ending and starting again as in a rebuild. m must point to a material.
void PhysicsWorld2D::ApplyMaterial(Collider2D& c, const PhysicsMaterial2D* m) {
    c._builtMaterial = m;
    for (b2Fixture* f : c._fixtures) {
        f->SetFriction(m->friction);
        f->SetRestitution(m->bounciness);
        ResetContactsOf(f->GetBody(), f);
    }
}

// Replaces the joint that holds frozen axes. It is tied to the world point where the body's centre
// lies at this moment, so PushTransforms calls this again after moving the body.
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
        // The axis is the direction left free: freezing X lets the body slide along (0, 1). With
        // zero stiffness and damping the wheel's spring exerts no force along it, and the joint
        // does not hold rotation.
        def.Initialize(_anchor, b, b->GetWorldCenter(), fx ? b2Vec2(0, 1) : b2Vec2(1, 0));
        def.stiffness = 0;
        def.damping = 0;
        def.collideConnected = true;
        rb._constraintJoint = _b2->CreateJoint(&def);
    }
}

// ---- colliders ---------------------------------------------------------------------------

void PhysicsWorld2D::AddCollider(Collider2D& c) {
    c._world = this;
    if (c._serial == 0) c._serial = NextSerial();
    c._registered = true;
    // Remembering the slot lets RemoveCollider take the collider out without a search.
    c._index = static_cast<uint32_t>(_colliders.size());
    _colliders.push_back(&c);
    MarkPending(c);
}

void PhysicsWorld2D::RemoveCollider(Collider2D& c) {
    // A repeated call does nothing, even from an exit hook, because _registered is cleared before
    // the exit events run.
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
    // Destroying a fixture makes Box2D report its contacts as ended. Those reports must not add
    // new records about a collider that is leaving; EndPairsOf deals with its pairs below.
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
    // The last collider fills the gap, so the order of _colliders is not kept. With four colliders
    // and slot 1 removed, the one from slot 3 moves to slot 1 and its _index follows. If c is
    // itself the last, it is simply popped.
    Collider2D* last = _colliders.back();
    _colliders[c._index] = last;
    last->_index = c._index;
    _colliders.pop_back();
    // Hooks may read the collider's body during the exit events.
    c._body = formerBody;
    // By now c is out of _colliders, _records and the pending list, so hooks that add or remove
    // colliders find those lists in order.
    EndPairsOf(c);
    c._body = nullptr;
    Object::NoteContactHearingChanged();
}

void PhysicsWorld2D::ForgetCollider(Collider2D& c) {
    // A zero count means no ignored pair names this collider, which saves scanning the whole set.
    if (c._ignoreCount == 0) return;
    for (auto it = _ignored.begin(); it != _ignored.end();) {
        // An entry packs two serials into 64 bits, and this collider's may be in either half.
        uint32_t lo = static_cast<uint32_t>(*it), hi = static_cast<uint32_t>(*it >> 32);
        if (lo == c._serial || hi == c._serial) it = _ignored.erase(it);
        else ++it;
    }
    c._ignoreCount = 0;
}

void PhysicsWorld2D::DestroyFixtures(Collider2D& c) {
    if (c._fixtures.empty()) return;
    // Asked of the fixture rather than of _body, because a collider without a Rigidbody2D has its
    // fixtures on _ground. One build puts all of a collider's fixtures on the same body.
    b2Body* body = c._fixtures.front()->GetBody();
    for (b2Fixture* f : c._fixtures) body->DestroyFixture(f);
    c._fixtures.clear();
    if (c._body) {
        // Box2D recomputes the body's mass after each removed fixture, which discards manual
        // values until ApplyMass runs again.
        c._body->_massDirty = true;
        _pendingMass = true;
    }
}

// Climbs from the collider's object to the root and returns the nearest body that is live in this
// world. A body without a _b2 is passed over, so the collider goes to one farther up. Null means
// it belongs on the ground body.
Rigidbody2D* PhysicsWorld2D::FindBodyFor(const Collider2D& c) const {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
        for (const auto& comp : t->GetObject().Components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()))
                if (rb->_b2 && rb->_world == this) return rb;
    }
    return nullptr;
}

// Expresses the collider's transform relative to its body's Box2D pose. Box2D bodies have no
// scale, so scale stays in the result and ends up in the shapes.
Affine2D PhysicsWorld2D::ToBodyFrame(const Collider2D& c, const Rigidbody2D* rb) const {
    Affine2D world = c.GetTransform().LocalToWorld();
    if (!rb) return world;
    const b2Transform& xf = rb->_b2->GetTransform();
    Affine2D inv;  // inverse of the body's rigid frame
    // A rotation is inverted by transposing it, and the offset is then turned the same way. For a
    // body at (3, 0) turned 90 degrees, tx is 0 and ty is 3, so the world point (3, 2) becomes (2,
    // 0): two units along the body's own x axis.
    inv.a = xf.q.c;
    inv.b = -xf.q.s;
    inv.c = xf.q.s;
    inv.d = xf.q.c;
    inv.tx = -(inv.a * xf.p.x + inv.c * xf.p.y);
    inv.ty = -(inv.b * xf.p.x + inv.d * xf.p.y);
    return inv * world;
}

// Rotation and scale terms get a fixed tolerance, while that of the offset grows with distance
// because floats get coarser: 0.00001 near zero, 0.01 at 999.
static bool SameFrame(const Affine2D& x, const Affine2D& y) {
    const float e = 1e-5f;
    return std::fabs(x.a - y.a) <= e && std::fabs(x.b - y.b) <= e && std::fabs(x.c - y.c) <= e &&
           std::fabs(x.d - y.d) <= e && std::fabs(x.tx - y.tx) <= e * (1 + std::fabs(y.tx)) &&
           std::fabs(x.ty - y.ty) <= e * (1 + std::fabs(y.ty));
}

// Recreates the fixtures from scratch on whichever body now owns the collider. The _built values
// stored on the way are what SyncColliders compares against, so a new field that affects the
// fixtures needs to be covered there as well.
void PhysicsWorld2D::BuildCollider(Collider2D& c) {
    // Wake whatever the old shape touched, so that contacts that go on are found again in
    // the next step (Box2D skips contacts between two resting bodies).
    for (b2Fixture* f : c._fixtures) {
        b2Body* own = f->GetBody();
        if (own->GetType() != b2_staticBody) own->SetAwake(true);
        // Must happen before DestroyFixtures, which takes away the very contacts this walk relies
        // on.
        for (b2ContactEdge* e = own->GetContactList(); e; e = e->next)
            if ((e->contact->GetFixtureA() == f || e->contact->GetFixtureB() == f) && e->other->GetType() != b2_staticBody)
                e->other->SetAwake(true);
    }
    DestroyFixtures(c);
    Rigidbody2D* rb = FindBodyFor(c);
    // The _colliders lists have to agree with the _body pointers, since RemoveBody and
    // ApplyBodySettings reach a body's colliders through its list.
    if (c._body != rb) {
        if (c._body) {
            auto& list = c._body->_colliders;
            list.erase(std::remove(list.begin(), list.end(), &c), list.end());
            c._body->_massDirty = true;
        }
        c._body = rb;
        Object::NoteContactHearingChanged();
        if (rb) rb->_colliders.push_back(&c);
    }
    b2Body* body = rb ? rb->_b2 : _ground;
    Affine2D toBody = ToBodyFrame(c, rb);
    c._builtToBody = toBody;
    if (rb) {
        if (body->GetType() != b2_staticBody) body->SetAwake(true);
        // Adding a fixture with density makes Box2D recompute the mass, so manual values must be
        // applied again.
        rb->_massDirty = true;
        _pendingMass = true;
    }
    // Looked up once the body is known, because a collider without its own material can depend on
    // the body's.
    const PhysicsMaterial2D* material = MaterialOf(c, rb);
    c._builtLayer = c.GetObject().Layer();
    c._builtTrigger = c.isTrigger;
    c._builtMaterial = material;
    c._builtShapeHash = c.ShapeFieldsHash();
    // Uses the same end of the chain as SyncColliders, or the two versions could not be compared.
    c._builtChainVersion = ChainVersion(&c.GetTransform(), rb ? &rb->GetTransform() : nullptr);

    b2FixtureDef def;
    // A zero, negative or non-finite density becomes 0, and such a collider adds no mass to its
    // body.
    def.density = Finite(c.density) && c.density > 0 ? c.density : 0.0f;
    def.friction = material->friction;
    def.restitution = material->bounciness;
    def.isSensor = c.isTrigger;
    FixtureSink sink(body, c, c._fixtures, def);
    if (!c.BuildShapes(toBody, sink)) {
        Log::Error(c.TypeName() + " on " + c.GetObject().Path() + ": its fields make no valid shape; it is left out of the simulation");
        // Some shapes may have been added before the failure, so a half-built collider is cleared.
        // The _built values stay, so it is not tried again until something about it changes.
        DestroyFixtures(c);
    }
    // And whatever rests where the shape now is: a door shutting on a resting body, a
    // trigger moved over one, must be noticed.
    if (!c._fixtures.empty()) {
        b2AABB box;
        // Starts inside out, so the first Combine yields exactly the first fixture's box.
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

// ---- joints ------------------------------------------------------------------------------

void PhysicsWorld2D::AddJoint(HingeJoint2D& j) {
    j._world = this;
    j._registered = true;
    _joints.push_back(&j);
    MarkPending(j);
}

void PhysicsWorld2D::RemoveJoint(HingeJoint2D& j) {
    if (!j._registered) return;
    DestroyJoint(j);
    // Taken off the pending list so that no later build meets a joint that has left.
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

// Makes a revolute joint from the current fields, or leaves _joint null when a body is missing or
// a value is unusable. _badValueLogged keeps repeated attempts down to one error until a build
// gets past the checks.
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
        // The connected anchor is chosen so that both anchors meet at one world point, and it is
        // written back to the public field. Without a connected body it is a plain world position.
        j.connectedAnchor = cb ? cb->GetTransform().InverseTransformPoint(worldAnchor) : worldAnchor;
        j._builtConnectedAnchor = j.connectedAnchor;
    }
    Vec2 worldConnected = cb ? cb->GetTransform().TransformPoint(j.connectedAnchor) : j.connectedAnchor;
    // The fixture-less _anchor body takes the place of a connected body when there is none.
    b2Body* bodyA = cb ? cb->_b2 : _anchor;
    b2Body* bodyB = own->_b2;
    b2RevoluteJointDef def;
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    def.localAnchorA = bodyA->GetLocalPoint(ToB2(worldConnected));
    def.localAnchorB = bodyB->GetLocalPoint(ToB2(worldAnchor));
    // The pose at build time counts as angle zero. With body B at 30 degrees and body A at 10, the
    // reference is 20 degrees, and the limits are measured from there.
    def.referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
    def.collideConnected = j.enableCollision;
    def.enableLimit = j.useLimits;
    // Sorted because Box2D requires the lower angle not to exceed the upper: min 45 and max -45
    // act as -45 to 45.
    def.lowerAngle = std::min(j.limits.min, j.limits.max) * Mathf::Deg2Rad;
    def.upperAngle = std::max(j.limits.min, j.limits.max) * Mathf::Deg2Rad;
    def.enableMotor = j.useMotor;
    def.motorSpeed = j.motor.motorSpeed * Mathf::Deg2Rad;
    def.maxMotorTorque = std::max(0.0f, j.motor.maxMotorTorque);
    def.userData.pointer = reinterpret_cast<uintptr_t>(&j);
    j._joint = _b2->CreateJoint(&def);
    j._referenceAngle = def.referenceAngle * Mathf::Rad2Deg;
}

// Looks for edited joints. A change of body, anchor or collision flag calls for a new joint, while
// limits and motor are altered on the live one. Pending joints are passed over, since BuildJoint
// will read their current fields anyway.
void PhysicsWorld2D::SyncJoints() {
    for (HingeJoint2D* j : _joints) {
        if (j->_pending) continue;
        Rigidbody2D* cb = j->connectedBody.Get();
        // connectedAnchor is compared only when it is not automatic, because in automatic mode
        // BuildJoint writes that field itself.
        bool rebuild = cb != j->_builtConnected || j->anchor != j->_builtAnchor ||
                       j->autoConfigureConnectedAnchor != j->_builtAuto || j->enableCollision != j->_builtCollision ||
                       (!j->autoConfigureConnectedAnchor && j->connectedAnchor != j->_builtConnectedAnchor);
        // A joint waiting for a body that has come back (or was destroyed with its body).
        if (!rebuild && !j->_joint) {
            Rigidbody2D* own = j->GetComponent<Rigidbody2D>();
            // These are the body conditions BuildJoint also checks, so a joint whose partner is
            // still inactive is not queued in vain.
            rebuild = own && own->_b2 && (!cb || cb->_b2) && cb != own;
        }
        if (rebuild) {
            MarkPending(*j);
            continue;
        }
        if (!j->_joint) continue;
        // BuildJoint creates nothing but revolute joints, which makes this cast valid.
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

void PhysicsWorld2D::ApplyBodySettingsIfEdited(Rigidbody2D& rb) {
    if (!(rb.CurrentSettings() == rb._applied)) ApplyBodySettings(rb);
}

// Applies edited settings, then moves bodies whose Transforms were written. A changed chain
// version only says that something was written, so the pose is compared before the body is
// touched.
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
                // A body that was moved to another level of the hierarchy no longer fits the order
                // of _bodies.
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
                // Allows for rounding that grows with distance: at (100, 100) the tolerance is
                // 0.0001 + 0.0002 = 0.0003.
                float tolerance = 1e-4f + 1e-6f * (std::fabs(p.x) + std::fabs(p.y));
                float da = rotation - b->GetAngle() * Mathf::Rad2Deg;
                if (std::fabs(dx) > tolerance || std::fabs(dy) > tolerance || std::fabs(da) > 1e-3f) {
                    b->SetTransform(ToB2(p.XY()), rotation * Mathf::Deg2Rad);
                    if (b->GetType() != b2_staticBody) b->SetAwake(true);
                    rb->_wasAwake = true;
                    // The old joint still holds the previous world position and would pull the
                    // body back to it.
                    if (rb->_constraintJoint) RebuildConstraint(*rb);
                }
            }
            Vec3 s = t.LossyScale();
            // Scale is built into the fixtures, so they must be remade. SyncColliders does not
            // compare frames for colliders on the body's own object, which leaves their scale
            // changes to be caught here.
            if (s.x != rb->_syncedScale.x || s.y != rb->_syncedScale.y) {
                rb->_syncedScale = s.XY();
                for (Collider2D* c : rb->_colliders) MarkPending(*c);
            }
        }
    }
}

// Finds edited colliders and picks the mildest remedy: layer and material are changed in place, a
// trigger change is left to FlipTriggers, and a new shape or a move against the body leads to a
// rebuild.
void PhysicsWorld2D::SyncColliders() {
    for (Collider2D* c : _colliders) {
        if (c->_pending) continue;
        int layer = c->GetObject().Layer();
        if (layer != c->_builtLayer) {
            c->_builtLayer = layer;
            // Makes Box2D filter the existing contacts again and look for pairs that the new layer
            // allows.
            for (b2Fixture* f : c->_fixtures) f->Refilter();
        }
        if (c->isTrigger != c->_builtTrigger) {
            // A trigger turned solid (or back) starts its contacts afresh, after this loop:
            // the exit hooks may enable or disable colliders.
            _triggerFlips.push_back(c);
            // Other edits need no check now, as FlipTriggers queues a full rebuild that reads the
            // current fields.
            continue;
        }
        if (const PhysicsMaterial2D* m = MaterialOf(*c, c->_body); m != c->_builtMaterial) ApplyMaterial(*c, m);
        bool rebuild = c->ShapeFieldsHash() != c->_builtShapeHash;
        // A collider on its body's own object cannot move against it.
        if (!rebuild && !(c->_body && &c->_body->GetObject() == &c->GetObject())) {
            uint64_t version = ChainVersion(&c->GetObject().GetTransform(), c->_body ? &c->_body->GetObject().GetTransform() : nullptr);
            if (version != c->_builtChainVersion) {
                // Written, but moved? Rewriting the same pose must not restart contacts.
                c->_builtChainVersion = version;
                // The stored version moves on but _builtToBody does not, so many tiny moves add up
                // against the frame that was built and in the end cause a rebuild.
                rebuild = !SameFrame(ToBodyFrame(*c, c->_body), c->_builtToBody);
            }
        }
        if (rebuild) MarkPending(*c);
    }
}

void PhysicsWorld2D::FlipTriggers() {
    if (_triggerFlips.empty()) return;
    // The list is emptied before the hooks run, so flips queued meanwhile go into a fresh one and
    // do not disturb this loop.
    std::vector<Collider2D*> flips;
    flips.swap(_triggerFlips);
    for (Collider2D* c : flips) {
        if (!c->_registered) continue;  // disabled by an earlier exit hook
        // Updated before the exit hooks run, so the same flip is not detected a second time.
        c->_builtTrigger = c->isTrigger;
        // Pairs of the old kind end first; the rebuild then creates fixtures with the new sensor
        // flag, and their contacts begin anew.
        EndPairsOf(*c);
        MarkPending(*c);
    }
}

}  // namespace quibo
