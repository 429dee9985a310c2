#pragma once
// The apple on a foot: laid at the offering place it leads to the bad ending.
#include "engine/core/Layers.h"
#include "game/items/ItemBase.h"

namespace quibo {

class Apple : public ItemBase {
public:
    Apple() { itemType = ItemType::Apple; }

    /// Reach of the offering check around the apple, in world units.
    float checkRadius = 0.2f;
    /// Must take the offering place's layer.
    LayerMask checkLayerMask;

    void Attach(Leg& leg) override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<Apple>& t);
};

}  // namespace quibo
