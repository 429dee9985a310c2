#pragma once
// The inventory bag on the HUD: nine grids for the creature's body slots and a temp grid that
// stands for the world (the touched picker's item, or an item to put down). The player drags
// items between grids; closing hands the nine contents to the creature, which attaches,
// detaches and records them. While the bag is open the player cannot drag the legs.
// The bag button (bagRect) slides onto the touched picker's prompt point and calls
// OpenBagUI when pressed.
#include <array>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "game/vocabulary/BodyType.h"
#include "game/vocabulary/ItemType.h"
#include "game/creature/SpriteGroupObject.h"
#include "game/hud/ButtonBase.h"

namespace quibo {

class Hints;
class ItemGrid;
class ItemPicker;
class Object;
class Map;
class Quibo;

namespace ui {
class Image;
class RectTransform;
}  // namespace ui

class Bag : public ButtonBase {
public:
    Ref<Quibo> quibo;
    /// The nine slot frames, in BodyType order.
    Ref<ui::Image> head, chest, tail, l1, r1, l2, r2, l3, r3;
    Asset<SpriteGroupObject> activeSpriteGroup;
    Asset<SpriteGroupObject> inactiveSpriteGroup;
    Ref<ItemGrid> tempGrid;
    /// Shown while a torch is offered.
    Ref<Object> arrow;
    /// The icon that follows the pointer during a drag.
    Ref<ui::Image> dragItem;
    /// The parts of the open bag panel.
    std::vector<Ref<Object>> bags;
    /// The bag button.
    Ref<ui::RectTransform> bagRect;
    /// Slide rate of the bag button, per second.
    float moveLerp = 10;
    Ref<Object> antenna1;
    Ref<Object> antenna2;
    /// The hint and map panels, closed when the bag opens.
    Ref<Hints> hints;
    Ref<Map> map;

    bool IsBagOpened() const { return _isBagOpened; }
    ItemType DraggingItem() const { return _draggingItem; }
    /// The body-slot grid of `bodyType` (null when its frame has none).
    ItemGrid* Grid(BodyType bodyType) const;

    /// The bag button: closes an open bag, otherwise opens it at the touched picker.
    void OpenBagUI();
    void CloseBag();
    void UpdateItemState();
    void AddDrawEvent(ItemGrid* itemGrid);

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<Bag>& t);

private:
    void EnsureStarted();
    void OpenBagItem(ItemType itemType);
    void OpenBag();
    void SetItemType(ItemGrid& grid, ItemType itemType);
    void SetArrowShown(bool shown);
    void MarkForbidden(ItemGrid& source, ItemType dragged);
    void ClearForbidden();
    void EndDrag();

    void OnGridDown(ItemGrid& grid);
    void OnGridUp(ItemGrid& grid);
    void OnGridEnter(ItemGrid& grid);
    void OnGridExit(ItemGrid& grid);

    std::vector<Ref<ItemGrid>> _grids;
    bool _started = false;
    bool _isBagOpened = false;
    ItemType _draggingItem = ItemType::None;
    Ref<ItemGrid> _dragSource;
    Ref<ItemGrid> _pointerEnterGrid;
    Vec2 _originBagRectPosition;
    Ref<ItemPicker> _cachedPicker;
};

}  // namespace quibo
