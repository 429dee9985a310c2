/*
 * Clears the slot's bodyStates entry in the save record, then lets BodyBase destroy the object.
 */
#include "game/creature/BodyPart.h"

#include "game/persistence/SaveSlots.h"

namespace quibo {

void BodyPart::RemoveBody() {
    const int slot = static_cast<int>(bodyType);
    saveslots::Submit([&](SaveData& d) { saveslots::Set(d.bodyStates, slot, false); });
    BodyBase::RemoveBody();
}

}  // namespace quibo
