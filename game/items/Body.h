#pragma once
// A new leg or body segment as an item: nothing beyond its kind.
#include "game/items/ItemBase.h"

namespace quibo {

class Body : public ItemBase {
public:
    Body() { itemType = ItemType::Body; }

    static void Reflect(TypeBuilder<Body>& t) { t.Inherit<ItemBase>(); }
};

}  // namespace quibo
