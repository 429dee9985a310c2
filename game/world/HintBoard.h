#pragma once
// A board in the level that the creature stands at to open a hint page (object tagged
// "Hints") or the map ("Map"); its object sits on the "HintBoard" layer, where the creature
// notices it. It only holds data for the HUD.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"

namespace quibo {

class HintBoard : public Component {
public:
    /// From the board's position to where the HUD shows its prompt.
    Vec2 showBulbOffset;
    /// Hint page unlocked at a hint board.
    int page = 0;

    Vec2 GetBoxPosition() const;

    static void Reflect(TypeBuilder<HintBoard>& t);
};

}  // namespace quibo
