#pragma once
// The hammer on a foot: any stone its head touches breaks, as many as it meets.
#include "game/items/ItemBase.h"

namespace quibo {

class Hammer : public ItemBase {
public:
    Hammer() { itemType = ItemType::Hammer; }
    void Attach(Leg& leg) override;
    void OnTriggerEnter2D(Collider2D& other) override;
    static void Reflect(TypeBuilder<Hammer>& t) { t.Inherit<ItemBase>(); }
};

}  // namespace quibo
