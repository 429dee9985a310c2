/*
 * Swaps a HUD button between its own look and a shared return look, and gives the arithmetic for
 * sliding it across the canvas. RecordSprite must run while the button still wears its own look,
 * because RecoverSprite writes back whatever was recorded. A missing rect or button makes the look
 * methods do nothing.
 */
#include "game/hud/ButtonBase.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace quibo {

namespace {

ui::Button* ButtonOf(ui::RectTransform* rect) { return rect ? rect->GetComponent<ui::Button>() : nullptr; }

// A null sprite leaves the rect at its present size.
void SizeTo(ui::RectTransform& rect, const Asset<Sprite>& sprite) {
    if (!sprite) return;
    rect.sizeDelta = {static_cast<float>(sprite->rect.width), static_cast<float>(sprite->rect.height)};
}

}  // namespace

void ButtonBase::RecordSprite(ui::RectTransform* rect) {
    ui::Button* button = ButtonOf(rect);
    if (!button) return;
    _originalHighlightedSprite = button->highlightedSprite;
    _originalPressedSprite = button->pressedSprite;
    _originalSelectedSprite = button->selectedSprite;
    ui::Image* image = button->TargetImage();
    _originalNormalSprite = image ? image->sprite : Asset<Sprite>{};
}

void ButtonBase::SetToReturnSprite(ui::RectTransform* rect) {
    ui::Button* button = ButtonOf(rect);
    if (!button) return;
    button->highlightedSprite = returnHighlightedSprite;
    button->pressedSprite = returnPressedSprite;
    button->selectedSprite = returnSelectedSprite;
    if (ui::Image* image = button->TargetImage()) image->sprite = returnSelectedSprite;
    SizeTo(*rect, returnSelectedSprite);
}

void ButtonBase::RecoverSprite(ui::RectTransform* rect) {
    ui::Button* button = ButtonOf(rect);
    if (!button) return;
    button->highlightedSprite = _originalHighlightedSprite;
    button->pressedSprite = _originalPressedSprite;
    button->selectedSprite = _originalSelectedSprite;
    if (ui::Image* image = button->TargetImage()) image->sprite = _originalNormalSprite;
    SizeTo(*rect, _originalNormalSprite);
}

// Scales pixels to canvas units, shifts by the pivot's distance from the rect's centre, then
// measures from the top-right corner. On a 960x540 screen k is 2, so the point (480, 270) with a
// centred pivot gives (960 - 1920, 540 - 1080) = (-960, -540).
Vec2 ButtonBase::PromptTarget(const ui::RectTransform& rect, Vec2 screen) {
    // At least 1, so a zero screen width cannot divide by zero.
    const float width = static_cast<float>(std::max(1, Screen::Width()));
    const float k = ui::Canvas::kReferenceWidth / width;
    const Vec2 size = rect.Size();
    return {k * screen.x + (rect.pivot.x - 0.5f) * size.x - ui::Canvas::kReferenceWidth,
            k * screen.y + (rect.pivot.y - 0.5f) * size.y - k * static_cast<float>(Screen::Height())};
}

// At rate 10 a frame of 0.02 s covers a fifth of the remaining way; from 0.1 s on, the clamp lands
// exactly on the target instead of overshooting.
Vec2 ButtonBase::Slide(Vec2 current, Vec2 target, float rate, float dt) {
    const float t = std::clamp(rate * dt, 0.0f, 1.0f);
    return current + (target - current) * t;
}

void ButtonBase::Reflect(TypeBuilder<ButtonBase>& t) {
    t.Field("returnHighlightedSprite", &ButtonBase::returnHighlightedSprite)
        .Field("returnPressedSprite", &ButtonBase::returnPressedSprite)
        .Field("returnSelectedSprite", &ButtonBase::returnSelectedSprite);
}

}  // namespace quibo
