#pragma once
// Sits on the foot; its own behaviour is layered on this later.
#include "game/items/ItemBase.h"

namespace quibo {

class Apple : public ItemBase {
public:
    Apple() { itemType = ItemType::Apple; }
    void Attach(Leg& leg) override;
    static void Reflect(TypeBuilder<Apple>& t) { t.Inherit<ItemBase>(); }
};

}  // namespace quibo
