/*
 * Seats the apple on the foot and, in each physics step, hands its radius and layer mask to the
 * offering check.
 */
#include "game/items/Apple.h"

#include "game/creature/Leg.h"
#include "game/items/OfferingCheck.h"

namespace quibo {

void Apple::Attach(Leg& leg) { PlaceOnFoot(leg, -90); }

void Apple::FixedUpdate() { TryOffer(*this, checkRadius, checkLayerMask, 0); }

void Apple::Reflect(TypeBuilder<Apple>& t) {
    t.Inherit<ItemBase>();
    t.Field("checkRadius", &Apple::checkRadius).Field("checkLayerMask", &Apple::checkLayerMask);
}

}  // namespace quibo
