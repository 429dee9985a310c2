#include "engine/physics/PhysicsWorld2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Scene.h"
#include "engine/physics/Box2DBridge.h"

// The world's lifetime and its step. The other rooms: PhysicsWorld2DSync.cpp (bodies,
// colliders and joints kept in step with Box2D), PhysicsWorld2DContacts.cpp (contact records
// and their hooks), PhysicsWorld2DQueries.cpp (overlap queries).

namespace quibo {

using namespace box2d_bridge;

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

PhysicsWorld2D::PhysicsWorld2D(Scene& scene) : _scene(scene) {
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
    _pairIndex.Reserve(1024);
    _drawnBetweenSteps.reserve(256);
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


void PhysicsWorld2D::MarkPending(Collider2D& c) {
    if (!c._registered || c._pending) return;
    c._pending = true;
    _pendingColliders.push_back(&c);
}

void PhysicsWorld2D::MarkPending(HingeJoint2D& j) {
    if (!j._registered || j._pending) return;
    j._pending = true;
    _pendingJoints.push_back(&j);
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

    for (Rigidbody2D* rb : _bodies) {
        rb->_stepFrom = FromB2(rb->_b2->GetPosition());
        rb->_stepFromAngle = rb->_b2->GetAngle();
        rb->_hasStepFrom = true;
    }

    // Forces added for this step act over every sub-step, then end with it.
    const int parts = std::max(1, subSteps);
    _b2->SetAutoClearForces(false);
    NoteJointGaps(dt);
    for (int i = 0; i < parts; ++i) _b2->Step(dt / parts, velocityIterations, positionIterations);
    _b2->ClearForces();
    // Box2D's time of impact stops a fast body where it first touches a solid but leaves the
    // bodies jointed to it where the whole sub-step took them: a shin whipped against a wall
    // is left behind its knee, the joint torn open by the rest of the step's travel. Only the
    // next step's position solver would close it, a frame later, and that frame shows the limb
    // apart. It is closed now by moving that limb's bodies; an ordinary step tears nothing, and
    // only two passes over the joints (one before the step, one after) are spent on it.
    if (JointTornOpen()) CloseTornJoints();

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

void PhysicsWorld2D::Draw() {
    // The usual fixed-step interpolation: a frame drawn a share f of a step past the last
    // step shows each moving body at f of the way from its state before that step to its
    // state after it (one step behind, but even at any display rate).
    _drawnBetweenSteps.clear();
    // Bodies added since the last step are not in parent order yet (sorting here would change
    // the order the next step runs in): that one frame shows the physics state.
    if (_bodiesUnsorted) return;
    const float f = _scene.Time().stepFraction;
    for (Rigidbody2D* rb : _bodies) {
        const b2Body* b = rb->_b2;
        if (!rb->_hasStepFrom || b->GetType() == b2_staticBody) continue;
        const b2Vec2& to = b->GetPosition();
        const float toAngle = b->GetAngle();
        // A child body is always placed: its parent may just have been.
        if (rb->_depth == 0 && to.x == rb->_stepFrom.x && to.y == rb->_stepFrom.y && toAngle == rb->_stepFromAngle) continue;
        Transform& t = rb->GetObject().GetTransform();
        // Moved by game code since the step (a teleport): drawn where it was put.
        if (ChainVersion(&t, nullptr) != rb->_syncedChainVersion) continue;
        rb->_poseWhileDrawn = t.GetLocalPose();
        _drawnBetweenSteps.push_back(rb);
        const Vec2 p = rb->_stepFrom + (FromB2(to) - rb->_stepFrom) * f;
        const float angle = rb->_stepFromAngle + (toAngle - rb->_stepFromAngle) * f;
        t.SetPoseUncounted(p, angle * Mathf::Rad2Deg);
    }
}

void PhysicsWorld2D::AfterDraw() {
    // Children first: each puts back its own local pose.
    for (auto it = _drawnBetweenSteps.rbegin(); it != _drawnBetweenSteps.rend(); ++it)
        (*it)->GetObject().GetTransform().SetLocalPoseUncounted((*it)->_poseWhileDrawn);
    _drawnBetweenSteps.clear();
}

namespace {

// One body's share of a joint's correction: its inverse mass and its inverse moment of inertia
// about its centre of mass (nothing for bodies the step does not move).
struct Share {
    float invMass = 0, invInertia = 0;
};

Share ShareOf(const b2Body& b) {
    if (b.GetType() != b2_dynamicBody) return {};
    const float m = b.GetMass();
    if (!(m > 0)) return {};
    const b2Vec2 c = b.GetLocalCenter();
    const float i = b.GetInertia() - m * b2Dot(c, c);
    return {1 / m, b.IsFixedRotation() || !(i > 0) ? 0.0f : 1 / i};
}

// Moves a hinge's two bodies, each by its share (as Box2D's own position solver does it), until
// its pivots are `target` apart (pivot B less pivot A); returns how far off they were.
float PullHinge(b2Joint& j, b2Vec2 target) {
    b2Body& a = *j.GetBodyA();
    b2Body& b = *j.GetBodyB();
    const b2Vec2 pa = j.GetAnchorA(), pb = j.GetAnchorB();
    const b2Vec2 error = pb - pa - target;
    const float off = error.Length();
    if (off <= 1e-4f) return off;
    const Share sa = ShareOf(a), sb = ShareOf(b);
    const b2Vec2 ra = pa - a.GetWorldCenter(), rb = pb - b.GetWorldCenter();
    b2Mat22 k;
    k.ex.x = sa.invMass + sb.invMass + sa.invInertia * ra.y * ra.y + sb.invInertia * rb.y * rb.y;
    k.ex.y = -sa.invInertia * ra.x * ra.y - sb.invInertia * rb.x * rb.y;
    k.ey.x = k.ex.y;
    k.ey.y = sa.invMass + sb.invMass + sa.invInertia * ra.x * ra.x + sb.invInertia * rb.x * rb.x;
    const b2Vec2 push = -k.Solve(error);  // zero when neither body can move
    // Turn each body about its centre of mass, then place its origin from the new centre.
    auto move = [](b2Body& body, const Share& s, b2Vec2 p, b2Vec2 r) {
        if (s.invMass == 0) return;
        const b2Vec2 centre = body.GetWorldCenter() + s.invMass * p;
        const float angle = body.GetAngle() + s.invInertia * b2Cross(r, p);
        body.SetTransform(centre - b2Mul(b2Rot(angle), body.GetLocalCenter()), angle);
    };
    move(a, sa, -push, ra);
    move(b, sb, push, rb);
    return off;
}

}  // namespace

void PhysicsWorld2D::CloseTornJoints() {
    ++_tornJointRepairs;
    // The joints alone, directly: no contacts, no Box2D step, nothing of the solver's memory
    // (the next step starts from the impulses this one left). A torn joint gives back what the
    // step tore; every other joint keeps the gap it has (a limb laid out as it grows closes the
    // ordinary way), so only the torn limb's bodies move. Closing the knee moves the thigh, which
    // opens the hip a little: a few rounds.
    for (b2Joint* j = _b2->GetJointList(); j; j = j->GetNext()) {
        HingeJoint2D* hinge = HingeOf(*j);
        if (!hinge) continue;
        const b2Vec2 open = j->GetAnchorB() - j->GetAnchorA();
        const float gap = open.Length();
        const b2Vec2 keep = IsTorn(*j) && gap > 0 ? (hinge->_gapBeforeStep / gap) * open : open;
        hinge->_keptOpen = {keep.x, keep.y};
    }
    for (int round = 0; round < kJointRepairRounds; ++round) {
        float worst = 0;
        for (b2Joint* j = _b2->GetJointList(); j; j = j->GetNext()) {
            const HingeJoint2D* hinge = HingeOf(*j);
            if (hinge && j->IsEnabled()) worst = std::max(worst, PullHinge(*j, {hinge->_keptOpen.x, hinge->_keptOpen.y}));
        }
        if (worst <= kJointRepairTolerance) break;
    }
}

void PhysicsWorld2D::NoteJointGaps(float dt) {
    for (b2Joint* j = _b2->GetJointList(); j; j = j->GetNext()) {
        HingeJoint2D* hinge = HingeOf(*j);
        if (!hinge) continue;
        const b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
        hinge->_gapBeforeStep = b2Distance(a, b);
        const float speed = std::max(j->GetBodyA()->GetLinearVelocityFromWorldPoint(a).Length(),
                                     j->GetBodyB()->GetLinearVelocityFromWorldPoint(b).Length());
        hinge->_reachBeforeStep = speed * dt;
    }
}

bool PhysicsWorld2D::IsTorn(const b2Joint& j) {
    // Only what this step's travel tore: a joint made open (a limb laid out as it grows) or one
    // pulled apart by slow contacts (a limb wedged in the ground) closes the ordinary way, over
    // the steps that follow.
    const HingeJoint2D* hinge = HingeOf(const_cast<b2Joint&>(j));
    if (!hinge || !j.IsEnabled()) return false;
    const float now = b2Distance(j.GetAnchorA(), j.GetAnchorB());
    const float opened = now - hinge->_gapBeforeStep;
    return now > kTornJointGap && opened > kTornJointOpening && hinge->_reachBeforeStep > opened;
}

bool PhysicsWorld2D::JointTornOpen() const {
    for (b2Joint* j = _b2->GetJointList(); j; j = j->GetNext())
        if (IsTorn(*j)) return true;
    return false;
}

void PhysicsWorld2D::SortBodies() {
    std::stable_sort(_bodies.begin(), _bodies.end(), [](const Rigidbody2D* a, const Rigidbody2D* b) {
        if (a->_depth != b->_depth) return a->_depth < b->_depth;
        return a->_serial < b->_serial;
    });
    _bodiesUnsorted = false;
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
