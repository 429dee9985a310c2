#pragma once
// Pointer hooks attached from outside: scene data binds operations per event, and code adds
// listeners at run time (the bag attaches its four grid hooks this way).
#include <functional>
#include <vector>

#include "engine/assets/EventList.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/IPointerClickHandler.h"
#include "engine/ui/IPointerDownHandler.h"
#include "engine/ui/IPointerEnterHandler.h"
#include "engine/ui/IPointerExitHandler.h"
#include "engine/ui/IPointerUpHandler.h"

namespace quibo::ui {

enum class EventTriggerType { PointerDown, PointerUp, PointerEnter, PointerExit, PointerClick };

class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerClickHandler {
public:
    using Listener = std::function<void(const PointerEventData&)>;

    EventList onPointerDown;
    EventList onPointerUp;
    EventList onPointerEnter;
    EventList onPointerExit;
    EventList onPointerClick;

    static void Reflect(TypeBuilder<EventTrigger>& t);

    /// Listeners of one event run in the order they were added, after the bound operations.
    void AddListener(EventTriggerType type, Listener listener);
    void RemoveAllListeners();

    void OnPointerDown(const PointerEventData& e) override { Fire(EventTriggerType::PointerDown, onPointerDown, e); }
    void OnPointerUp(const PointerEventData& e) override { Fire(EventTriggerType::PointerUp, onPointerUp, e); }
    void OnPointerEnter(const PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, onPointerEnter, e); }
    void OnPointerExit(const PointerEventData& e) override { Fire(EventTriggerType::PointerExit, onPointerExit, e); }
    void OnPointerClick(const PointerEventData& e) override { Fire(EventTriggerType::PointerClick, onPointerClick, e); }

private:
    void Fire(EventTriggerType type, const EventList& bound, const PointerEventData& e);
    std::vector<Listener> _listeners[5];
};

}  // namespace quibo::ui
