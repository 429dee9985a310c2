#pragma once
// A world object holding one item kind. It stands in the level, disappears when the creature
// takes it, comes back where the creature drops an item of its kind, and keeps its state in
// the live save record under its id (itemPickerStates / itemPickerPositionsX/Y[id]).
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "game/vocabulary/ItemType.h"

namespace quibo {

class ItemPicker : public Component {
public:
    /// Index into the saved picker arrays; unique per picker.
    int id = 0;
    ItemType itemType = ItemType::None;
    /// Offset of the bag's prompt box from the picker.
    Vec2 showBoxOffset;

    /// present -> leaving: marks it taken, plays "PickUpCircle", disables its collider and
    /// deactivates the object after the default clip's length (game time).
    void Pickup();
    /// gone -> present at `position` (z = 0): marks it free there, plays "DropCircle",
    /// enables its collider.
    void Drop(Vec2 position);
    /// The picker's world (x, y) + showBoxOffset.
    Vec2 GetBoxPosition() const;

    void Start() override;

    static void Reflect(TypeBuilder<ItemPicker>& t);

private:
    Routine HideAfterClip(float seconds);
    void SetColliderEnabled(bool enabled);
    RoutineHandle _hideRoutine;
};

}  // namespace quibo
