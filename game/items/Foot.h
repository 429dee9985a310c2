#pragma once
// A new leg or body segment as an item: nothing beyond its kind.
#include "game/items/ItemBase.h"

namespace quibo {

class Foot : public ItemBase {
public:
    Foot() { itemType = ItemType::Foot; }

    static void Reflect(TypeBuilder<Foot>& t) { t.Inherit<ItemBase>(); }
};

}  // namespace quibo
