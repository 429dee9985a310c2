#include "game/items/Shell.h"

#include "game/creature/Leg.h"

namespace quibo {

void Shell::Attach(Leg& leg) { PlaceOnFoot(leg, -90); }

}  // namespace quibo
