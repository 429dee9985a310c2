#pragma once
// Position (with z), rotation about the view axis in degrees, and scale, relative to a parent.
// World values are derived from the parent chain on demand; hierarchies here are shallow.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Affine2D.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"

namespace quibo {

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Object& GetObject() const { return *_owner; }

    Vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p);
    float LocalRotation() const { return _localRotation; }
    void SetLocalRotation(float degrees);
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec3 s);

    /// World position; z adds up along the parent chain.
    Vec3 Position() const;
    void SetPosition(Vec3 p);
    void SetPosition(Vec2 p) { SetPosition(Vec3(p, Position().z)); }
    /// World rotation in degrees (mirrored parents turn the child the other way).
    float Rotation() const;
    void SetRotation(float degrees);
    void SetPositionAndRotation(Vec3 p, float degrees);
    /// World scale as the product of the chain's scales (no skew).
    Vec3 LossyScale() const;

    Affine2D LocalToWorld() const;
    Affine2D WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vec2 TransformPoint(Vec2 local) const { return LocalToWorld().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return WorldToLocal().Apply(world); }
    Vec2 TransformDirection(Vec2 local) const { return Vec2::Rotate(local, Rotation()); }
    Vec2 Right() const { return TransformDirection({1, 0}); }
    Vec2 Up() const { return TransformDirection({0, 1}); }

    Transform* Parent() const { return _parent; }
    /// Re-parents; with worldPositionStays the world pose is kept (position, rotation, scale).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const { return _children[static_cast<size_t>(index)]; }
    const std::vector<Transform*>& Children() const { return _children; }
    int SiblingIndex() const;
    bool IsChildOf(const Transform& ancestor) const;
    /// Finds a descendant by a '/'-separated path of names ("Body/Foot"); "" or "." is this.
    Transform* Find(std::string_view path) const;
    Transform& Root();

    /// The local position and rotation, as drawing borrows and gives back between physics steps.
    struct LocalPose {
        Vec3 position;
        float rotation = 0;
    };
    LocalPose GetLocalPose() const { return {_localPosition, _localRotation}; }
    /// Writes that do not count (Version and hasChanged stay as they were): the pose a frame is
    /// drawn with, put back with SetLocalPoseUncounted once drawn. Nothing else may use them.
    void SetPoseUncounted(Vec2 position, float degrees);
    void SetLocalPoseUncounted(const LocalPose& pose) {
        _localPosition = pose.position;
        _localRotation = pose.rotation;
    }

    /// Bumped on every write to this transform; the physics bridge uses it to push moves to bodies.
    uint64_t Version() const { return _version; }
    /// Set by any write; cleared by whoever consumes it (like the editor's "has changed").
    bool hasChanged = false;

private:
    friend class Scene;
    void Touch();
    void DetachFromParent();

    Object* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vec3 _localPosition{};
    float _localRotation = 0;
    Vec3 _localScale{1, 1, 1};
    uint64_t _version = 0;
};

}  // namespace quibo
