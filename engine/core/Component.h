#pragma once
// A behaviour attached to an object. The scene calls the hooks; game code overrides them.
// Order per frame: physics steps (FixedUpdate, then the step, then contact hooks), Update,
// routines, LateUpdate, draw, deferred destruction. Start runs once before the first
// FixedUpdate/Update, in the type's execution order.
#include <concepts>
#include <cstdint>
#include <string>

#include "engine/core/Lifetime.h"
#include "engine/core/Routine.h"

namespace quibo {

class Object;
class Transform;
class Scene;
struct GameTime;
struct ComponentType;
class Collider2D;
struct Collision2D;

/// The contact hooks, one bit each: which of them a component type overrides. The physics
/// world looks at these before it builds a hook's arguments or walks an object's components,
/// so that the many resting contacts nobody listens to cost next to nothing.
enum ContactHook : uint8_t {
    kHookTriggerEnter = 1,
    kHookTriggerStay = 2,
    kHookTriggerExit = 4,
    kHookCollisionEnter = 8,
    kHookCollisionStay = 16,
    kHookCollisionExit = 32,
    kAllContactHooks = 63,
};

/// The per-frame hooks, one bit each: which of them a component type overrides. The scene
/// walks only the components that have a phase's hook, so the many that have none (drawables,
/// colliders, markers) cost nothing in the loop.
enum PhaseHook : uint8_t {
    kHookFixedUpdate = 1,
    kHookUpdate = 2,
    kHookLateUpdate = 4,
    kAllPhaseHooks = 7,
};

class Component : public Lifetime {
public:
    Component() = default;
    ~Component() override = default;

    Object& GetObject() const { return *_object; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    const GameTime& Time() const;

    bool Enabled() const { return _enabled; }
    /// Enabling or disabling calls OnEnable/OnDisable when the object is active. Routines go on.
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    /// The reflected type (name, fields, operations) this component was registered as; null if unregistered.
    const ComponentType* Type() const { return _type; }
    const std::string& TypeName() const;
    /// The contact hooks (ContactHook bits) this component's type overrides.
    uint8_t ContactHooks() const { return _contactHooks; }
    /// The per-frame hooks (PhaseHook bits) this component's type overrides.
    uint8_t PhaseHooks() const { return _phaseHooks; }

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

    // ---- routines (owned by this component; deactivating the object ends them) ----
    /// Runs `routine` at once up to its first wait. Refused (warning, empty handle) on an inactive object.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // ---- lifecycle hooks ----
    /// Creation hook: once, when the object is first active after load or clone (fields are set).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}

    // ---- contact hooks, dispatched after each physics step ----
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionStay2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}

private:
    friend class Object;
    friend class Scene;
    Object* _object = nullptr;
    const ComponentType* _type = nullptr;
    uint8_t _contactHooks = kAllContactHooks;  // from the registered type; all when unknown
    uint8_t _phaseHooks = kAllPhaseHooks;      // likewise
    uint64_t _sequence = 0;  // creation order, ties in execution order
    int _executionOrder = 0;
    bool _enabled = true;
    bool _awakened = false;
    bool _started = false;
    bool _enabledCalled = false;  // OnEnable delivered and OnDisable not yet
    bool _destroyPending = false;
    bool _inStartQueue = false;
};

}  // namespace quibo

#include "engine/core/Object.h"

namespace quibo {

/// The contact hooks T overrides. A hook counts as overridden unless taking its address
/// through T names Component's own (empty) one: declared in T or in a class between, hidden
/// where this cannot look, or overloaded, it is heard.
template <class T>
constexpr uint8_t ContactHooksOf() {
    uint8_t hooks = 0;
    if constexpr (!requires { { &T::OnTriggerEnter2D } -> std::same_as<void (Component::*)(Collider2D&)>; }) hooks |= kHookTriggerEnter;
    if constexpr (!requires { { &T::OnTriggerStay2D } -> std::same_as<void (Component::*)(Collider2D&)>; }) hooks |= kHookTriggerStay;
    if constexpr (!requires { { &T::OnTriggerExit2D } -> std::same_as<void (Component::*)(Collider2D&)>; }) hooks |= kHookTriggerExit;
    if constexpr (!requires { { &T::OnCollisionEnter2D } -> std::same_as<void (Component::*)(const Collision2D&)>; })
        hooks |= kHookCollisionEnter;
    if constexpr (!requires { { &T::OnCollisionStay2D } -> std::same_as<void (Component::*)(const Collision2D&)>; })
        hooks |= kHookCollisionStay;
    if constexpr (!requires { { &T::OnCollisionExit2D } -> std::same_as<void (Component::*)(const Collision2D&)>; })
        hooks |= kHookCollisionExit;
    return hooks;
}

/// The per-frame hooks T overrides, judged as ContactHooksOf judges the contact hooks.
template <class T>
constexpr uint8_t PhaseHooksOf() {
    uint8_t hooks = 0;
    if constexpr (!requires { { &T::FixedUpdate } -> std::same_as<void (Component::*)()>; }) hooks |= kHookFixedUpdate;
    if constexpr (!requires { { &T::Update } -> std::same_as<void (Component::*)()>; }) hooks |= kHookUpdate;
    if constexpr (!requires { { &T::LateUpdate } -> std::same_as<void (Component::*)()>; }) hooks |= kHookLateUpdate;
    return hooks;
}

template <class T> T* Component::GetComponent() const { return _object->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
    return _object->GetComponentInParent<T>(includeInactive);
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return _object->GetComponentInChildren<T>(includeInactive);
}
}  // namespace quibo
