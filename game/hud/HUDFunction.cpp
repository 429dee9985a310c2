/*
 * Handlers for the exit buttons, registered by name in Reflect. They keep no state: each call acts
 * on the object passed to it, and an empty reference is ignored.
 */
#include "game/hud/HUDFunction.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/presentation/SceneTransfer.h"

namespace quibo {

void HUDFunction::ExitToMainMenu() {
    if (SceneTransfer* transfer = SceneTransfer::GetSceneTransfer()) transfer->Transfer("MainMenu");
    else Log::Error("HUDFunction: no SceneTransfer in the scene; cannot go back to the title");
}

void HUDFunction::InvertExitButtons(Ref<Object> obj) {
    // Reads the object's own flag rather than its state in the hierarchy, so the toggle flips
    // correctly even under an inactive parent.
    if (Object* o = obj.Get()) o->SetActive(!o->ActiveSelf());
}

void HUDFunction::ShowExitButtons(Ref<Object> obj) {
    if (Object* o = obj.Get()) o->SetActive(true);
}

void HUDFunction::HideExitButtons(Ref<Object> obj) {
    if (Object* o = obj.Get()) o->SetActive(false);
}

void HUDFunction::Reflect(TypeBuilder<HUDFunction>& t) {
    t.Operation("ExitToMainMenu", &HUDFunction::ExitToMainMenu)
        .Operation("InvertExitButtons", &HUDFunction::InvertExitButtons)
        .Operation("ShowExitButtons", &HUDFunction::ShowExitButtons)
        .Operation("HideExitButtons", &HUDFunction::HideExitButtons);
}

}  // namespace quibo
