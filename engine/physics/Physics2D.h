#pragma once
// Scene-wide physics queries and switches, the static face of the scene's PhysicsWorld2D.
// Queries write into a caller-owned buffer, return the count (never more than `capacity`)
// and allocate nothing. Triggers are found too. Non-finite arguments are refused with an
// error line and find nothing.
#include "engine/core/LayerMask.h"
#include "engine/core/Vec2.h"

namespace quibo {

class Scene;
class Collider2D;

class Physics2D {
public:
    static int OverlapPoint(Scene& scene, Vec2 point, Collider2D** results, int capacity,
                            LayerMask layerMask = LayerMask::All());
    static int OverlapCircle(Scene& scene, Vec2 center, float radius, Collider2D** results, int capacity,
                             LayerMask layerMask = LayerMask::All());
    /// `angle` in degrees, counter-clockwise.
    static int OverlapBox(Scene& scene, Vec2 center, Vec2 size, float angle, Collider2D** results, int capacity,
                          LayerMask layerMask = LayerMask::All());
    /// The first collider found, or null.
    static Collider2D* OverlapCircleSingle(Scene& scene, Vec2 center, float radius,
                                           LayerMask layerMask = LayerMask::All());
    static Collider2D* OverlapPointSingle(Scene& scene, Vec2 point, LayerMask layerMask = LayerMask::All());

    /// Stops (or resumes) collisions and trigger reports between two colliders; effective at
    /// the next step, ending an existing contact. Colliders of different scenes are refused.
    static void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider2D& a, const Collider2D& b);

    static void SyncTransforms(Scene& scene);
    static Vec2 Gravity(Scene& scene);
    static void SetGravity(Scene& scene, Vec2 gravity);
};

}  // namespace quibo
