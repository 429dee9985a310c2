/*
 * Keeps a cell's images in step with two pieces of state, the held item type and the forbidden
 * flag. Both SetItemType overloads lead to ShowIcon for the sprite and then switch the item image
 * on or off; the outline is switched without touching that state. An unset image reference just
 * skips the change to that image.
 */
#include "game/hud/ItemGrid.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"

namespace quibo {

namespace {
void Show(ui::Image* image, bool shown) {
    if (image) image->GetObject().SetActive(shown);
}
}  // namespace

void ItemGrid::ShowIcon(const Asset<Sprite>& sprite) {
    if (ui::Image* icon = itemImage.Get()) {
        icon->sprite = sprite;
        // Called after the sprite is assigned, because the native size is taken from the sprite.
        icon->SetNativeSize();
    }
}

void ItemGrid::SetItemType(ItemType itemType) {
    if (itemType == _itemType) return;
    _itemType = itemType;
    if (itemType != ItemType::None) {
        const auto index = static_cast<std::size_t>(itemType);
        if (index < itemSprites.size()) {
            ShowIcon(itemSprites[index]);
        } else {
            // A grid set up without this icon still holds the item; the blank icon says why.
            Log::Warning("No item sprite " + std::to_string(static_cast<int>(itemType)));
            ShowIcon({});
        }
    }
    Show(itemImage.Get(), itemType != ItemType::None);
}

void ItemGrid::SetItemType(ItemType itemType, int shellCount) {
    if (itemType != ItemType::Shell) {
        SetItemType(itemType);
        return;
    }
    // Stored without the equality check of the other overload: going from 2 shells to 3 keeps the
    // type but needs a new icon.
    _itemType = ItemType::Shell;
    Asset<Sprite> sprite;
    if (appleSpriteGroup) {
        sprite = appleSpriteGroup->GetSprite(shellCount);
    } else {
        Log::Warning("No Sprite " + std::to_string(shellCount));
    }
    ShowIcon(sprite);
    Show(itemImage.Get(), true);
}

void ItemGrid::SetGridActive(bool active) {
    if (Object* holder = GetObject().GetTransform().Parent() ? &GetObject().GetTransform().Parent()->GetObject() : nullptr)
        holder->SetActive(active);
}

void ItemGrid::SetGridForbidden(bool forbidden) {
    Show(crossImage.Get(), forbidden);
    // Lifting the ban consults the item type, so an empty cell loses its cross without a blank
    // icon appearing.
    Show(itemImage.Get(), !forbidden && _itemType != ItemType::None);
    _isForbidden = forbidden;
}

void ItemGrid::SetOutlineShown(bool shown) { Show(outlineImage.Get(), shown); }

void ItemGrid::Reflect(TypeBuilder<ItemGrid>& t) {
    t.Field("itemImage", &ItemGrid::itemImage)
        .Field("crossImage", &ItemGrid::crossImage)
        .Field("outlineImage", &ItemGrid::outlineImage)
        .Field("itemSprites", &ItemGrid::itemSprites)
        .Field("appleSpriteGroup", &ItemGrid::appleSpriteGroup)
        .Property("CurrentItemType", &ItemGrid::CurrentItemType)
        .Property("IsForbidden", &ItemGrid::IsForbidden);
}

}  // namespace quibo
