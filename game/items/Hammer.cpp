/*
 * Breaks a stone as trigger contact with it begins, provided the object touched is on the stone
 * layer and carries a Stone.
 */
#include "game/items/Hammer.h"

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider2D.h"
#include "game/creature/Leg.h"
#include "game/vocabulary/GameNames.h"
#include "game/world/Stone.h"

namespace quibo {

void Hammer::Attach(Leg& leg) { PlaceOnFoot(leg, -90); }

void Hammer::OnTriggerEnter2D(Collider2D& other) {
    Object& object = other.GetObject();
    const int stoneLayer = Layers::NameToLayer(names::kStoneLayer);
    // A negative number means the layer is unknown; then nothing breaks.
    if (stoneLayer < 0 || object.Layer() != stoneLayer) return;
    if (Stone* stone = object.GetComponent<Stone>()) stone->BreakStone();
}

}  // namespace quibo
