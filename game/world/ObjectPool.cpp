/*
 * Each template has a shelf of parked clones, and _issued remembers which template every clone
 * came from. Take pops a clone from its shelf or instantiates and records a new one; Release finds
 * the shelf through that record and parks the clone again. Prewarm fills a shelf ahead of time
 * through the same two lists. References to destroyed clones are pruned or skipped along the way.
 */
#include "game/world/ObjectPool.h"

#include <algorithm>

#include "engine/assets/SceneFile.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace quibo {

Ref<ObjectPool> ObjectPool::_instance;

ObjectPool* ObjectPool::GetObjectPool() {
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    ObjectPool* pool = _instance.Get();
    // The static reference can still point at another scene's pool or at one about to be
    // destroyed, so both are checked before it is reused.
    if (pool && &pool->GetScene() == scene && !pool->GetObject().IsDestroyPending()) return pool;
    pool = scene->FindObjectOfType<ObjectPool>(true);
    if (!pool) pool = scene->CreateObject("ObjectPool").AddComponent<ObjectPool>();
    _instance = Ref<ObjectPool>(pool);
    return pool;
}

ObjectPool::Shelf& ObjectPool::ShelfOf(const Asset<Prefab>& prefab) {
    for (Shelf& shelf : _shelves)
        if (shelf.prefab == prefab.Get()) return shelf;
    // The returned reference holds only until another shelf is added, since growing the vector can
    // move the shelves.
    Shelf& shelf = _shelves.emplace_back();
    shelf.prefab = prefab.Get();
    shelf.keep = prefab;
    return shelf;
}

ObjectPool::Shelf* ObjectPool::ShelfOwning(const Object& object) {
    for (const Issued& issued : _issued)
        if (issued.object.Get() == &object)
            for (Shelf& shelf : _shelves)
                if (shelf.prefab == issued.prefab) return &shelf;
    return nullptr;
}

void ObjectPool::Prewarm(const Asset<Prefab>& prefab, int count, Transform* parent) {
    if (!prefab) return;
    Shelf& shelf = ShelfOf(prefab);
    // Dead references go first, so that the count below covers only clones that still exist.
    std::erase_if(shelf.parked, [](const Ref<Object>& r) { return !r; });
    std::erase_if(_issued, [](const Issued& i) { return !i.object; });
    if (count > static_cast<int>(shelf.parked.size())) {
        shelf.parked.reserve(static_cast<std::size_t>(count));
        // Room for just the missing clones: with 4 parked and a count of 10, six more records are
        // reserved.
        _issued.reserve(_issued.size() + static_cast<std::size_t>(count) - shelf.parked.size());
    }
    while (static_cast<int>(shelf.parked.size()) < count) {
        Object& clone = Instantiate(GetScene(), *prefab, parent ? parent : &GetTransform());
        clone.SetActive(false);
        _issued.push_back({Ref<Object>(&clone), prefab.Get()});
        shelf.parked.emplace_back(&clone);
    }
}

Object& ObjectPool::Take(const Asset<Prefab>& prefab, Vec3 position, float rotation, Transform* parent) {
    Shelf& shelf = ShelfOf(prefab);
    while (!shelf.parked.empty()) {
        Object* object = shelf.parked.back().Get();
        shelf.parked.pop_back();
        // Already popped, so a clone that died while parked is dropped from the shelf for good and
        // the next one is tried.
        if (!object || object->IsDestroyPending()) continue;
        // Parent and place are set before activation, so OnEnable already sees the final position.
        object->GetTransform().SetParent(parent, false);
        object->GetTransform().SetPositionAndRotation(position, rotation);
        object->SetActive(true);
        return *object;
    }
    std::erase_if(_issued, [](const Issued& i) { return !i.object; });
    Object& clone = Instantiate(GetScene(), *prefab, position, rotation, parent);
    _issued.push_back({Ref<Object>(&clone), prefab.Get()});
    return clone;
}

void ObjectPool::Release(Object& object) {
    Shelf* shelf = ShelfOwning(object);
    if (!shelf) {
        GetScene().Destroy(object);
        return;
    }
    // A second release of a parked object is ignored; parking it twice would hand the same object
    // to two takers.
    for (const Ref<Object>& parked : shelf->parked)
        if (parked.Get() == &object) return;
    object.SetActive(false);
    // Released clones gather under the pool, even those prewarmed under another parent.
    object.GetTransform().SetParent(&GetTransform(), true);
    shelf->parked.emplace_back(&object);
}

int ObjectPool::ParkedCount(const Asset<Prefab>& prefab) const {
    for (const Shelf& shelf : _shelves)
        if (shelf.prefab == prefab.Get())
            return static_cast<int>(std::count_if(shelf.parked.begin(), shelf.parked.end(),
                                                  [](const Ref<Object>& r) { return static_cast<bool>(r); }));
    return 0;
}

void ObjectPool::Reflect(TypeBuilder<ObjectPool>&) {}

}  // namespace quibo
