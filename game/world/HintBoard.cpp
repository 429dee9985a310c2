/*
 * Adds the offset to the board's position, ignoring its rotation and scale, and registers both
 * fields.
 */
#include "game/world/HintBoard.h"

#include "engine/core/Object.h"

namespace quibo {

Vec2 HintBoard::GetBoxPosition() const { return GetTransform().Position().XY() + showBulbOffset; }

void HintBoard::Reflect(TypeBuilder<HintBoard>& t) {
    t.Field("showBulbOffset", &HintBoard::showBulbOffset).Field("page", &HintBoard::page);
}

}  // namespace quibo
