#pragma once
// Base of everything the UI draws (Image, RawImage, Text): a colour, whether the pointer can
// hit it, and the quads it adds to the draw list. A disabled graphic neither draws nor is hit.
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UiRect.h"

namespace quibo::ui {

class Canvas;
class UiDrawList;

class Graphic : public Component {
public:
    Color color = Color::White();
    /// Whether pointer hit testing sees this graphic; when off, the pointer passes through.
    bool raycastTarget = true;

    static void Reflect(TypeBuilder<Graphic>& t);

    UiRect WorldRect() const;
    UiRect ScreenRect() const;
    Canvas* GetCanvas() const;

    /// Adds this graphic's quads, in screen pixels, for a rect already laid out.
    /// `pixelsPerUnit` is screen pixels per canvas unit (1 / k).
    virtual void Populate(UiDrawList& list, const UiRect& screenRect, float pixelsPerUnit) = 0;
};

}  // namespace quibo::ui
