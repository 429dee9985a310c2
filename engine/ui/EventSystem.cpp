/*
 * Turns the pointer's position and buttons into hook calls on UI objects. Each Update raycasts
 * once, updates hover, then handles a press and a release per button; ProcessPress stores in
 * _presses what ProcessRelease needs to pick the up and click targets. Objects are held through
 * Ref between steps and frames, because a hook may destroy them or disable the dispatcher.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/IPointerClickHandler.h"
#include "engine/ui/IPointerDownHandler.h"
#include "engine/ui/IPointerEnterHandler.h"
#include "engine/ui/IPointerExitHandler.h"
#include "engine/ui/IPointerUpHandler.h"
#include "engine/ui/UiSystem.h"

namespace quibo::ui {

namespace {

// Disabled components do not count, so a press passes over them to the nearest ancestor with an
// enabled handler.
template <class H>
bool HasHandler(const Object& object) {
    for (const auto& c : object.Components())
        if (c->IsActiveAndEnabled() && !object.IsDestroyPending() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

template <class H>
Object* HandlerInParents(Object* object) {
    for (Object* o = object; o; o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetObject() : nullptr)
        if (HasHandler<H>(*o)) return o;
    return nullptr;
}

// Handlers may add components or destroy objects, so the targets are gathered first.
template <class H, class F>
void Deliver(Object* object, F&& call) {
    if (!object || object->IsDestroyPending()) return;
    H* handlers[16];
    int n = 0;
    for (const auto& c : object->Components())
        if (c->IsActiveAndEnabled())
            if (H* h = dynamic_cast<H*>(c.get()); h && n < 16) handlers[n++] = h;
    // Turns null when a handler destroys the object, which ends the loop before the next handler
    // is called.
    Ref<Object> alive(object);
    for (int i = 0; i < n && alive; ++i) call(*handlers[i]);
}

bool Contains(const std::vector<Ref<Object>>& chain, const Object* o) {
    return std::any_of(chain.begin(), chain.end(), [o](const Ref<Object>& r) { return r.Get() == o; });
}

}  // namespace

void EventSystem::Reflect(TypeBuilder<EventSystem>& t) { t.ExecutionOrder(ExecutionOrderValue); }

EventSystem* EventSystem::Current() {
    static Ref<EventSystem> cached;
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    // The cached dispatcher is reused only while it lives, belongs to the active scene and sits on
    // an active object; otherwise the scene is searched again.
    if (EventSystem* e = cached.Get(); e && &e->GetScene() == scene && e->GetObject().ActiveInHierarchy()) return e;
    cached = Ref<EventSystem>(scene->FindObjectOfType<EventSystem>());
    return cached.Get();
}

void EventSystem::Update() {
    // One dispatcher per scene: a second one would deliver every event twice.
    if (Current() != this && &GetScene() == Scene::Active()) return;
    Vec2 position = Pointer::Position();
    UiSystem* ui = GetScene().FindSystem<UiSystem>();
    Graphic* hit = ui ? ui->Raycast(position) : nullptr;
    Object* over = hit ? &hit->GetObject() : nullptr;
    // Kept as a Ref and read again below: a hover hook may destroy the object, and the press must
    // then see null.
    _over = Ref<Object>(over);
    UpdateHover(over, position);
    for (int button : {Pointer::Primary, Pointer::Secondary}) {
        // A hook may have disabled the dispatcher (a scene change began): stop delivering.
        if (!IsActiveAndEnabled()) return;
        // Down is handled before up, so a press and release within one frame can still make a
        // click.
        if (Pointer::GetButtonDown(button)) ProcessPress(button, _over.Get(), position);
        if (!IsActiveAndEnabled()) return;
        if (Pointer::GetButtonUp(button)) ProcessRelease(button, _over.Get(), position);
    }
}

void EventSystem::UpdateHover(Object* over, Vec2 position) {
    // Room for a chain deeper than any HUD's at the first hover: the two chains trade places
    // every frame, and each would otherwise grow in play the first time a deeper one is hovered.
    constexpr size_t kChainRoom = 16;
    if (_newChain.capacity() < kChainRoom) _newChain.reserve(kChainRoom);
    _newChain.clear();
    for (Object* o = over; o; o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetObject() : nullptr)
        _newChain.emplace_back(o);
    PointerEventData data;
    data.position = position;
    data.pointerCurrentRaycast = over;
    // Objects in both chains hear nothing. Moving from A to its sibling B under P, the chains are
    // A, P and B, P: A exits, B enters, P is left alone. The exits go out before the first enter.
    for (const Ref<Object>& old : _hoverChain)
        if (Object* o = old.Get(); o && !Contains(_newChain, o))
            Deliver<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    for (const Ref<Object>& now : _newChain)
        if (Object* o = now.Get(); o && !Contains(_hoverChain, o))
            Deliver<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    _hoverChain.swap(_newChain);
}

void EventSystem::ProcessPress(int button, Object* over, Vec2 position) {
    // The button's value is the index, so the two buttons must be 0 and 1.
    Press& press = _presses[button];
    PointerEventData data;
    data.position = position;
    data.pressPosition = position;
    data.button = button;
    data.pointerCurrentRaycast = over;
    Object* down = HandlerInParents<IPointerDownHandler>(over);
    Object* click = HandlerInParents<IPointerClickHandler>(over);
    // Pressing anything but the selected object ends the selection; a button selects itself.
    if (button == Pointer::Primary && _selected.Get() && _selected.Get() != (down ? down : click))
        _selected.Reset();
    // The record is complete before the down hook runs, so if the hook disables the dispatcher,
    // OnDisable wipes this press along with the rest.
    press.active = true;
    press.raw = Ref<Object>(over);
    press.pressed = Ref<Object>(down ? down : click);
    press.click = Ref<Object>(click);
    press.position = position;
    data.pointerPress = press.pressed.Get();
    Deliver<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void EventSystem::ProcessRelease(int button, Object* over, Vec2 position) {
    Press& press = _presses[button];
    // A release with no recorded press, for example after OnDisable dropped it, is ignored.
    if (!press.active) return;
    press.active = false;
    PointerEventData data;
    data.position = position;
    data.pressPosition = press.position;
    data.button = button;
    data.pointerCurrentRaycast = over;
    data.pointerPress = press.pressed.Get();
    Object* up = HandlerInParents<IPointerUpHandler>(press.raw.Get());
    // Copied because an up hook that disables the dispatcher resets the press.
    Ref<Object> click = press.click;
    Deliver<IPointerUpHandler>(up, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // Handlers are compared, not the objects hit: pressing a button's label and releasing on its
    // icon still clicks if both lead up to that button.
    if (click && IsActiveAndEnabled() && HandlerInParents<IPointerClickHandler>(over) == click.Get())
        Deliver<IPointerClickHandler>(click.Get(), [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    press = Press{};
}

void EventSystem::OnDisable() {
    // While the scene is torn down nobody is left to hear the exits.
    if (GetObject().IsDestroyPending()) {
        _hoverChain.clear();
        for (Press& p : _presses) p = Press{};
        return;
    }
    PointerEventData data;
    data.position = Pointer::Position();
    for (const Ref<Object>& old : _hoverChain)
        if (Object* o = old.Get())
            Deliver<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    // With the chain empty, the first hover after enabling sends enter again to what is under the
    // pointer.
    _hoverChain.clear();
    _over.Reset();
    for (Press& p : _presses) p = Press{};
}

}  // namespace quibo::ui
