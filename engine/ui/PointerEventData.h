#pragma once
// What a pointer hook is told: where the pointer is, which button, and the objects involved.
#include "engine/core/Vec2.h"

namespace quibo {
class Object;
}

namespace quibo::ui {

struct PointerEventData {
    /// Screen pixels, origin bottom-left.
    Vec2 position;
    /// Screen position where the press of `button` began.
    Vec2 pressPosition;
    /// Pointer::Primary or Pointer::Secondary.
    int button = 0;
    /// The topmost raycast target under the pointer this frame (may be null).
    Object* pointerCurrentRaycast = nullptr;
    /// The object that received the down of this press (null outside a press).
    Object* pointerPress = nullptr;
};

}  // namespace quibo::ui
