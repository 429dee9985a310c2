#include "game/items/Torch.h"

#include "game/creature/Leg.h"

namespace quibo {

void Torch::Attach(Leg& leg) { PlaceOnFoot(leg, -90); }

}  // namespace quibo
