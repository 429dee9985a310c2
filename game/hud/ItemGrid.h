#pragma once
// One cell of the bag: shows the icon of the item it holds, a cross while the running drag may
// not land here, and an outline while the pointer is over it. The bag owns the drag rules; the
// grid only shows what it is told and is the object the bag hangs its pointer hooks on.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "game/vocabulary/ItemType.h"
#include "game/creature/SpriteGroupObject.h"

namespace quibo {

namespace ui {
class Image;
}

class ItemGrid : public Component {
public:
    Ref<ui::Image> itemImage;
    Ref<ui::Image> crossImage;
    Ref<ui::Image> outlineImage;
    /// Icon per item, indexed by the ItemType value (entry 0, None, is never read).
    std::vector<Asset<Sprite>> itemSprites;
    /// Shell-stack icons, indexed by the creature's shell count.
    Asset<SpriteGroupObject> appleSpriteGroup;

    ItemType CurrentItemType() const { return _itemType; }
    bool IsForbidden() const { return _isForbidden; }

    void SetItemType(ItemType itemType);
    /// Shells show the stack icon for `shellCount`, refreshed even when already a shell.
    void SetItemType(ItemType itemType, int shellCount);
    /// Shows or hides the grid holder (the grid's parent): hidden while the body part is missing.
    void SetGridActive(bool active);
    void SetGridForbidden(bool forbidden);
    void SetOutlineShown(bool shown);

    static void Reflect(TypeBuilder<ItemGrid>& t);

private:
    void ShowIcon(const Asset<Sprite>& sprite);

    ItemType _itemType = ItemType::None;
    bool _isForbidden = false;
};

}  // namespace quibo
