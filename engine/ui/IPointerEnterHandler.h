#pragma once
// Pointer hook: a component implementing it receives the event from the EventSystem.
// The pointer moved onto this element or one of its children.
#include "engine/ui/PointerEventData.h"

namespace quibo::ui {

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& eventData) = 0;
};

}  // namespace quibo::ui
