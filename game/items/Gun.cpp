#include "game/items/Gun.h"

#include "game/creature/Leg.h"

namespace quibo {

void Gun::Attach(Leg& leg) { PlaceOnFoot(leg, -90); }

}  // namespace quibo
