#pragma once
// Pointer hook: a component implementing it receives the event from the EventSystem.
// The button went up; delivered to the element the press began on, wherever the pointer is now.
#include "engine/ui/PointerEventData.h"

namespace quibo::ui {

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

}  // namespace quibo::ui
