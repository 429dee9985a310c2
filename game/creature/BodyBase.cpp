/*
 * Keeps a slot's current item and its entry in the save record in step, by sending both attaching
 * and detaching through SubmitItemType.
 */
#include "game/creature/BodyBase.h"

#include "engine/core/Scene.h"
#include "game/persistence/SaveSlots.h"

namespace quibo {

void BodyBase::SubmitItemType(ItemType itemType) {
    // The numeric value of bodyType is the index into itemTypes.
    const int slot = static_cast<int>(bodyType);
    saveslots::Submit([&](SaveData& d) { saveslots::Set(d.itemTypes, slot, itemType); });
}

void BodyBase::AttachItem(ItemType itemType) {
    _currentItemType = itemType;
    SubmitItemType(itemType);
}

void BodyBase::DetachItem() {
    _currentItemType = ItemType::None;
    SubmitItemType(ItemType::None);
}

// Leaves the saved item type as it is.
void BodyBase::RemoveBody() { GetScene().Destroy(GetObject()); }

void BodyBase::Reflect(TypeBuilder<BodyBase>& t) {
    t.Field("bodyType", &BodyBase::bodyType);
    t.Property("CurrentItemType", &BodyBase::CurrentItemType);
}

}  // namespace quibo
