/*
 * Makes the physics components known to the type registry by name, along with the loader for their
 * materials, once per run however often it is called.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace quibo {

void RegisterPhysicsTypes() {
    static bool done = false;
    if (done) return;
    // Set before any registration, so even a call made from within one of them would return at
    // once instead of registering everything twice.
    done = true;
    PhysicsMaterial2D::RegisterLoader();
    TypeRegistry::Register<Rigidbody2D>("Rigidbody2D");
    TypeRegistry::Register<BoxCollider2D>("BoxCollider2D");
    TypeRegistry::Register<CircleCollider2D>("CircleCollider2D");
    TypeRegistry::Register<CapsuleCollider2D>("CapsuleCollider2D");
    TypeRegistry::Register<PolygonCollider2D>("PolygonCollider2D");
    TypeRegistry::Register<EdgeCollider2D>("EdgeCollider2D");
    TypeRegistry::Register<HingeJoint2D>("HingeJoint2D");
}

}  // namespace quibo
