#pragma once
// Pointer hook: a component implementing it receives the event from the EventSystem.
// The pointer left this element and all of its children.
#include "engine/ui/PointerEventData.h"

namespace quibo::ui {

class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& eventData) = 0;
};

}  // namespace quibo::ui
