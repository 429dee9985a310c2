/*
 * Wraps one Box2D body behind an API that works in degrees and still answers when there is no
 * Box2D body. A non-null _b2 means Box2D holds the live state; otherwise local fields or the
 * Transform are read and stored. Setters reject non-finite values first, and those that set a
 * velocity or apply a push call Prepare so that pending edits reach Box2D before them. Move
 * targets are only stored here for the next step. The codec at the top converts constraint flags
 * to and from scene JSON.
 */
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld2D.h"

namespace quibo {

namespace {
// Entry i names the bit 1 << i, so the order must follow the enum values 1, 2, 4.
const char* const kConstraintNames[] = {"FreezePositionX", "FreezePositionY", "FreezeRotation"};
b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }
}  // namespace

// Combined names are never written: FreezeAll (7) comes out as three names and None as an empty
// array, and Read turns both back into the same bits.
nlohmann::json FieldCodec<RigidbodyConstraints2D>::Write(const RigidbodyConstraints2D& v, SaveContext&) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < 3; ++i)
        if (static_cast<int>(v) & (1 << i)) a.push_back(kConstraintNames[i]);
    return a;
}

void FieldCodec<RigidbodyConstraints2D>::Read(RigidbodyConstraints2D& v, const nlohmann::json& j, LoadContext& ctx) {
    auto byName = [&ctx](const std::string& name) -> int {
        if (name == "None") return 0;
        if (name == "FreezePosition") return 3;
        if (name == "FreezeAll") return 7;
        for (int i = 0; i < 3; ++i)
            if (name == kConstraintNames[i]) return 1 << i;
        ctx.Fail("unknown constraint \"" + name + "\"");
    };
    if (j.is_number_integer()) {
        // Taken as 64 bits so that the range is checked before the value is narrowed to the enum's
        // int.
        const int64_t bits = j.get<int64_t>();
        if (bits < 0 || bits > 7) ctx.Fail("constraint bits must be 0..7");
        v = static_cast<RigidbodyConstraints2D>(bits);
    } else if (j.is_string()) {
        v = static_cast<RigidbodyConstraints2D>(byName(j.get<std::string>()));
    } else if (j.is_array()) {
        int bits = 0;
        for (const auto& e : j) {
            if (!e.is_string()) ctx.Fail("expected constraint names");
            // OR makes duplicates and overlaps harmless: FreezePosition with FreezePositionX is 3
            // | 1 = 3. An empty array leaves 0, which is None.
            bits |= byName(e.get<std::string>());
        }
        v = static_cast<RigidbodyConstraints2D>(bits);
    } else {
        ctx.Fail("expected constraint names, got " + JsonTypeName(j));
    }
}

Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::Reflect(TypeBuilder<Rigidbody2D>& t) {
    t.Field("bodyType", &Rigidbody2D::bodyType)
        .Field("simulated", &Rigidbody2D::simulated)
        .Field("mass", &Rigidbody2D::mass)
        .Field("useAutoMass", &Rigidbody2D::useAutoMass)
        .Field("useAutoCenterOfMass", &Rigidbody2D::useAutoCenterOfMass)
        .Field("centerOfMass", &Rigidbody2D::centerOfMass)
        .Field("linearDrag", &Rigidbody2D::linearDrag)
        .Field("angularDrag", &Rigidbody2D::angularDrag)
        .Field("gravityScale", &Rigidbody2D::gravityScale)
        .Field("constraints", &Rigidbody2D::constraints)
        .Field("material", &Rigidbody2D::material)
        .Field("collisionDetection", &Rigidbody2D::collisionDetection)
        .Property("Velocity", &Rigidbody2D::Velocity)
        .Property("AngularVelocity", &Rigidbody2D::AngularVelocity)
        .Property("Position", &Rigidbody2D::Position)
        .Property("Rotation", &Rigidbody2D::Rotation)
        .Property("Mass", &Rigidbody2D::Mass)
        .Property("IsSleeping", &Rigidbody2D::IsSleeping)
        .Operation("SetKinematic", &Rigidbody2D::SetKinematic)
        .Operation("WakeUp", &Rigidbody2D::WakeUp)
        .Operation("Sleep", &Rigidbody2D::Sleep);
}

void Rigidbody2D::OnEnable() { GetScene().System<PhysicsWorld2D>().AddBody(*this); }

void Rigidbody2D::OnDisable() {
    if (_world) _world->RemoveBody(*this);
}

// Call only with _b2 set: _world is used here without a null check.
void Rigidbody2D::Prepare() {
    // Game code often edits a field and pushes in the same breath ("make it dynamic, then
    // kick it"): the edit must reach Box2D first, and the body needs its mass.
    _world->ApplyBodySettingsIfEdited(*this);
    _world->FlushIfPending();
}

// Returns true when the caller must stop. Callers test it before looking at _b2, so a bad value is
// logged even when there is no Box2D body.
bool Rigidbody2D::Refuse(const char* what, bool finite) const {
    if (finite) return false;
    Log::Error(std::string("Rigidbody2D.") + what + ": refused a non-finite value on " + GetObject().Path());
    return true;
}

Vec2 Rigidbody2D::Velocity() const { return _b2 ? FromB2(_b2->GetLinearVelocity()) : _velocity; }

void Rigidbody2D::SetVelocity(Vec2 velocity) {
    if (Refuse("SetVelocity", velocity.IsFinite())) return;
    if (_b2) {
        Prepare();
        _b2->SetLinearVelocity(ToB2(velocity));
    } else {
        _velocity = velocity;
    }
}

float Rigidbody2D::AngularVelocity() const {
    return _b2 ? _b2->GetAngularVelocity() * Mathf::Rad2Deg : _angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (Refuse("SetAngularVelocity", std::isfinite(degreesPerSecond))) return;
    if (_b2) {
        Prepare();
        _b2->SetAngularVelocity(degreesPerSecond * Mathf::Deg2Rad);
    } else {
        _angularVelocity = degreesPerSecond;
    }
}

Vec2 Rigidbody2D::Position() const {
    return _b2 ? FromB2(_b2->GetPosition()) : GetTransform().Position().XY();
}

float Rigidbody2D::Rotation() const { return _b2 ? _b2->GetAngle() * Mathf::Rad2Deg : GetTransform().Rotation(); }

void Rigidbody2D::SetPosition(Vec2 position) {
    if (Refuse("SetPosition", position.IsFinite())) return;
    if (_b2) {
        _b2->SetTransform(ToB2(position), _b2->GetAngle());
        // SetTransform does not wake a body, so a sleeping one would hang at its new place without
        // falling.
        if (_b2->GetType() != b2_staticBody) _b2->SetAwake(true);
        if (_constraintJoint) _world->RebuildConstraint(*this);
        _wasAwake = true;
    }
    // Written with or without a Box2D body: Position reads Box2D when there is one and the
    // Transform when there is none, so both must hold the new place.
    GetTransform().SetPosition(position);
}

void Rigidbody2D::SetRotation(float degrees) {
    if (Refuse("SetRotation", std::isfinite(degrees))) return;
    if (_b2) {
        _b2->SetTransform(_b2->GetPosition(), degrees * Mathf::Deg2Rad);
        if (_b2->GetType() != b2_staticBody) _b2->SetAwake(true);
        _wasAwake = true;
    }
    GetTransform().SetRotation(degrees);
}

void Rigidbody2D::MovePosition(Vec2 position) {
    if (Refuse("MovePosition", position.IsFinite())) return;
    // Nothing moves yet, and Position keeps its old answer until the target is used. A second call
    // before then replaces the first.
    _hasMoveTarget = true;
    _moveTarget = position;
}

void Rigidbody2D::MoveRotation(float degrees) {
    if (Refuse("MoveRotation", std::isfinite(degrees))) return;
    _hasMoveRotation = true;
    _moveRotation = degrees;
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    // Without a Box2D body the push is dropped, not kept for later.
    if (Refuse("AddForce", force.IsFinite()) || !_b2) return;
    Prepare();
    // An impulse changes the velocity at once: 6 N·s on 2 kg adds 3 units/s. A force of 6 N adds
    // only 0.05 units/s over a step of 1/60 s. The final true wakes a sleeping body.
    if (mode == ForceMode2D::Impulse) _b2->ApplyLinearImpulseToCenter(ToB2(force), true);
    else _b2->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 position, ForceMode2D mode) {
    if (Refuse("AddForceAtPosition", force.IsFinite() && position.IsFinite()) || !_b2) return;
    Prepare();
    if (mode == ForceMode2D::Impulse) _b2->ApplyLinearImpulse(ToB2(force), ToB2(position), true);
    else _b2->ApplyForce(ToB2(force), ToB2(position), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (Refuse("AddTorque", std::isfinite(torque)) || !_b2) return;
    Prepare();
    if (mode == ForceMode2D::Impulse) _b2->ApplyAngularImpulse(torque, true);
    else _b2->ApplyTorque(torque, true);
}

Vec2 Rigidbody2D::GetPointVelocity(Vec2 worldPoint) const {
    if (!_b2 || !worldPoint.IsFinite()) return Velocity();
    return FromB2(_b2->GetLinearVelocityFromWorldPoint(ToB2(worldPoint)));
}

int Rigidbody2D::GetContacts(ContactPoint2D* buffer, int capacity) const {
    if (!_b2 || !buffer || capacity <= 0) return 0;
    return _world->ContactsOf(nullptr, this, nullptr, buffer, capacity);
}

void Rigidbody2D::SetKinematic(bool kinematic) {
    if (bodyType == RigidbodyType2D::Static) return;
    bodyType = kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic;
    if (_b2) Prepare();
    // Comes after Prepare because WakeUp looks at the type Box2D holds, which Prepare may just
    // have changed.
    WakeUp();
}

void Rigidbody2D::WakeUp() {
    if (_b2 && _b2->GetType() != b2_staticBody) _b2->SetAwake(true);
}

void Rigidbody2D::Sleep() {
    // Box2D also zeroes the velocities and pending forces of a body put to sleep this way.
    if (_b2) _b2->SetAwake(false);
}

bool Rigidbody2D::IsSleeping() const { return !_b2 || !_b2->IsAwake(); }

float Rigidbody2D::Mass() const {
    if (!_b2 || bodyType != RigidbodyType2D::Dynamic) return mass;
    _world->FlushIfPending();
    return _b2->GetMass();
}

float Rigidbody2D::Inertia() const {
    if (!_b2) return 0;
    _world->FlushIfPending();
    b2Vec2 c = _b2->GetLocalCenter();
    // Box2D gives the inertia about the body's origin; subtracting mass × distance² moves it to
    // the centre of mass. With 20 about the origin, 2 kg and a centre at (3, 0): 20 - 2 × 9 = 2.
    return _b2->GetInertia() - _b2->GetMass() * b2Dot(c, c);
}

Vec2 Rigidbody2D::WorldCenterOfMass() const {
    if (!_b2) return Position();
    _world->FlushIfPending();
    return FromB2(_b2->GetWorldCenter());
}

}  // namespace quibo
