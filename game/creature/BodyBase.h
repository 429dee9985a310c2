#pragma once
// One of the creature's nine slots. A slot records the item it holds and keeps the live save
// record (itemTypes[bodyType]) in step with every change.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "game/vocabulary/BodyType.h"
#include "game/vocabulary/ItemType.h"

namespace quibo {

class BodyBase : public Component {
public:
    /// The slot this component fills; set by the creature when it creates the slot.
    BodyType bodyType = BodyType::Head;

    virtual ItemType CurrentItemType() const { return _currentItemType; }
    /// Records `itemType` and submits itemTypes[bodyType] = itemType.
    virtual void AttachItem(ItemType itemType);
    /// Records None and submits itemTypes[bodyType] = None.
    virtual void DetachItem();
    /// Destroys the slot's object (deferred to frame end).
    virtual void RemoveBody();

    static void Reflect(TypeBuilder<BodyBase>& t);

protected:
    void SubmitItemType(ItemType itemType);
    ItemType _currentItemType = ItemType::None;
};

}  // namespace quibo
