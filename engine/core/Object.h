#pragma once
// A scene object: name, tag, layer, activation, a Transform and its components.
// The Scene owns every object; hold Ref<Object> elsewhere.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Transform.h"

namespace quibo {

class Component;
class Scene;

class Object : public Lifetime {
public:
    Object(Scene& scene, std::string name);
    ~Object() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    /// Physics layer index (0..31); names are looked up through Layers.
    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    /// Activation reaches the whole subtree: OnEnable/OnDisable, Awake on first activation,
    /// and deactivation ends the routines of every component that goes inactive.
    void SetActive(bool active);

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    Scene& GetScene() const { return *_scene; }
    /// Unique per object for the life of the process.
    uint64_t InstanceId() const { return _id; }
    /// Path of names from the scene root, "Quibo/Body/LegL1".
    std::string Path() const;
    /// Marked for destruction at the end of this frame.
    bool IsDestroyPending() const { return _destroyPending; }

    // ---- components ----
    /// Adds a component constructed in place; its Awake/OnEnable run now if the object is active.
    template <class T, class... Args> T* AddComponent(Args&&... args);
    Component* AddComponent(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
    /// Whether a component here may hear the contact hook(s) `hooks` (ContactHook bits):
    /// false only when none of them overrides it.
    bool MayHearContact(uint8_t hooks) const { return (_contactHooks & hooks) != 0; }
    uint8_t ContactHooks() const { return _contactHooks; }
    /// Changes whenever any object's contact hooks change (or the physics world re-attaches a
    /// collider to another body): what was worked out from them before is stale.
    static uint32_t ContactHearingEpoch() { return s_contactHearingEpoch.load(std::memory_order_relaxed); }
    static void NoteContactHearingChanged() { s_contactHearingEpoch.fetch_add(1, std::memory_order_relaxed); }

    template <class T> T* GetComponent() const;
    template <class T> void GetComponents(std::vector<T*>& out) const;
    /// This object first, then its parents.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    /// This object first, then its descendants depth-first.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    /// Called by Transform when re-parented: activation follows the new parent.
    void OnParentChanged();

private:
    friend class Scene;
    friend class Component;
    void RefreshActive(bool parentActive);

    Scene* _scene;
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;  // becomes true when the scene adopts the object
    bool _adopted = false;
    bool _destroyPending = false;
    uint8_t _contactHooks = 0;  // the union of the components' contact hooks
    static inline std::atomic<uint32_t> s_contactHearingEpoch{1};
    uint64_t _id;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
};

}  // namespace quibo

// Component must be complete for the member templates below.
#include "engine/core/Component.h"

namespace quibo {

template <class T, class... Args>
T* Object::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponent(std::move(c));
    return raw;
}

template <class T>
T* Object::GetComponent() const {
    for (const auto& c : _components)
        if (!c->_destroyPending)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
void Object::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : _components)
        if (!c->_destroyPending)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
T* Object::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = &_transform; t; t = t->Parent()) {
        const Object& o = t->GetObject();
        if (!includeInactive && !o.ActiveInHierarchy()) continue;
        if (T* c = o.GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
    if (includeInactive || ActiveInHierarchy())
        if (T* c = GetComponent<T>()) return c;
    for (const Transform* child : _transform.Children())
        if (T* c = child->GetObject().GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T>
void Object::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (includeInactive || ActiveInHierarchy()) GetComponents(out);
    for (const Transform* child : _transform.Children())
        child->GetObject().GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace quibo
