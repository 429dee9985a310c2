#pragma once
// Pointer hook: a component implementing it receives the event from the EventSystem.
// A press and its release both over this element.
#include "engine/ui/PointerEventData.h"

namespace quibo::ui {

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

}  // namespace quibo::ui
