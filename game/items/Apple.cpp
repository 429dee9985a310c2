#include "game/items/Apple.h"

#include "game/creature/Leg.h"

namespace quibo {

void Apple::Attach(Leg& leg) { PlaceOnFoot(leg, -90); }

}  // namespace quibo
