/*
 * Keeps each pose as local values and derives world values by walking up the parent chain at every
 * read, so a moved parent shows in its children at once. World setters convert their argument into
 * the parent's space and hand it to the local setters, which store it and call Touch. Touch marks
 * just the transform written to; its descendants' versions stay as they were. SetParent and
 * DetachFromParent keep the parent pointer and the parent's child list in step.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"

namespace quibo {

static Affine2D MakeTRS(Vec3 p, float degrees, Vec3 s) { return Affine2D::TRS(p.XY(), degrees, s.XY()); }

void Transform::Touch() {
    ++_version;
    hasChanged = true;
}

// The setters go through Touch, so the version and flag are saved first and put back last. The
// Vec2 overload of SetPosition keeps the current world z.
void Transform::SetPoseUncounted(Vec2 position, float degrees) {
    const uint64_t version = _version;
    const bool changed = hasChanged;
    SetPosition(position);
    SetRotation(degrees);
    _version = version;
    hasChanged = changed;
}

void Transform::SetLocalPosition(Vec3 p) {
    _localPosition = p;
    Touch();
}

void Transform::SetLocalRotation(float degrees) {
    _localRotation = degrees;
    Touch();
}

void Transform::SetLocalScale(Vec3 s) {
    _localScale = s;
    Touch();
}

// A level flips the sign when its x and y scales have opposite signs, so two mirrored levels
// cancel out.
static float MirrorSign(const Transform* t) {
    float sign = 1;
    for (; t; t = t->Parent()) {
        Vec3 s = t->LocalScale();
        if (s.x * s.y < 0) sign = -sign;
    }
    return sign;
}

Affine2D Transform::LocalToWorld() const {
    Affine2D m = MakeTRS(_localPosition, _localRotation, _localScale);
    // Each ancestor multiplies on the left, so a point passes through the nearest parent first and
    // the root last.
    for (const Transform* p = _parent; p; p = p->_parent)
        m = MakeTRS(p->_localPosition, p->_localRotation, p->_localScale) * m;
    return m;
}

Vec3 Transform::Position() const {
    if (!_parent) return _localPosition;
    Affine2D m = _parent->LocalToWorld();
    Vec2 xy = m.Apply(_localPosition.XY());
    return {xy.x, xy.y, _parent->Position().z + _localPosition.z};
}

void Transform::SetPosition(Vec3 p) {
    if (!_parent) {
        SetLocalPosition(p);
        return;
    }
    Vec2 local = _parent->WorldToLocal().Apply(p.XY());
    SetLocalPosition({local.x, local.y, p.z - _parent->Position().z});
}

float Transform::Rotation() const {
    // Mirror first, then rotate, at every level: world = parent world + mirror sign * local.
    if (!_parent) return _localRotation;
    return _parent->Rotation() + MirrorSign(_parent) * _localRotation;
}

void Transform::SetRotation(float degrees) {
    if (!_parent) {
        SetLocalRotation(degrees);
        return;
    }
    float parentRotation = _parent->Rotation();
    // The sign is 1 or -1, so multiplying by it undoes it. Under a once-mirrored parent at 30
    // degrees, world 10 gives (10 - 30) * -1 = 20, and Rotation reads back 30 - 20 = 10.
    SetLocalRotation((degrees - parentRotation) * MirrorSign(_parent));
}

void Transform::SetPositionAndRotation(Vec3 p, float degrees) {
    SetPosition(p);
    SetRotation(degrees);
}

Vec3 Transform::LossyScale() const {
    Vec3 s = _localScale;
    for (const Transform* p = _parent; p; p = p->_parent) s = {s.x * p->_localScale.x, s.y * p->_localScale.y, s.z * p->_localScale.z};
    return s;
}

void Transform::DetachFromParent() {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent && (parent == this || parent->IsChildOf(*this))) return;  // would make a cycle
    // Read the world pose before the links change, because it is derived from the old parent
    // chain.
    Vec3 position = Position();
    float rotation = Rotation();
    Vec3 scale = LossyScale();
    DetachFromParent();
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    if (worldPositionStays) {
        if (_parent) {
            Vec3 ps = _parent->LossyScale();
            // World scale 3 under parent scale 2 gives local 1.5; under a parent scale of almost
            // zero the world value is kept undivided.
            auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
            _localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
        } else {
            _localScale = scale;
        }
        SetPosition(position);
        SetRotation(rotation);
    }
    Touch();
    _owner->OnParentChanged();
}

int Transform::SiblingIndex() const {
    if (!_parent) return 0;
    auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* p = this; p; p = p->_parent)
        if (p == &ancestor) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            current = current->_parent;
            if (!current) return nullptr;
            continue;
        }
        const Transform* found = nullptr;
        // The first child with the name wins and there is no backtracking: with two children
        // called "Body", "Body/Foot" looks for Foot in the first one alone.
        for (Transform* child : current->_children) {
            if (child->_owner->Name() == name) {
                found = child;
                break;
            }
        }
        if (!found) return nullptr;
        current = found;
    }
    return const_cast<Transform*>(current);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return *t;
}

}  // namespace quibo
