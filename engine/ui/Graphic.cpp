/*
 * Registers the fields that graphics share and answers where a graphic lies by handing its object
 * to RectTransform, so a rect is computed per call, not stored.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace quibo::ui {

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

UiRect Graphic::WorldRect() const { return RectTransform::WorldRectOf(GetObject()); }
UiRect Graphic::ScreenRect() const { return RectTransform::ScreenRectOf(GetObject()); }
Canvas* Graphic::GetCanvas() const { return GetObject().GetComponentInParent<Canvas>(true); }

}  // namespace quibo::ui
