#pragma once
// Pointer hook: a component implementing it receives the event from the EventSystem.
// The primary or secondary button went down over this element (or a child without its own down hook).
#include "engine/ui/PointerEventData.h"

namespace quibo::ui {

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

}  // namespace quibo::ui
