#pragma once
// The level HUD's way out: the exit-to-title button and the group of exit buttons it shows,
// hides or toggles.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class Object;

class HUDFunction : public Component {
public:
    void ExitToMainMenu();
    void InvertExitButtons(Ref<Object> obj);
    void ShowExitButtons(Ref<Object> obj);
    void HideExitButtons(Ref<Object> obj);

    static void Reflect(TypeBuilder<HUDFunction>& t);
};

}  // namespace quibo
