#pragma once
// Sits on the foot; its own behaviour is layered on this later.
#include "game/items/ItemBase.h"

namespace quibo {

class Hammer : public ItemBase {
public:
    Hammer() { itemType = ItemType::Hammer; }
    void Attach(Leg& leg) override;
    static void Reflect(TypeBuilder<Hammer>& t) { t.Inherit<ItemBase>(); }
};

}  // namespace quibo
