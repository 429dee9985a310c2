/*
 * Builds and tears down a scene's objects and drives their components through each frame: pending
 * starts, fixed steps that catch up with game time, Update, routine waits, LateUpdate, drawing,
 * then destruction. New components collect in a pending list, are merged into one sorted by
 * execution order, and reach the per-phase lists when a version counter shows those are stale.
 * Destroy only marks and queues; the freeing is left to the end of the frame, so raw pointers in
 * the lists stay valid while hooks run.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Log.h"

namespace quibo {

static Scene* g_activeScene = nullptr;

Scene* Scene::Active() { return g_activeScene; }
void Scene::SetActive(Scene* scene) { g_activeScene = scene; }

// The scheduler keeps a pointer to _time, so _time has to be constructed before it; the member
// order in the class sees to that.
Scene::Scene(std::string name) : _name(std::move(name)), _routines(_time) {
    _components.reserve(256);
    _pending.reserve(64);
    _startQueue.reserve(64);
    for (auto& list : _phaseLists) list.reserve(256);
}

Scene::~Scene() {
    // While set, DestroyNow runs the hooks but leaves the object in _objects and the component
    // lists alone; _objects.clear() then frees the objects in one go.
    _destroying = true;
    // OnDisable/OnDestroy for everything, roots last-created first; systems outlive objects.
    for (auto it = _roots.rbegin(); it != _roots.rend(); ++it) {
        Object& o = **it;
        o._destroyPending = true;
    }
    // A copy, because DestroyNow takes each root out of _roots.
    std::vector<Object*> roots = _roots;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) DestroyNow(**it);
    _objects.clear();
    _systems.clear();
    if (g_activeScene == this) g_activeScene = nullptr;
}

void Scene::OnRootChanged(Object& object) {
    if (_destroying) return;
    const bool isRoot = object.GetTransform().Parent() == nullptr;
    auto it = std::find(_roots.begin(), _roots.end(), &object);
    if (isRoot && it == _roots.end()) _roots.push_back(&object);
    if (!isRoot && it != _roots.end()) _roots.erase(it);
}

Object& Scene::CreateObjectUnadopted(std::string name, Transform* parent) {
    auto object = std::make_unique<Object>(*this, std::move(name));
    Object& o = *object;
    _objects.push_back(std::move(object));
    if (parent) o.GetTransform().SetParent(parent, false);
    else _roots.push_back(&o);
    return o;
}

Object& Scene::CreateObject(std::string name, Transform* parent) {
    Object& o = CreateObjectUnadopted(std::move(name), parent);
    Adopt(o);
    return o;
}

// Lists parents before their children, which Adopt needs to work out activation from the top down.
static void CollectSubtree(Object& o, std::vector<Object*>& out) {
    out.push_back(&o);
    for (Transform* child : o.GetTransform().Children()) CollectSubtree(child->GetObject(), out);
}

void Scene::Adopt(Object& root) {
    std::vector<Object*> objects;
    CollectSubtree(root, objects);
    std::vector<Component*> components;
    for (Object* o : objects) {
        o->_adopted = true;
        for (auto& c : o->_components) {
            RegisterComponent(*c);
            components.push_back(c.get());
        }
    }
    // Activation flags first (so hooks see a consistent hierarchy), then hooks in execution order.
    for (Object* o : objects) {
        const Transform* parent = o->GetTransform().Parent();
        bool parentActive = parent ? parent->GetObject()._activeInHierarchy : true;
        o->_activeInHierarchy = parentActive && o->_activeSelf;
    }
    // Stable, so components of equal order keep hierarchy order: with orders 0, -10, 0 the second
    // runs first, then the first and the third.
    std::stable_sort(components.begin(), components.end(), [](const Component* a, const Component* b) {
        return a->_executionOrder < b->_executionOrder;
    });
    for (Component* c : components) OnComponentActivationChanged(*c, c->_object->_activeInHierarchy);
}

void Scene::ForEachObject(const std::function<void(Object&)>& fn) const {
    for (size_t i = 0; i < _objects.size(); ++i) fn(*_objects[i]);
}

Object* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    // "Quibo/Body" splits into the root's name and the rest for Transform::Find. When several
    // roots share the name, the next is tried if the rest is not found.
    std::string_view first = path.substr(0, slash);
    for (Object* root : _roots) {
        if (root->Name() != first || root->IsDestroyPending()) continue;
        if (slash == std::string_view::npos) return root;
        if (Transform* t = root->GetTransform().Find(path.substr(slash + 1))) return &t->GetObject();
    }
    return nullptr;
}

Object* Scene::FindByName(std::string_view name) const {
    for (const auto& o : _objects)
        if (o->Name() == name && !o->IsDestroyPending()) return o.get();
    return nullptr;
}

void Scene::FindObjectsWithTag(std::string_view tag, std::vector<Object*>& out) const {
    for (const auto& o : _objects)
        if (o->CompareTag(tag) && !o->IsDestroyPending() && o->ActiveInHierarchy()) out.push_back(o.get());
}

// New components wait in _pending rather than going into _components, so that a hook creating one
// does not shift the list being walked. The sequence number settles ties between equal execution
// orders.
void Scene::RegisterComponent(Component& c) {
    c._sequence = ++_componentSequence;
    c._executionOrder = c._type ? c._type->executionOrder : 0;
    _pending.push_back(&c);
    if (!c._started && !c._inStartQueue) {
        c._inStartQueue = true;
        _startQueue.push_back(&c);
        _startQueueDirty = true;
        _startsPossible = true;
    }
}

void Scene::OnComponentActivationChanged(Component& c, bool objectActive) {
    if (objectActive && !c._awakened && !c._destroyPending) {
        c._awakened = true;
        c.Awake();
    }
    // Read again from the object, since Awake may just have switched it off. Below, the flag
    // changes before each hook, so a nested call from inside the hook does not fire it twice and
    // OnEnable and OnDisable stay paired.
    bool shouldBeEnabled = c._enabled && objectActive && !c._destroyPending && c._object->_activeInHierarchy;
    if (shouldBeEnabled && !c._enabledCalled) {
        c._enabledCalled = true;
        c.OnEnable();
    } else if (!shouldBeEnabled && c._enabledCalled) {
        c._enabledCalled = false;
        c.OnDisable();
    }
    // An inactive object ends its components' routines; disabling just the component leaves them
    // running.
    if (!c._object->_activeInHierarchy) _routines.StopAll(c);
    else if (!c._started && c.IsActiveAndEnabled()) _startsPossible = true;
}

// Inserts each one after its equals: a new order 0 goes into 0, 0, 5 at index 2. The version bump
// makes ForEachRunnable rebuild its lists.
void Scene::MergePending() {
    if (_pending.empty()) return;
    auto less = [](const Component* a, const Component* b) {
        if (a->_executionOrder != b->_executionOrder) return a->_executionOrder < b->_executionOrder;
        return a->_sequence < b->_sequence;
    };
    for (Component* c : _pending) {
        _components.insert(std::upper_bound(_components.begin(), _components.end(), c, less), c);
    }
    _pending.clear();
    ++_componentsVersion;
}

void Scene::FlushStarts() {
    MergePending();
    if (_startQueue.empty() || !_startsPossible) return;
    // Anything that becomes startable from here on (a Start hook activating an object) sets
    // it again, so the next flush looks once more.
    _startsPossible = false;
    if (_startQueueDirty) {
        std::stable_sort(_startQueue.begin(), _startQueue.end(), [](const Component* a, const Component* b) {
            if (a->_executionOrder != b->_executionOrder) return a->_executionOrder < b->_executionOrder;
            return a->_sequence < b->_sequence;
        });
        _startQueueDirty = false;
    }
    // Start hooks may create components; those join the queue and start in this same flush.
    for (size_t i = 0; i < _startQueue.size(); ++i) {
        Component* c = _startQueue[i];
        // A component that is inactive or disabled stays queued for a later flush.
        if (!c || c->_started || c->_destroyPending || !c->IsActiveAndEnabled()) continue;
        // Set before the hook, so that a flush from inside Start does not start it again.
        c->_started = true;
        c->_inStartQueue = false;
        c->Start();
        MergePending();
    }
    _startQueue.erase(std::remove_if(_startQueue.begin(), _startQueue.end(),
                                     [](Component* c) { return !c || c->_started || c->_destroyPending; }),
                      _startQueue.end());
    for (Component* c : _startQueue) c->_inStartQueue = true;
}

void Scene::RefreshPhaseLists() {
    for (auto& list : _phaseLists) list.clear();
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i];
        if (c->_phaseHooks & kHookFixedUpdate) _phaseLists[0].push_back({c, i});
        if (c->_phaseHooks & kHookUpdate) _phaseLists[1].push_back({c, i});
        if (c->_phaseHooks & kHookLateUpdate) _phaseLists[2].push_back({c, i});
    }
    _phaseListsVersion = _componentsVersion;
}

// Whether a component runs is decided as it is reached, so a hook that enables, disables or
// destroys a later one is seen at once. Components without the phase's hook are left out: for
// them the call does nothing.
template <class F>
void Scene::ForEachRunnable(int phase, F&& fn) {
    if (_phaseListsVersion != _componentsVersion) RefreshPhaseLists();
    const std::vector<PhaseEntry>& list = _phaseLists[phase];
    const size_t n = _components.size();
    const uint64_t version = _componentsVersion;
    for (size_t k = 0; k < list.size(); ++k) {
        Component* c = list[k].component;
        if (!(c->_started && !c->_destroyPending && c->_enabledCalled)) continue;
        fn(*c);
        // Registering a component does not bump the version, merging or removing one does, so a
        // hook that just creates something keeps the short walk.
        if (_componentsVersion == version) continue;
        // A hook flushed the start queue and the order moved under the walk: go on through
        // the whole list from the same place, as far as it reached when the phase began.
        for (size_t i = list[k].index + 1; i < n && i < _components.size(); ++i) {
            Component* d = _components[i];
            if (d->_started && !d->_destroyPending && d->_enabledCalled) fn(*d);
        }
        return;
    }
}

void Scene::Frame(float deltaTime, float realDeltaTime) {
    // Clamped before scaling: with a maximum of 0.1 and a scale of 2, a 0.5 s hitch advances the
    // game by 0.2 s. The real-time clock takes the full realDeltaTime.
    if (deltaTime > _time.maximumDeltaTime) deltaTime = _time.maximumDeltaTime;
    if (deltaTime < 0) deltaTime = 0;
    // Checked before use, because _time.time and _accumulator carry it from frame to frame: one
    // NaN would stay in both, and an infinite accumulator would keep the step loop from ending.
    if (!std::isfinite(_time.timeScale) || _time.timeScale < 0) {
        Log::Error("Scene " + _name + ": refused a time scale that is negative or not finite; it is 1 again");
        _time.timeScale = 1;
    }
    deltaTime *= _time.timeScale;
    _time.frameCount++;
    _time.realtimeSinceStartup += realDeltaTime;
    _time.unscaledDeltaTime = realDeltaTime;
    _time.time += deltaTime;
    _time.timeSinceLevelLoad += deltaTime;

    FlushStarts();

    // Fixed steps catch the physics clock up with the frame clock.
    _accumulator += deltaTime;
    const double step = _time.fixedDeltaTime;
    const double tolerance = 1e-9;
    // Fixed steps overwrite time and deltaTime with the fixed clock's values, so that hooks read
    // those; the frame's own are put back before Update.
    double savedTime = _time.time;
    // With a 0.02 step, a 0.05 s frame runs two steps and carries 0.01 over, giving a stepFraction
    // of 0.5; the next such frame has 0.06 and runs three. The tolerance keeps rounding from
    // putting a step off by a frame.
    while (_accumulator + tolerance >= step) {
        _accumulator -= step;
        _time.inFixedStep = true;
        _time.deltaTime = _time.fixedDeltaTime;
        _time.fixedTime += step;
        _time.time = _time.fixedTime;
        FlushStarts();
        ForEachRunnable(0, [](Component& c) { c.FixedUpdate(); });
        _time.physicsStepCount++;
        // Index loops: a hook may create a system (a renderer first used in a contact hook).
        for (size_t i = 0; i < _systems.size(); ++i) _systems[i].second->FixedStep(_time.fixedDeltaTime);
        _routines.ResumePhysicsWaits();
        _time.inFixedStep = false;
    }
    // The tolerance can let a step run on slightly too little, which leaves a tiny negative rest.
    if (_accumulator < 0) _accumulator = 0;
    _time.stepFraction = static_cast<float>(std::min(1.0, _accumulator / step));
    _time.time = savedTime;
    _time.deltaTime = deltaTime;

    FlushStarts();
    ForEachRunnable(1, [](Component& c) { c.Update(); });
    _routines.ResumeFrameWaits();
    // Merges without starting: components made in Update or by a routine take their place in the
    // order, but LateUpdate passes them over until a flush has started them.
    MergePending();
    ForEachRunnable(2, [](Component& c) { c.LateUpdate(); });
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i].second->Draw();
    for (size_t i = _systems.size(); i-- > 0;) _systems[i].second->AfterDraw();

    // The index stays put after an erase, as the next entry slides into its place.
    for (size_t i = 0; i < _delayed.size();) {
        if (!_delayed[i].object) {
            _delayed.erase(_delayed.begin() + static_cast<long>(i));
        } else if (_time.time + 1e-6 >= _delayed[i].when) {  // slack for float frame times
            Destroy(*_delayed[i].object);
            _delayed.erase(_delayed.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    ProcessDestroyQueue();
}

void Scene::Destroy(Object& object, float delay) {
    if (&object.GetScene() != this || object._destroyPending) return;
    if (delay > 0) {
        _delayed.push_back({Ref<Object>(&object), _time.time + delay});
        return;
    }
    // The whole subtree is marked, so the phase walks pass over it from now on, but just the top
    // is queued, as DestroyNow takes the children along. For a child already marked through its
    // parent, a later Destroy returns early.
    std::vector<Object*> subtree;
    CollectSubtree(object, subtree);
    for (Object* o : subtree) {
        o->_destroyPending = true;
        for (auto& c : o->_components) c->_destroyPending = true;
    }
    _destroyObjects.push_back(&object);
}

void Scene::Destroy(Component& component) {
    if (component._destroyPending) return;
    component._destroyPending = true;
    _destroyComponents.push_back(&component);
}

void Scene::ProcessDestroyQueue() {
    // Hooks during destruction may destroy more; loop until quiet.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        // Swapped out, since hooks may add to the member lists; those additions go in the next
        // round. Components go first, while the objects holding them still exist.
        std::vector<Component*> components;
        components.swap(_destroyComponents);
        for (Component* c : components) DestroyComponentNow(*c);
        std::vector<Object*> objects;
        objects.swap(_destroyObjects);
        for (Object* o : objects) DestroyNow(*o);
    }
}

// OnDisable answers an OnEnable and OnDestroy an Awake, so a component that was not awakened gets
// neither. Routines stop after the hooks, which catches one started in OnDestroy; their states
// hold a raw owner pointer.
void Scene::EndComponent(Component& c) {
    c._destroyPending = true;
    if (c._enabledCalled) {
        c._enabledCalled = false;
        c.OnDisable();
    }
    if (c._awakened) c.OnDestroy();
    _routines.StopAll(c);
    c.EndLife();
}

// Before the component itself is freed: the loop's lists hold raw pointers.
template <class Pred>
void Scene::ForgetComponents(Pred dead) {
    ++_componentsVersion;
    _components.erase(std::remove_if(_components.begin(), _components.end(), dead), _components.end());
    _pending.erase(std::remove_if(_pending.begin(), _pending.end(), dead), _pending.end());
    _startQueue.erase(std::remove_if(_startQueue.begin(), _startQueue.end(), dead), _startQueue.end());
}

void Scene::DestroyComponentNow(Component& c) {
    ++_hierarchyVersion;
    Object& o = *c._object;
    EndComponent(c);
    ForgetComponents([&c](const Component* x) { return x == &c; });
    auto& list = o._components;
    list.erase(std::remove_if(list.begin(), list.end(), [&c](const auto& p) { return p.get() == &c; }), list.end());
    // Rebuilt by or-ing what remains: components with masks 1 and 2 give 3. The notice goes out
    // just when the object's mask has changed.
    uint8_t hooks = 0;
    for (const auto& rest : list) hooks |= rest->_contactHooks;
    if (hooks != o._contactHooks) {
        o._contactHooks = hooks;
        Object::NoteContactHearingChanged();
    }
}

void Scene::DestroyNow(Object& object) {
    ++_hierarchyVersion;
    // Children first, so that a parent's OnDestroy still finds its children gone, as in a teardown.
    std::vector<Transform*> children = object.GetTransform().Children();
    // Walks a copy, since each child detaches itself from its parent further down.
    for (auto it = children.rbegin(); it != children.rend(); ++it) DestroyNow((*it)->GetObject());
    for (auto it = object._components.rbegin(); it != object._components.rend(); ++it) EndComponent(**it);
    object.EndLife();
    // Reads c->_object, so it has to run before the object is freed. In a teardown the lists go
    // with the scene.
    if (!_destroying) ForgetComponents([&object](const Component* c) { return c->_object == &object; });
    if (object.GetTransform().Parent()) {
        object.GetTransform().DetachFromParent();
    } else {
        _roots.erase(std::remove(_roots.begin(), _roots.end(), &object), _roots.end());
    }
    if (!_destroying) {
        // Erasing frees the object, so this comes last and nothing may touch it afterwards.
        auto it = std::find_if(_objects.begin(), _objects.end(), [&object](const auto& p) { return p.get() == &object; });
        if (it != _objects.end()) _objects.erase(it);
    }
}

}  // namespace quibo
