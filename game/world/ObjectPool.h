#pragma once
// Keeps clones of a template for reuse, so the things a level spawns by the dozen (bullets,
// vine flames, impact puffs) cost no allocation once the pool is warm. A released object is
// deactivated and parked until the next Take of the same template; a taken one comes back
// active at the asked place, with its hooks run again through OnEnable.
//
// One pool lives on a scene object of its own, made on first use and gone with its scene.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec3.h"

namespace quibo {

class ObjectPool : public Component {
public:
    /// The active scene's pool, made on first use; null without an active scene.
    static ObjectPool* GetObjectPool();

    /// Makes sure at least `count` parked clones of `prefab` wait (allocates; call it outside
    /// steady frames: at start, at ignition, when a gun is fitted). New clones park under
    /// `parent` (the pool's own object when null), so taking them there later moves nothing.
    void Prewarm(const Asset<Prefab>& prefab, int count, Transform* parent = nullptr);
    /// A parked clone placed at `position` rotated by `rotation` degrees under `parent` (the
    /// root when null), made active; a new clone when none is parked.
    Object& Take(const Asset<Prefab>& prefab, Vec3 position, float rotation, Transform* parent = nullptr);
    /// Parks `object` for its template's next Take; an object that did not come from a pool
    /// is destroyed instead.
    void Release(Object& object);
    /// Clones of `prefab` parked now.
    int ParkedCount(const Asset<Prefab>& prefab) const;

    static void Reflect(TypeBuilder<ObjectPool>& t);

private:
    struct Shelf {
        const Prefab* prefab = nullptr;
        Asset<Prefab> keep;
        std::vector<Ref<Object>> parked;
    };
    Shelf& ShelfOf(const Asset<Prefab>& prefab);
    Shelf* ShelfOwning(const Object& object);

    struct Issued {
        Ref<Object> object;
        const Prefab* prefab;
    };
    std::vector<Shelf> _shelves;
    /// Which template every clone came from (kept for the clone's whole life).
    std::vector<Issued> _issued;
    static Ref<ObjectPool> _instance;
};

}  // namespace quibo
