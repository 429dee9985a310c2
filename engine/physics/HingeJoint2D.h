#pragma once
// Pins this object's Rigidbody2D to a connected body (or to the world) at an anchor, leaving
// rotation about it free, with optional angle limits and a motor. Enabled with the
// component. Field edits take effect at the next physics step.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"

class b2Joint;

namespace quibo {

class PhysicsWorld2D;
class Rigidbody2D;

/// Allowed joint angle range in degrees (the connected body's frame to this body's).
struct JointAngleLimits2D {
    float min = 0;
    float max = 359;
    bool operator==(const JointAngleLimits2D&) const = default;
};

/// Drives the joint angle at `motorSpeed` degrees/s with at most `maxMotorTorque` N·m.
struct JointMotor2D {
    float motorSpeed = 0;
    float maxMotorTorque = 10000;
    bool operator==(const JointMotor2D&) const = default;
};

/// A torsion spring toward `targetAngle` degrees: each physics step the two joined bodies get
/// equal and opposite torques of stiffness × (targetAngle − angle) − damping × joint speed
/// (angles in radians here), at most `maxTorque` N·m either way. A little bend gives a little
/// torque, so anything stronger (a drag, a load) bends the joint; the further it is bent, the
/// harder it pulls back, up to the cap. Works beside the motor and the limits.
struct JointSpring2D {
    float targetAngle = 0;
    /// N·m per radian from the target.
    float stiffness = 1;
    /// N·m per radian per second of joint speed.
    float damping = 0;
    float maxTorque = 1;
    bool operator==(const JointSpring2D&) const = default;
};

/// Scene data: {"min": -30, "max": 30}.
template <>
struct FieldCodec<JointAngleLimits2D> {
    static nlohmann::json Write(const JointAngleLimits2D& v, SaveContext&);
    static void Read(JointAngleLimits2D& v, const nlohmann::json& j, LoadContext& ctx);
};
/// Scene data: {"motorSpeed": 90, "maxMotorTorque": 50}.
template <>
struct FieldCodec<JointMotor2D> {
    static nlohmann::json Write(const JointMotor2D& v, SaveContext&);
    static void Read(JointMotor2D& v, const nlohmann::json& j, LoadContext& ctx);
};
/// Scene data: {"targetAngle": 0, "stiffness": 4, "damping": 0.1, "maxTorque": 3}.
template <>
struct FieldCodec<JointSpring2D> {
    static nlohmann::json Write(const JointSpring2D& v, SaveContext&);
    static void Read(JointSpring2D& v, const nlohmann::json& j, LoadContext& ctx);
};

class HingeJoint2D : public Component {
public:
    /// Empty: the joint holds this body to a fixed world point.
    Ref<Rigidbody2D> connectedBody;
    /// Pivot in this object's local space.
    Vec2 anchor;
    /// Pivot in the connected body's local space (a world point without a connected body).
    Vec2 connectedAnchor;
    /// Computes connectedAnchor from where `anchor` is whenever the joint is (re)made.
    bool autoConfigureConnectedAnchor = true;
    /// Whether the two joined bodies still collide with each other.
    bool enableCollision = false;
    bool useLimits = false;
    JointAngleLimits2D limits;
    bool useMotor = false;
    JointMotor2D motor;
    /// A pull toward a rest angle (see JointSpring2D).
    bool useSpring = false;
    JointSpring2D spring;

    ~HingeJoint2D() override;

    /// This object's body.
    Rigidbody2D* AttachedRigidbody() const;
    /// Current angle (degrees) relative to the angle when the joint was made, and its rate.
    float JointAngle() const;
    float JointSpeed() const;
    /// Angle of this body relative to the connected one when the joint was made (degrees).
    float ReferenceAngle() const { return _referenceAngle; }
    /// Whether the joint currently holds in the simulation.
    bool IsActive() const { return _joint != nullptr; }

    static void Reflect(TypeBuilder<HingeJoint2D>& t);

    void OnEnable() override;
    void OnDisable() override;
    /// Drives the spring: runs before the world's step, from the angle the last step left.
    void FixedUpdate() override;

private:
    friend class PhysicsWorld2D;
    PhysicsWorld2D* _world = nullptr;
    b2Joint* _joint = nullptr;
    bool _registered = false;
    bool _pending = false;
    bool _badValueLogged = false;
    float _referenceAngle = 0;
    float _gapBeforeStep = 0;     // pivots apart as the step began (world units)
    float _reachBeforeStep = 0;   // how far the faster pivot was going in the step, at its speed then
    Vec2 _keptOpen;               // what a torn joint's repair leaves of its pivots' gap (B less A)
    // what the joint was made from
    const Rigidbody2D* _builtConnected = nullptr;
    bool _builtHadConnected = false;
    Vec2 _builtAnchor;
    Vec2 _builtConnectedAnchor;
    bool _builtAuto = true;
    bool _builtCollision = false;
    bool _builtUseLimits = false;
    JointAngleLimits2D _builtLimits;
    bool _builtUseMotor = false;
    JointMotor2D _builtMotor;
};

}  // namespace quibo
