#include "game/items/Hammer.h"

#include "game/creature/Leg.h"

namespace quibo {

void Hammer::Attach(Leg& leg) { PlaceOnFoot(leg, -90); }

}  // namespace quibo
