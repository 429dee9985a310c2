/*
 * Carries a hinge's settings between JSON and the component, enters and leaves the physics world
 * as the component is enabled and disabled, and drives the optional spring. The world owns the
 * making of the Box2D joint; this code only reads its angle and speed through _joint, which is
 * null while no joint holds. The spring uses those readings in FixedUpdate to put torques on the
 * bodies before the world steps.
 */
#include "engine/physics/HingeJoint2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace quibo {

namespace {
// A missing key yields the fallback, and the callers pass the field's current value, so {"min":
// -30} read over the defaults leaves max at 359.
float Number(const nlohmann::json& j, const char* key, float fallback, LoadContext& ctx) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_number()) ctx.Fail(std::string("\"") + key + "\" must be a number");
    return ReadFloat(j[key], ctx);
}
}  // namespace

nlohmann::json FieldCodec<JointAngleLimits2D>::Write(const JointAngleLimits2D& v, SaveContext&) {
    return {{"min", v.min}, {"max", v.max}};
}

void FieldCodec<JointAngleLimits2D>::Read(JointAngleLimits2D& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected {\"min\", \"max\"}, got " + JsonTypeName(j));
    v.min = Number(j, "min", v.min, ctx);
    v.max = Number(j, "max", v.max, ctx);
}

nlohmann::json FieldCodec<JointMotor2D>::Write(const JointMotor2D& v, SaveContext&) {
    return {{"motorSpeed", v.motorSpeed}, {"maxMotorTorque", v.maxMotorTorque}};
}

void FieldCodec<JointMotor2D>::Read(JointMotor2D& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected {\"motorSpeed\", \"maxMotorTorque\"}, got " + JsonTypeName(j));
    v.motorSpeed = Number(j, "motorSpeed", v.motorSpeed, ctx);
    v.maxMotorTorque = Number(j, "maxMotorTorque", v.maxMotorTorque, ctx);
}

nlohmann::json FieldCodec<JointSpring2D>::Write(const JointSpring2D& v, SaveContext&) {
    return {{"targetAngle", v.targetAngle}, {"stiffness", v.stiffness}, {"damping", v.damping}, {"maxTorque", v.maxTorque}};
}

void FieldCodec<JointSpring2D>::Read(JointSpring2D& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object())
        ctx.Fail("expected {\"targetAngle\", \"stiffness\", \"damping\", \"maxTorque\"}, got " + JsonTypeName(j));
    v.targetAngle = Number(j, "targetAngle", v.targetAngle, ctx);
    v.stiffness = Number(j, "stiffness", v.stiffness, ctx);
    v.damping = Number(j, "damping", v.damping, ctx);
    v.maxTorque = Number(j, "maxTorque", v.maxTorque, ctx);
    // Finiteness is tested before sign because NaN compares false with everything and would pass
    // the negative test below.
    if (!std::isfinite(v.targetAngle) || !std::isfinite(v.stiffness) || !std::isfinite(v.damping) ||
        !std::isfinite(v.maxTorque))
        ctx.Fail("spring values must be finite");
    if (v.stiffness < 0 || v.damping < 0 || v.maxTorque < 0)
        ctx.Fail("spring stiffness, damping and maxTorque must not be negative");
}

HingeJoint2D::~HingeJoint2D() = default;

void HingeJoint2D::Reflect(TypeBuilder<HingeJoint2D>& t) {
    t.Field("connectedBody", &HingeJoint2D::connectedBody)
        .Field("anchor", &HingeJoint2D::anchor)
        .Field("connectedAnchor", &HingeJoint2D::connectedAnchor)
        .Field("autoConfigureConnectedAnchor", &HingeJoint2D::autoConfigureConnectedAnchor)
        .Field("enableCollision", &HingeJoint2D::enableCollision)
        .Field("useLimits", &HingeJoint2D::useLimits)
        .Field("limits", &HingeJoint2D::limits)
        .Field("useMotor", &HingeJoint2D::useMotor)
        .Field("motor", &HingeJoint2D::motor)
        .Field("useSpring", &HingeJoint2D::useSpring)
        .Field("spring", &HingeJoint2D::spring)
        .Property("JointAngle", &HingeJoint2D::JointAngle);
}

void HingeJoint2D::OnEnable() { GetScene().System<PhysicsWorld2D>().AddJoint(*this); }

void HingeJoint2D::OnDisable() {
    // _world is null when the joint belongs to no world, and then there is nothing to remove.
    if (_world) _world->RemoveJoint(*this);
}

void HingeJoint2D::FixedUpdate() {
    if (!_joint || !useSpring) return;
    const JointSpring2D& k = spring;
    // The spring is a public field that can change after loading, so it is tested again here:
    // std::clamp would let a NaN torque through to the bodies.
    if (!std::isfinite(k.targetAngle) || !std::isfinite(k.stiffness) || !std::isfinite(k.damping) ||
        !std::isfinite(k.maxTorque))
        return;
    Rigidbody2D* own = AttachedRigidbody();
    if (!own) return;
    // JointAngle and JointSpeed report degrees while stiffness and damping are per radian, hence
    // the conversions. With target 30, angle 0, stiffness 4 and no damping, bend is about 0.524
    // and the torque about 2.09 N·m, which a maxTorque of 1 cuts to 1.
    const float bend = (k.targetAngle - JointAngle()) * Mathf::Deg2Rad;
    // A negative cap would give std::clamp a lower bound above its upper one, which is undefined;
    // zero simply turns the spring off.
    const float cap = std::max(0.0f, k.maxTorque);
    const float torque = std::clamp(k.stiffness * bend - k.damping * JointSpeed() * Mathf::Deg2Rad, -cap, cap);
    // The angle is this body's turn against the connected one: turning this body up and the
    // other back by the same torque bends the joint without turning the pair as a whole.
    own->AddTorque(torque);
    // A joint pinned to the world has no second body, so only this one is turned.
    if (Rigidbody2D* other = connectedBody.Get()) other->AddTorque(-torque);
}

Rigidbody2D* HingeJoint2D::AttachedRigidbody() const { return GetComponent<Rigidbody2D>(); }

float HingeJoint2D::JointAngle() const {
    // The cast is unchecked: whatever is stored in _joint must be a revolute joint. Without one
    // the angle reads as 0, so IsActive is what tells a straight joint from an absent one.
    return _joint ? static_cast<const b2RevoluteJoint*>(_joint)->GetJointAngle() * Mathf::Rad2Deg : 0.0f;
}

float HingeJoint2D::JointSpeed() const {
    return _joint ? static_cast<const b2RevoluteJoint*>(_joint)->GetJointSpeed() * Mathf::Rad2Deg : 0.0f;
}

}  // namespace quibo
