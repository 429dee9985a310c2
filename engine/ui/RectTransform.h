#pragma once
// The layout rectangle of a UI element, kept beside the object's Transform.
//
// The rect lies in its parent's rect (the nearest ancestor with a RectTransform, or the
// canvas): the anchors are fractions of the parent rect; with both anchors at one point the
// rect has size `sizeDelta` and its pivot sits `anchoredPosition` away from that point; with
// anchors spread, the rect stretches with the parent and `sizeDelta` is added to the spread.
// Canvas units: the canvas is Canvas::referenceWidth (1920) wide, origin at the bottom-left.
// The Transform's local scale (x, y) scales the element and its children about the pivot;
// rotation is not applied to UI elements.
// An object under a canvas without a RectTransform covers its parent's rect.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "engine/ui/UiRect.h"

namespace quibo::ui {

class Canvas;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    /// Normalised point of the rect that anchoredPosition places: (0, 0) bottom-left.
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100.0f, 100.0f};

    static void Reflect(TypeBuilder<RectTransform>& t);

    /// The rect's size in its own units (before the Transform's scale).
    Vec2 Size() const;
    /// The rect in canvas units.
    UiRect WorldRect() const { return WorldRectOf(GetObject()); }
    /// The rect in screen pixels (origin bottom-left).
    UiRect ScreenRect() const { return ScreenRectOf(GetObject()); }
    /// The canvas this element is laid out in (nearest ancestor Canvas), or null.
    Canvas* GetCanvas() const;

    /// The same for any object, with or without a RectTransform; an object outside every
    /// canvas has an empty rect.
    static UiRect WorldRectOf(const Object& object);
    static UiRect ScreenRectOf(const Object& object);
};

}  // namespace quibo::ui
