/*
 * Switches the player input active on every trigger entry, if there is one.
 */
#include "game/world/InputActiveVolume.h"

#include "game/creature/PlayerInput.h"

namespace quibo {

void InputActiveVolume::OnTriggerEnter2D(Collider2D&) {
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = true;
}

}  // namespace quibo
