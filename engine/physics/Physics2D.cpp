/*
 * Forwards each call to the PhysicsWorld2D of the scene it concerns and keeps no state of its own.
 * Overlap queries fill the caller's array, and the single-result forms are the same queries with
 * room for one.
 */
#include "engine/physics/Physics2D.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld2D.h"

namespace quibo {

int Physics2D::OverlapPoint(Scene& scene, Vec2 point, Collider2D** results, int capacity, LayerMask layerMask) {
    return scene.System<PhysicsWorld2D>().OverlapPoint(point, results, capacity, layerMask);
}

int Physics2D::OverlapCircle(Scene& scene, Vec2 center, float radius, Collider2D** results, int capacity,
                             LayerMask layerMask) {
    return scene.System<PhysicsWorld2D>().OverlapCircle(center, radius, results, capacity, layerMask);
}

int Physics2D::OverlapBox(Scene& scene, Vec2 center, Vec2 size, float angle, Collider2D** results, int capacity,
                          LayerMask layerMask) {
    return scene.System<PhysicsWorld2D>().OverlapBox(center, size, angle, results, capacity, layerMask);
}

Collider2D* Physics2D::OverlapCircleSingle(Scene& scene, Vec2 center, float radius, LayerMask layerMask) {
    Collider2D* found = nullptr;
    // A capacity of 1 lets the address of one local pointer serve as the whole buffer; with
    // several overlaps, which one comes back is up to the world's query.
    return OverlapCircle(scene, center, radius, &found, 1, layerMask) > 0 ? found : nullptr;
}

Collider2D* Physics2D::OverlapPointSingle(Scene& scene, Vec2 point, LayerMask layerMask) {
    Collider2D* found = nullptr;
    return OverlapPoint(scene, point, &found, 1, layerMask) > 0 ? found : nullptr;
}

void Physics2D::IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore) {
    // An ignored pair is recorded in one world, so both colliders must share it.
    if (&a.GetScene() != &b.GetScene()) {
        Log::Error("Physics2D.IgnoreCollision: the colliders belong to different scenes");
        return;
    }
    a.GetScene().System<PhysicsWorld2D>().IgnoreCollision(a, b, ignore);
}

bool Physics2D::GetIgnoreCollision(const Collider2D& a, const Collider2D& b) {
    if (&a.GetScene() != &b.GetScene()) return false;
    // FindSystem may give null, and a scene without a physics world has no ignored pairs, so the
    // answer is false.
    PhysicsWorld2D* world = a.GetScene().FindSystem<PhysicsWorld2D>();
    return world && world->GetIgnoreCollision(a, b);
}

// Moves bodies to their changed Transforms and builds pending colliders and joints without
// advancing time. FixedStep does this itself, so it matters for queries made between steps.
void Physics2D::SyncTransforms(Scene& scene) { scene.System<PhysicsWorld2D>().SyncTransforms(); }

Vec2 Physics2D::Gravity(Scene& scene) { return scene.System<PhysicsWorld2D>().Gravity(); }

// The world logs a non-finite gravity and keeps the previous one.
void Physics2D::SetGravity(Scene& scene, Vec2 gravity) { scene.System<PhysicsWorld2D>().SetGravity(gravity); }

}  // namespace quibo
