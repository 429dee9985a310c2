#pragma once
// A 2-D rigid body. Units: world units (metres), seconds, kilograms, degrees at this API.
//
// The body and its object's Transform stay in step both ways: after each physics step the
// body writes its object's world position and rotation; a Transform moved by game code is
// pushed to the body (a teleport) before the next step or by PhysicsWorld2D::SyncTransforms.
// Tunable fields may be edited at any time and take effect at the next step.
// Non-finite values (NaN, infinity) passed to any method are refused with an error line.
#include <cstdint>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "engine/physics/ContactPoint2D.h"
#include "engine/physics/PhysicsMaterial2D.h"

class b2Body;
class b2Joint;

namespace quibo {

class Collider2D;
class PhysicsWorld2D;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };
enum class CollisionDetectionMode2D { Discrete, Continuous };

/// Bit flags; combine with |.
enum class RigidbodyConstraints2D : int {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePosition = 3,
    FreezeRotation = 4,
    FreezeAll = 7,
};
constexpr RigidbodyConstraints2D operator|(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints2D set, RigidbodyConstraints2D flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

namespace detail {
inline const char* const kBodyTypeNames[] = {"Dynamic", "Kinematic", "Static"};
inline const char* const kForceModeNames[] = {"Force", "Impulse"};
inline const char* const kCollisionDetectionNames[] = {"Discrete", "Continuous"};
}  // namespace detail
template <>
struct EnumNames<RigidbodyType2D> {
    static constexpr const char* const* names = detail::kBodyTypeNames;
    static constexpr int count = 3;
};
template <>
struct EnumNames<ForceMode2D> {
    static constexpr const char* const* names = detail::kForceModeNames;
    static constexpr int count = 2;
};
template <>
struct EnumNames<CollisionDetectionMode2D> {
    static constexpr const char* const* names = detail::kCollisionDetectionNames;
    static constexpr int count = 2;
};

/// Scene data writes constraints as an array of flag names (["FreezePositionX", "FreezeRotation"]),
/// one name ("FreezeAll") or the integer bits.
template <>
struct FieldCodec<RigidbodyConstraints2D> {
    static nlohmann::json Write(const RigidbodyConstraints2D& v, SaveContext&);
    static void Read(RigidbodyConstraints2D& v, const nlohmann::json& j, LoadContext& ctx);
};

class Rigidbody2D : public Component {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    /// Off: the body and its colliders leave the simulation (no contacts, no queries).
    bool simulated = true;
    /// Kilograms; used unless useAutoMass, then the colliders' area × density decides.
    float mass = 1.0f;
    bool useAutoMass = false;
    /// Off: the mass sits at `centerOfMass` (body-local units) instead of the colliders' centroid,
    /// with the colliders' own rotational inertia about it (a weighted toy rights itself).
    bool useAutoCenterOfMass = true;
    Vec2 centerOfMass{};
    /// Linear and angular damping (1/s).
    float linearDrag = 0.0f;
    float angularDrag = 0.05f;
    float gravityScale = 1.0f;
    RigidbodyConstraints2D constraints = RigidbodyConstraints2D::None;
    /// Material of every attached collider that has no material of its own.
    Asset<PhysicsMaterial2D> material;
    /// Continuous: swept against other moving bodies too (fast small bodies such as bullets).
    CollisionDetectionMode2D collisionDetection = CollisionDetectionMode2D::Discrete;

    ~Rigidbody2D() override;

    bool IsKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }
    bool IsDynamic() const { return bodyType == RigidbodyType2D::Dynamic; }
    /// Kinematic or dynamic (bindable: a scripted event lets a held body fall). A static body
    /// is left alone.
    void SetKinematic(bool kinematic);

    /// Linear velocity in units/s.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 velocity);
    /// Angular velocity in degrees/s, counter-clockwise positive.
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    /// Body origin (the object's world position) and rotation in degrees.
    Vec2 Position() const;
    float Rotation() const;
    /// Teleports the body (and its object) now.
    void SetPosition(Vec2 position);
    void SetRotation(float degrees);
    /// Moves to the target during the next step: a kinematic body sweeps there (pushing
    /// dynamic bodies on the way), any other body is placed there before the step.
    void MovePosition(Vec2 position);
    void MoveRotation(float degrees);

    /// Force (N) for the next step, or an impulse (N·s) applied at once, at the centre of mass.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    /// Force or impulse at a world point (also turns the body).
    void AddForceAtPosition(Vec2 force, Vec2 position, ForceMode2D mode = ForceMode2D::Force);
    void AddImpulse(Vec2 impulse) { AddForce(impulse, ForceMode2D::Impulse); }
    void AddImpulseAtPosition(Vec2 impulse, Vec2 position) { AddForceAtPosition(impulse, position, ForceMode2D::Impulse); }
    /// Torque (N·m) for the next step, or an angular impulse (N·m·s), counter-clockwise positive.
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
    /// Velocity of the body's material at a world point.
    Vec2 GetPointVelocity(Vec2 worldPoint) const;

    /// Current solid contact points of every attached collider, normals pointing toward
    /// this body; at most `capacity` are written. Returns how many were written.
    int GetContacts(ContactPoint2D* buffer, int capacity) const;

    void WakeUp();
    void Sleep();
    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    /// Mass in kg as simulated for a dynamic body; a kinematic or static body (which Box2D gives
    /// no mass) answers its `mass` field.
    float Mass() const;
    /// Rotational inertia about the centre of mass (kg·units²).
    float Inertia() const;
    Vec2 WorldCenterOfMass() const;
    /// Colliders currently attached (this object and children without a nearer body).
    const std::vector<Collider2D*>& AttachedColliders() const { return _colliders; }

    static void Reflect(TypeBuilder<Rigidbody2D>& t);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld2D;
    friend class Collider2D;
    friend class HingeJoint2D;
    bool Refuse(const char* what, bool finite) const;
    void Prepare();

    PhysicsWorld2D* _world = nullptr;
    b2Body* _b2 = nullptr;
    b2Joint* _constraintJoint = nullptr;
    std::vector<Collider2D*> _colliders;
    uint32_t _serial = 0;
    int _depth = 0;
    bool _massDirty = true;
    bool _wasAwake = false;
    bool _badPoseLogged = false;
    // The tunable fields as last pushed to Box2D: an edit shows as a snapshot that differs.
    struct Settings {
        RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
        bool simulated = true;
        float mass = 1.0f;
        bool useAutoMass = false;
        bool useAutoCenterOfMass = true;
        Vec2 centerOfMass{};
        float linearDrag = 0;
        float angularDrag = 0.05f;
        float gravityScale = 1;
        RigidbodyConstraints2D constraints = RigidbodyConstraints2D::None;
        const PhysicsMaterial2D* material = nullptr;
        CollisionDetectionMode2D collisionDetection = CollisionDetectionMode2D::Discrete;
        bool operator==(const Settings&) const = default;
    };
    Settings CurrentSettings() const {
        return {bodyType,     simulated,    mass,        useAutoMass,
                useAutoCenterOfMass, centerOfMass, linearDrag, angularDrag,
                gravityScale, constraints,  material ? material.Get() : nullptr, collisionDetection};
    }
    Settings _applied;
    uint64_t _syncedChainVersion = ~0ull;
    Vec2 _syncedScale{1, 1};
    // MovePosition / MoveRotation for the next step
    bool _hasMoveTarget = false;
    bool _hasMoveRotation = false;
    Vec2 _moveTarget;
    float _moveRotation = 0;
    Vec2 _velocityBeforeMove;
    float _angularVelocityBeforeMove = 0;
    // the pose before the last step (radians), and the Transform's own while a frame is drawn
    bool _hasStepFrom = false;
    Vec2 _stepFrom;
    float _stepFromAngle = 0;
    Transform::LocalPose _poseWhileDrawn;
    // kept while there is no Box2D body (inactive object)
    Vec2 _velocity;
    float _angularVelocity = 0;
};

}  // namespace quibo
