#pragma once
// A HUD button that wears a "return" look while its panel is open, so the same button reads
// as "close" then. The bag, map and hint panels derive from it; each records its button's
// normal look once at start and swaps between the two looks as its panel opens and closes.
#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "engine/render/Sprite.h"

namespace quibo {

namespace ui {
class RectTransform;
}

class ButtonBase : public Component {
public:
    Asset<Sprite> returnHighlightedSprite;
    Asset<Sprite> returnPressedSprite;
    /// Also the button's own picture while the panel is open.
    Asset<Sprite> returnSelectedSprite;

    /// Remembers the state sprites of the button on `rect` and the sprite of its image.
    void RecordSprite(ui::RectTransform* rect);
    /// Puts on the return look (the disabled look is left alone) and sizes the rect to it.
    void SetToReturnSprite(ui::RectTransform* rect);
    /// Puts the recorded look back and sizes the rect to it.
    void RecoverSprite(ui::RectTransform* rect);

    /// The slide rule shared by the HUD buttons: the anchored position (rect anchored at the
    /// canvas's top-right corner) that puts the centre of `rect` on the screen point `screen`
    /// (pixels), for a canvas 1920 units wide.
    static Vec2 PromptTarget(const ui::RectTransform& rect, Vec2 screen);
    /// One frame of the slide towards `target`: the step is rate × dt, clamped to [0, 1].
    static Vec2 Slide(Vec2 current, Vec2 target, float rate, float dt);

    static void Reflect(TypeBuilder<ButtonBase>& t);

protected:
    Asset<Sprite> _originalHighlightedSprite;
    Asset<Sprite> _originalPressedSprite;
    Asset<Sprite> _originalSelectedSprite;
    Asset<Sprite> _originalNormalSprite;
};

}  // namespace quibo
