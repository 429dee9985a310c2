#pragma once
// The UI event dispatcher: once per frame, early (before game components' updates, so they
// see this frame's UI events), it finds the topmost raycast target under the pointer and
// delivers the pointer hooks:
//   enter/exit  to the element under the pointer and its ancestors, as the pointer crosses
//               them (moving onto a child does not exit the parent); hover is updated first,
//               so a press or release uses this frame's position;
//   down        to the nearest element, from the one hit upward, with a down hook;
//   up          to the element the press began on (nearest up hook from the pressed target),
//               wherever the pointer is released;
//   click       when the release is over the same click handler the press began on.
// Both buttons are tracked; buttons click on the primary one only.
// Disabling the dispatcher sends exits, drops presses in progress (no up, no click) and
// stops all UI input until it is enabled again. It keeps the selected object (the last
// pressed button), which game code may clear.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"

namespace quibo::ui {

class EventSystem : public Component {
public:
    /// Runs before every game component (whose orders are above this) in each frame.
    static constexpr int ExecutionOrderValue = -10000;

    static void Reflect(TypeBuilder<EventSystem>& t);

    /// The active scene's dispatcher (enabled or not), or null when it has none.
    static EventSystem* Current();

    Object* CurrentSelectedGameObject() const { return _selected.Get(); }
    /// Selects an object (null clears the selection).
    void SetSelectedGameObject(Object* object) { _selected = Ref<Object>(object); }
    /// The topmost raycast target under the pointer as of this frame's update (null: none).
    Object* PointerOverObject() const { return _over.Get(); }
    bool IsPointerOverUI() const { return static_cast<bool>(_over); }

    void Update() override;
    void OnDisable() override;

private:
    struct Press {
        bool active = false;
        Ref<Object> raw;      // what the pointer hit when the press began
        Ref<Object> pressed;  // the element that took the down (or would take the click)
        Ref<Object> click;    // the click handler of the press
        Vec2 position;
    };
    void UpdateHover(Object* over, Vec2 position);
    void ProcessPress(int button, Object* over, Vec2 position);
    void ProcessRelease(int button, Object* over, Vec2 position);

    Ref<Object> _selected;
    Ref<Object> _over;
    Press _presses[2];
    std::vector<Ref<Object>> _hoverChain;  // objects entered, the hit one first, then ancestors
    std::vector<Ref<Object>> _newChain;
};

}  // namespace quibo::ui
