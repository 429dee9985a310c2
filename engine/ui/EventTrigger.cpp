/*
 * Passes each pointer hook to the operations bound in its EventList and then to the listeners
 * added from code for that event.
 */
#include "engine/ui/EventTrigger.h"

namespace quibo::ui {

void EventTrigger::Reflect(TypeBuilder<EventTrigger>& t) {
    t.Field("onPointerDown", &EventTrigger::onPointerDown)
        .Field("onPointerUp", &EventTrigger::onPointerUp)
        .Field("onPointerEnter", &EventTrigger::onPointerEnter)
        .Field("onPointerExit", &EventTrigger::onPointerExit)
        .Field("onPointerClick", &EventTrigger::onPointerClick);
}

void EventTrigger::AddListener(EventTriggerType type, Listener listener) {
    // The enum value is the index into the five lists, so a new event type needs a larger array.
    _listeners[static_cast<int>(type)].push_back(std::move(listener));
}

void EventTrigger::RemoveAllListeners() {
    for (auto& list : _listeners) list.clear();
}

void EventTrigger::Fire(EventTriggerType type, const EventList& bound, const PointerEventData& e) {
    // Tested before each listener, since a bound operation or a listener may destroy this
    // component and its lists.
    Ref<EventTrigger> self(this);
    bound.Invoke();
    auto& list = _listeners[static_cast<int>(type)];
    // Index loop: a listener may add listeners.
    for (size_t i = 0; self && i < list.size(); ++i) list[i](e);
}

}  // namespace quibo::ui
