/*
 * Resolves a UI element's rectangle by walking up to the nearest canvas and composing frames on
 * the way back down. FrameOf does the layout; the size query reads the local rect from its frame,
 * the world rect applies origin and scale to it, and the screen rect passes that result through
 * the canvas. Nothing is cached, so changed anchors or parents show in the next query, at the cost
 * of a walk per call.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"

namespace quibo::ui {

namespace {

// An element's own frame: canvas point = origin + scale ⊙ local point; `rect` is the
// element's rect in local coordinates (its pivot at the local origin for a RectTransform).
struct Frame {
    Vec2 origin;
    Vec2 scale{1, 1};
    UiRect rect;
    bool valid = false;
};

// A canvas ends the recursion and starts a fresh frame, even when nested. Running out of parents
// first gives an invalid frame, which is passed down unchanged. An object without a RectTransform
// takes its parent's frame whole, so its own local scale has no effect here.
Frame FrameOf(const Object& object) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) return {{0, 0}, {1, 1}, canvas->Rect(), true};
    const Transform* parentTransform = object.GetTransform().Parent();
    if (!parentTransform) return {};
    Frame parent = FrameOf(parentTransform->GetObject());
    if (!parent.valid) return parent;
    const RectTransform* rt = object.GetComponent<RectTransform>();
    if (!rt) return parent;

    Vec2 parentSize = parent.rect.Size();
    Vec2 anchorLow = parent.rect.min + Vec2::Scale(rt->anchorMin, parentSize);
    Vec2 anchorHigh = parent.rect.min + Vec2::Scale(rt->anchorMax, parentSize);
    // In a parent 1920 wide starting at 0, anchors 0.25 and 0.75 with sizeDelta -20 give 960 - 20
    // = 940. With a centred pivot and no offset the pivot falls at 960, so the rect runs from 490
    // to 1430.
    Vec2 size = Vec2::Scale(rt->anchorMax - rt->anchorMin, parentSize) + rt->sizeDelta;
    Vec2 pivotPoint = anchorLow + Vec2::Scale(anchorHigh - anchorLow, rt->pivot) + rt->anchoredPosition;
    Vec3 s = object.GetTransform().LocalScale();

    Frame f;
    // The parent's scale moves the pivot point, while the element's own scale enters only the next
    // line, so scaling an element leaves its pivot in place.
    f.origin = parent.origin + Vec2::Scale(parent.scale, pivotPoint);
    f.scale = Vec2::Scale(parent.scale, {s.x, s.y});
    f.rect = {-Vec2::Scale(rt->pivot, size), Vec2::Scale(Vec2{1, 1} - rt->pivot, size)};
    f.valid = true;
    return f;
}

}  // namespace

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

Vec2 RectTransform::Size() const {
    Frame f = FrameOf(GetObject());
    if (f.valid) return f.rect.Size();
    return sizeDelta;
}

Canvas* RectTransform::GetCanvas() const { return GetObject().GetComponentInParent<Canvas>(true); }

UiRect RectTransform::WorldRectOf(const Object& object) {
    Frame f = FrameOf(object);
    if (!f.valid) return {};
    Vec2 a = f.origin + Vec2::Scale(f.scale, f.rect.min);
    Vec2 b = f.origin + Vec2::Scale(f.scale, f.rect.max);
    // A negative scale swaps the corners; sorting them keeps min below max.
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

UiRect RectTransform::ScreenRectOf(const Object& object) {
    const Canvas* canvas = object.GetComponentInParent<Canvas>(true);
    if (!canvas) return {};
    UiRect r = WorldRectOf(object);
    return {canvas->CanvasToScreen(r.min), canvas->CanvasToScreen(r.max)};
}

}  // namespace quibo::ui
