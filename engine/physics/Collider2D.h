#pragma once
// Base of every 2-D collider. A collider belongs to the nearest enabled Rigidbody2D on its
// object or a parent; with none it is static (held by the world's ground body). Its shape is
// given in the object's local space and follows the object's lossy scale.
//
// Fields may be edited at any time: the world notices changed shape fields, offset, trigger
// flag, material, layer and transform before the next physics step and rebuilds the shape.
// Disabling or destroying a collider ends its contacts at once: the exit/end hooks run
// before SetEnabled(false) (or the destruction) returns.
#include <cstdint>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "engine/physics/Bounds2D.h"
#include "engine/physics/ContactPoint2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/ShapeBuilder.h"

class b2Fixture;

namespace quibo {

class PhysicsWorld2D;
class Rigidbody2D;

class Collider2D : public Component {
public:
    /// A trigger area: reports enter/stay/exit and never pushes.
    bool isTrigger = false;
    /// Shape centre in the object's local space (scaled with the object).
    Vec2 offset;
    /// Mass per square unit, used when the body computes its mass from its colliders.
    float density = 1.0f;
    /// Overrides the body's material; empty uses the body's, then the default (0.4, 0).
    Asset<PhysicsMaterial2D> sharedMaterial;

    ~Collider2D() override;

    /// The body this collider moves with, or null for a static collider.
    Rigidbody2D* AttachedRigidbody() const;
    /// World-space box around the shape as last built (zero box when not in the world).
    Bounds2D Bounds() const;
    /// Whether the world point lies inside the shape.
    bool OverlapPoint(Vec2 point) const;
    /// Whether this collider currently touches `other` (solid or trigger).
    bool IsTouching(const Collider2D& other) const;
    /// Current solid contact points of this collider, normals pointing toward it.
    int GetContacts(ContactPoint2D* buffer, int capacity) const;
    /// Effective friction and bounciness (own material, else the body's, else the default).
    float Friction() const;
    float Bounciness() const;

    static void Reflect(TypeBuilder<Collider2D>& t);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    friend class PhysicsWorld2D;
    /// Adds the shapes, mapping local points through `toBody` (object local -> body frame).
    /// Returns false when a field holds a value no shape can be made of (logged by the world).
    virtual bool BuildShapes(const Affine2D& toBody, ShapeBuilder& out) const = 0;
    /// Mixes every shape field; a change makes the world rebuild the shape.
    virtual void HashShape(ShapeHash& h) const = 0;
    uint64_t ShapeFieldsHash() const;

private:
    PhysicsWorld2D* _world = nullptr;
    Rigidbody2D* _body = nullptr;  // attached body, null when static
    std::vector<b2Fixture*> _fixtures;
    uint32_t _serial = 0;  // never reused: names the collider in pair keys
    int _ignoreCount = 0;  // ignore pairs naming this collider
    int _pairCount = 0;    // live contact pairs naming this collider
    uint32_t _index = 0;   // place in the world's collider list
    bool _registered = false;
    bool _pending = false;  // queued for (re)building
    // what the fixtures were built from
    int _builtLayer = 0;
    bool _builtTrigger = false;
    uint64_t _builtShapeHash = 0;
    uint64_t _builtChainVersion = 0;
    const PhysicsMaterial2D* _builtMaterial = nullptr;
    Affine2D _builtToBody;
};

}  // namespace quibo
