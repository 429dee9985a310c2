#pragma once
// The root of a screen-space UI. The canvas is `referenceWidth` units wide (1920) and as tall
// as the screen's aspect makes it: with k = referenceWidth / screen width, a screen point in
// pixels times k is the canvas point.
// Canvases draw in `sortingOrder` (then scene) order; within one, in hierarchy order with
// later siblings on top.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "engine/ui/UiRect.h"

namespace quibo::ui {

class Canvas : public Component {
public:
    /// Canvas units across the screen, whatever its pixels: layouts in the game's data and
    /// code are made for this width.
    static constexpr float kReferenceWidth = 1920.0f;

    float referenceWidth = kReferenceWidth;
    int sortingOrder = 0;

    static void Reflect(TypeBuilder<Canvas>& t);

    /// k: canvas units per screen pixel (referenceWidth / screen width).
    float ScaleFactor() const;
    /// (referenceWidth, referenceWidth × screen height / screen width).
    Vec2 Size() const;
    UiRect Rect() const { return {{0, 0}, Size()}; }
    Vec2 ScreenToCanvas(Vec2 pixels) const { return pixels * ScaleFactor(); }
    Vec2 CanvasToScreen(Vec2 units) const { return units / ScaleFactor(); }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace quibo::ui
