#pragma once
// The scene's 2-D physics world (a SceneSystem): owns the Box2D world and bridges it to
// Rigidbody2D, the colliders and HingeJoint2D.
//
// One FixedStep(dt):
//   1. push game-code changes to Box2D: moved Transforms (teleports), edited body, collider
//      and joint fields, layer changes, colliders and joints created since the last step;
//   2. b2World::Step(dt, velocityIterations, positionIterations);
//   3. write every moving body's pose to its object's Transform (parents before children);
//      gameplay reads these, the physics state; only while the frame is drawn does a moving
//      body's Transform show it between its last two states (Draw, put back by AfterDraw), so
//      motion is even at any display rate;
//   4. dispatch the contact events collected during the step: trigger enter / stay / exit and
//      collision enter / stay / exit, to the components of the collider's object and, when
//      it is another object, of its rigid body's object. Stay is sent every step for every
//      touching pair (sleeping bodies included). Box2D's callbacks only record; no game
//      code ever runs while the Box2D world is locked.
//
// Disabling or destroying a collider (or its object) ends its contacts at once: exit/end hooks
// run from inside its OnDisable, before the call that disabled it returns, so a hook never
// sees a pair whose collider is gone. Objects being destroyed receive no hooks.
//
// Trigger pairs: two triggers report to each other when at least one has a dynamic body
// (Box2D only pairs shapes when one body is dynamic; a trigger on a kinematic body sees only
// dynamic bodies).
//
// Collisions are filtered by the project's layer matrix (Layers::Collides) and by pairs of
// colliders told to ignore each other; both take effect at the next step, for existing
// contacts too (they end with exit events).
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "engine/physics/PairIndex.h"
#include <vector>

#include "engine/core/LayerMask.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Transform.h"
#include "engine/core/Vec2.h"
#include "engine/physics/ContactPoint2D.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Contact;
class b2Shape;
class b2Joint;

namespace quibo {

class Scene;
class Collider2D;
class Rigidbody2D;
class HingeJoint2D;
struct PhysicsMaterial2D;
struct Collision2D;

class PhysicsWorld2D : public SceneSystem {
public:
    explicit PhysicsWorld2D(Scene& scene);
    ~PhysicsWorld2D() override;

    /// Solver iterations per step; these three start from "physics" in project.json.
    int velocityIterations = 8;
    int positionIterations = 3;
    /// Box2D steps per physics step, each of an equal share of it: joints between bodies of very
    /// different masses hold together better in smaller steps. 1 unless project.json says more.
    int subSteps = 1;

    void FixedStep(float dt) override;
    /// How many steps have had to close a hinge that their own travel tore open (see FixedStep).
    int TornJointRepairs() const { return _tornJointRepairs; }
    void Draw() override;
    void AfterDraw() override;
    int Order() const override { return -100; }

    /// Gravity in units/s², (0, -9.81) unless set. Non-finite values are refused.
    Vec2 Gravity() const;
    void SetGravity(Vec2 gravity);

    /// Pushes moved Transforms and pending colliders/joints to Box2D now (also done before
    /// every step).
    void SyncTransforms();

    /// Overlap queries into a caller-owned buffer; they return the number written (at most
    /// `capacity`) and allocate nothing. Triggers are included; colliders of non-simulated
    /// bodies are not. Each collider appears once.
    int OverlapPoint(Vec2 point, Collider2D** results, int capacity, LayerMask mask);
    int OverlapCircle(Vec2 center, float radius, Collider2D** results, int capacity, LayerMask mask);
    /// A box of `size` centred at `center`, turned by `angle` degrees.
    int OverlapBox(Vec2 center, Vec2 size, float angle, Collider2D** results, int capacity, LayerMask mask);

    void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore);
    bool GetIgnoreCollision(const Collider2D& a, const Collider2D& b) const;

    /// Hash of every body's position, angle and velocities (bit patterns), for determinism checks.
    uint64_t StateHash() const;
    int BodyCount() const { return static_cast<int>(_bodies.size()); }
    /// Touching collider pairs as of the last dispatch.
    int TouchingPairCount() const;
    b2World& Box2DWorld() { return *_b2; }

    // ---- used by the physics components ----
    void AddBody(Rigidbody2D& body);
    void RemoveBody(Rigidbody2D& body);
    void AddCollider(Collider2D& collider);
    void RemoveCollider(Collider2D& collider);
    void ForgetCollider(Collider2D& collider);  // destruction: drop its ignore pairs
    void AddJoint(HingeJoint2D& joint);
    void RemoveJoint(HingeJoint2D& joint);
    /// Builds colliders, joints and masses that wait to be built.
    void FlushPending();
    void FlushIfPending() {
        if (!_pendingColliders.empty() || !_pendingJoints.empty() || _pendingMass) FlushPending();
    }
    void ApplyBodySettings(Rigidbody2D& body);
    void ApplyBodySettingsIfEdited(Rigidbody2D& body);
    void ApplyMass(Rigidbody2D& body);
    void RebuildConstraint(Rigidbody2D& body);
    int ContactsOf(const Collider2D* self, const Rigidbody2D* selfBody, const Collider2D* other,
                   ContactPoint2D* buffer, int capacity) const;
    bool AreTouching(const Collider2D& a, const Collider2D& b) const;

private:
    class Listener;
    struct Record {
        Collider2D* a;
        Collider2D* b;
        Vec2 relativeVelocity;  // b's body minus a's, before solving
        bool begin;
        bool sensor;
    };
    struct Pair {
        Collider2D* a;  // lower serial
        Collider2D* b;
        Vec2 enterVelocity;
        int touching = 0;  // touching fixture contacts between the two colliders
        bool sensor = false;
        bool wasTouching = false;  // enter sent, exit not yet
        bool began = false;        // a contact began since the last dispatch
        bool dead = false;
        uint8_t entered = 0;       // sides (bit 0: a, bit 1: b) that heard the enter
        // The contact hooks each side's objects override, as of hooksEpoch (see HooksOf).
        uint8_t hooks[2] = {0, 0};
        uint32_t hooksEpoch = 0;
    };

    void PushTransforms();
    void SyncColliders();
    void FlipTriggers();
    void SyncJoints();
    void WriteBack();
    void ProcessRecords();
    void Dispatch();
    static bool SideHears(Pair& pair, int side, int kind);
    static uint8_t HooksOf(Pair& pair, int side);
    void DeliverTrigger(Pair& pair, int kind);
    void DeliverCollision(Pair& pair, int kind);
    template <class Call> void DeliverToSide(Pair& pair, Collider2D& self, int kind, uint8_t hook, Call&& call);
    void EndPairsOf(Collider2D& collider);
    void KillPair(Pair& pair);
    void BuildCollider(Collider2D& collider);
    /// Friction and bounciness of built fixtures, changed in place (contacts keep going).
    void ApplyMaterial(Collider2D& collider, const PhysicsMaterial2D* material);
    void DestroyFixtures(Collider2D& collider);
    void BuildJoint(HingeJoint2D& joint);
    void DestroyJoint(HingeJoint2D& joint);
    void DestroyBodyJoints(Rigidbody2D& body);
    /// Queues a registered collider or joint for (re)building at the next flush, once.
    void MarkPending(Collider2D& collider);
    void MarkPending(HingeJoint2D& joint);
    void SortBodies();
    // A hinge whose two pivots a step has pulled this far apart (world units, and by at least the
    // opening, within what its pivots travelled) is torn: what the step tore is given back at once
    // by moving the bodies of its limb, in rounds until every joint is within the tolerance of
    // its aim. Hard landings of the creature tear 0.045-0.07; walking stays under 0.045.
    static constexpr float kTornJointGap = 0.045f;
    static constexpr float kTornJointOpening = 0.02f;
    static constexpr float kJointRepairTolerance = 0.002f;
    static constexpr int kJointRepairRounds = 8;
    void NoteJointGaps(float dt);
    static bool IsTorn(const b2Joint& joint);
    bool JointTornOpen() const;
    void CloseTornJoints();
    int _tornJointRepairs = 0;
    Rigidbody2D* FindBodyFor(const Collider2D& collider) const;
    Affine2D ToBodyFrame(const Collider2D& collider, const Rigidbody2D* body) const;
    template <class Test> int Query(const struct QueryBox& box, Collider2D** results, int capacity, LayerMask mask, Test&& test);
    static uint64_t PairKey(const Collider2D& a, const Collider2D& b);

    Scene& _scene;
    std::unique_ptr<b2World> _b2;
    std::unique_ptr<Listener> _listener;
    b2Body* _ground = nullptr;  // holds static colliders
    b2Body* _anchor = nullptr;  // fixture-less: world end of joints and frozen axes
    std::vector<Rigidbody2D*> _bodies;  // parents before children
    std::vector<Collider2D*> _colliders;
    std::vector<HingeJoint2D*> _joints;
    std::vector<Collider2D*> _pendingColliders;
    std::vector<HingeJoint2D*> _pendingJoints;
    std::vector<Collider2D*> _triggerFlips;
    std::vector<Rigidbody2D*> _drawnBetweenSteps;  // Transforms lent to drawing, parents first
    std::vector<Record> _records;
    std::vector<Pair> _pairs;
    PairIndex _pairIndex;
    std::unordered_set<uint64_t> _ignored;
    uint32_t _nextSerial = 0;
    bool _bodiesUnsorted = false;
    bool _pendingMass = false;
    bool _recordsSuppressed = false;

    friend class Listener;
    friend class Collider2D;
};

}  // namespace quibo
