#pragma once
// A scene owns its objects (and through them their components) and runs the frame loop.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/GameTime.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneSystem.h"

namespace quibo {

class Scene {
public:
    explicit Scene(std::string name = "Scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return _name; }
    /// The file it was loaded from ("" for scenes built in code).
    const std::string& FilePath() const { return _filePath; }
    void SetFilePath(std::string path) { _filePath = std::move(path); }

    // ---- the loaded scene ----
    /// The scene the game is running (the one static service accessors search).
    static Scene* Active();
    static void SetActive(Scene* scene);

    // ---- objects ----
    /// A named empty object, active, under `parent` (or at the root). Runs at once in a live scene.
    Object& CreateObject(std::string name, Transform* parent = nullptr);
    /// Objects are built inactive-to-the-loop while a file or template is read; Adopt then
    /// computes activation and runs Awake and OnEnable over the subtree in execution order.
    Object& CreateObjectUnadopted(std::string name, Transform* parent = nullptr);
    void Adopt(Object& root);
    /// Keeps the root list in step when an object is re-parented (to the root or under another).
    void OnRootChanged(Object& object);

    const std::vector<Object*>& Roots() const { return _roots; }
    /// Every live object, in creation order.
    void ForEachObject(const std::function<void(Object&)>& fn) const;
    int ObjectCount() const { return static_cast<int>(_objects.size()); }
    /// By '/'-separated path from the root ("Quibo/Body"); inactive objects included.
    Object* Find(std::string_view path) const;
    /// First object with this name anywhere (creation order); inactive included.
    Object* FindByName(std::string_view name) const;
    void FindObjectsWithTag(std::string_view tag, std::vector<Object*>& out) const;

    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;

    /// Destroyed at the end of this frame (after `delay` seconds of game time if given).
    void Destroy(Object& object, float delay = 0);
    void Destroy(Component& component);

    // ---- systems ----
    template <class T> T& System();
    template <class T> T* FindSystem() const;

    // ---- the loop ----
    /// One whole frame of `deltaTime` game seconds (clamped to maximumDeltaTime).
    void Frame(float deltaTime, float realDeltaTime);
    /// Runs pending Start steps now (also done at every phase of a frame).
    void FlushStarts();
    const GameTime& Time() const { return _time; }
    GameTime& MutableTime() { return _time; }
    RoutineScheduler& Routines() { return _routines; }
    /// The scene's random numbers; seeded the same way every run unless told otherwise.
    Random& Rng() { return _random; }

    /// Changes whenever a component is added or removed or an object is re-parented or
    /// destroyed anywhere in the scene: what a cached walk of a hierarchy compares against.
    uint64_t HierarchyVersion() const { return _hierarchyVersion; }
    void NoteHierarchyChanged() { ++_hierarchyVersion; }

    // ---- used by Object and Component ----
    void RegisterComponent(Component& component);
    void OnComponentActivationChanged(Component& component, bool nowActive);

private:
    struct Delayed {
        Ref<Object> object;
        double when;
    };
    void ActivateSubtree(Object& root);
    void ProcessDestroyQueue();
    void DestroyNow(Object& object);
    void DestroyComponentNow(Component& component);
    void EndComponent(Component& component);
    template <class Pred> void ForgetComponents(Pred dead);
    void MergePending();
    template <class F> void ForEachRunnable(int phase, F&& fn);
    void RefreshPhaseLists();

    std::string _name;
    std::string _filePath;
    GameTime _time;
    double _accumulator = 0;
    std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> _systems;
    std::vector<std::unique_ptr<Object>> _objects;
    std::vector<Object*> _roots;
    std::vector<Component*> _components;  // sorted by (execution order, creation)
    std::vector<Component*> _pending;     // registered since the last merge
    // Per phase (FixedUpdate, Update, LateUpdate): the components whose type has that hook,
    // in _components' order, each with its place there. Rebuilt when _components changes.
    struct PhaseEntry {
        Component* component;
        size_t index;
    };
    std::vector<PhaseEntry> _phaseLists[3];
    uint64_t _componentsVersion = 0;
    uint64_t _phaseListsVersion = 0;
    std::vector<Component*> _startQueue;
    std::vector<Object*> _destroyObjects;
    std::vector<Component*> _destroyComponents;
    std::vector<Delayed> _delayed;
    RoutineScheduler _routines;
    Random _random;
    uint64_t _componentSequence = 0;
    uint64_t _hierarchyVersion = 0;
    bool _startQueueDirty = false;
    // Set when a component that has not started may have become active and enabled; until
    // then the queue holds only dormant ones (on inactive objects, or disabled) and a flush
    // has nothing to look at.
    bool _startsPossible = false;
    bool _destroying = false;
};

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
    for (const auto& o : _objects) {
        if (o->IsDestroyPending() || (!includeInactive && !o->ActiveInHierarchy())) continue;
        if (T* c = o->GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
void Scene::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
    for (const auto& o : _objects) {
        if (o->IsDestroyPending() || (!includeInactive && !o->ActiveInHierarchy())) continue;
        o->GetComponents(out);
    }
}

template <class T>
T& Scene::System() {
    if (T* s = FindSystem<T>()) return *s;
    auto system = std::make_unique<T>(*this);
    T* raw = system.get();
    // Kept in Order(); a system made mid-phase joins at its place and runs from the next phase.
    auto at = std::upper_bound(_systems.begin(), _systems.end(), raw->Order(),
                               [](int order, const auto& entry) { return order < entry.second->Order(); });
    _systems.emplace(at, std::type_index(typeid(T)), std::move(system));
    return *raw;
}

template <class T>
T* Scene::FindSystem() const {
    for (const auto& [type, system] : _systems)
        if (type == std::type_index(typeid(T))) return static_cast<T*>(system.get());
    return nullptr;
}

}  // namespace quibo
