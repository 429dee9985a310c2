#pragma once
// A UI picture: a sprite tinted by the colour, or a plain quad in the colour when there is
// no sprite. Buttons show their state sprites through `OverrideSprite` without touching
// `sprite`, which stays the normal look. Scene data names sprites as the world does: by
// their name in the game's atlas ("quibo_head").
//
// A sliced image keeps its sprite's corners at their drawn size and stretches only the
// edges and the middle, so one panel picture serves any panel size: `border` is left,
// bottom, right, top in sprite texels (one texel per canvas unit, scaled with the element).
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace quibo::ui {

class Image : public Graphic {
public:
    Asset<Sprite> sprite;
    bool sliced = false;
    std::vector<float> border;

    static void Reflect(TypeBuilder<Image>& t);

    /// Shown instead of `sprite` while set (button state sprites).
    const Asset<Sprite>& OverrideSprite() const { return _overrideSprite; }
    void SetOverrideSprite(const Asset<Sprite>& s) { _overrideSprite = s; }
    /// What is drawn: the override sprite if set, else `sprite` (may be empty).
    const Asset<Sprite>& ActiveSprite() const { return _overrideSprite ? _overrideSprite : sprite; }

    /// Sizes the rect to the sprite's rectangle in texels (one texel per canvas unit).
    /// Does nothing without a sprite or a RectTransform.
    void SetNativeSize();

    void Populate(UiDrawList& list, const UiRect& screenRect, float pixelsPerUnit) override;

private:
    Asset<Sprite> _overrideSprite;
};

}  // namespace quibo::ui
