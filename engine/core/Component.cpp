/*
 * Forwards a component's requests to its object and that object's scene, which holds the clock and
 * the routine scheduler. The object pointer is used unchecked, so these calls need a component
 * already attached, not one under construction.
 */
#include "engine/core/Component.h"

#include "engine/core/ComponentType.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace quibo {

Transform& Component::GetTransform() const { return _object->GetTransform(); }
Scene& Component::GetScene() const { return _object->GetScene(); }
const GameTime& Component::Time() const { return _object->GetScene().Time(); }

const std::string& Component::TypeName() const {
    static const std::string unregistered = "(unregistered)";
    return _type ? _type->name : unregistered;
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // Until the object is adopted only the flag changes, and the scene is not told.
    if (_object->_adopted) _object->GetScene().OnComponentActivationChanged(*this, _object->ActiveInHierarchy());
}

bool Component::IsActiveAndEnabled() const { return _enabled && _object->ActiveInHierarchy() && !_destroyPending; }

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!_object->ActiveInHierarchy() || _destroyPending) {
        Log::Warning("Routine not started: object " + _object->Name() + " is inactive");
        return {};
    }
    // The component is passed along as the routine's owner, which StopAllRoutines later uses to
    // find it.
    return RoutineHandle{GetScene().Routines().Start(*this, std::move(routine))};
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (handle) GetScene().Routines().Stop(*this, handle.id);
    // Clearing the caller's handle makes a second stop do nothing.
    handle = {};
}

void Component::StopAllRoutines() { GetScene().Routines().StopAll(*this); }

}  // namespace quibo
