#include "game/world/SpecialEventRecorder.h"

#include "engine/core/Scene.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveSlots.h"
#include "game/vocabulary/BodyType.h"

namespace quibo {

void SpecialEventRecorder::Start() {
    const SaveData* live = saveslots::Live();
    if (live && live->isNewlyQuibo) {
        if (Quibo* quibo = GetScene().FindObjectOfType<Quibo>())
            for (int b = static_cast<int>(BodyType::L1); b <= static_cast<int>(BodyType::R3); ++b)
                if (Leg* leg = dynamic_cast<Leg*>(quibo->GetBody(static_cast<BodyType>(b)))) leg->ChangeBiLeg(false);
    }
    // Without the scripted entrance the player has control from the start.
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = true;
    saveslots::Submit([](SaveData& d) { d.isNewlyQuibo = false; });
}

void SpecialEventRecorder::Reflect(TypeBuilder<SpecialEventRecorder>&) {}

}  // namespace quibo
