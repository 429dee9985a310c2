#pragma once
// Sits on the foot; its own behaviour is layered on this later.
#include "game/items/ItemBase.h"

namespace quibo {

class Torch : public ItemBase {
public:
    Torch() { itemType = ItemType::Torch; }
    void Attach(Leg& leg) override;
    static void Reflect(TypeBuilder<Torch>& t) { t.Inherit<ItemBase>(); }
};

}  // namespace quibo
