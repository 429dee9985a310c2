#pragma once
// Sits on the foot; its own behaviour is layered on this later.
#include "game/items/ItemBase.h"

namespace quibo {

class Gun : public ItemBase {
public:
    Gun() { itemType = ItemType::Gun; }
    void Attach(Leg& leg) override;
    static void Reflect(TypeBuilder<Gun>& t) { t.Inherit<ItemBase>(); }
};

}  // namespace quibo
