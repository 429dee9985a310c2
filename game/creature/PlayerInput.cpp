/*
 * Gathers button states frame by frame with OR until a physics step has run, then starts afresh in
 * the next Update. All physics steps between two frames therefore read the same latches. The
 * component is searched for on demand and remembered in one static reference shared by all
 * callers.
 */
#include "game/creature/PlayerInput.h"

#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "game/vocabulary/GameNames.h"

namespace quibo {

Ref<PlayerInput> PlayerInput::_instance;

PlayerInput* PlayerInput::GetPlayerInput() {
    if (PlayerInput* cached = _instance.Get()) return cached;
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    PlayerInput* found = scene->FindObjectOfType<PlayerInput>(true);
    if (!found) found = scene->CreateObject(names::kPlayerInputName).AddComponent<PlayerInput>();
    _instance = Ref<PlayerInput>(found);
    return found;
}

void PlayerInput::ClearInput() {
    _mouseLeftButtonDown = _mouseRightButtonDown = false;
    _mouseLeftButtonUp = _mouseRightButtonUp = false;
    _mouseLeftButton = _mouseRightButton = false;
}

void PlayerInput::Update() {
    // Clearing comes before the isActive test, so latches that a step has already seen are dropped
    // even after control was taken away.
    if (_readyToClear) ClearInput();
    _readyToClear = false;
    if (!isActive) return;
    _mouseLeftButtonDown |= Pointer::GetButtonDown(Pointer::Primary);
    _mouseRightButtonDown |= Pointer::GetButtonDown(Pointer::Secondary);
    _mouseLeftButtonUp |= Pointer::GetButtonUp(Pointer::Primary);
    _mouseRightButtonUp |= Pointer::GetButtonUp(Pointer::Secondary);
    _mouseLeftButton |= Pointer::GetButton(Pointer::Primary);
    _mouseRightButton |= Pointer::GetButton(Pointer::Secondary);
}

// Only marks the latches as used. Clearing them here would hide them from components whose
// FixedUpdate runs later in the same step.
void PlayerInput::FixedUpdate() { _readyToClear = true; }

void PlayerInput::Reflect(TypeBuilder<PlayerInput>& t) {
    t.Field("isActive", &PlayerInput::isActive)
        .Property("MouseLeftButtonDown", &PlayerInput::MouseLeftButtonDown)
        .Property("MouseRightButtonDown", &PlayerInput::MouseRightButtonDown)
        .Property("MouseLeftButtonUp", &PlayerInput::MouseLeftButtonUp)
        .Property("MouseRightButtonUp", &PlayerInput::MouseRightButtonUp)
        .Property("MouseLeftButton", &PlayerInput::MouseLeftButton)
        .Property("MouseRightButton", &PlayerInput::MouseRightButton);
}

}  // namespace quibo
