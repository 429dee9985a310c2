/*
 * Turns pointer hooks into a button's look and its click. The hooks record whether the primary
 * button is held and whether the pointer is inside; CurrentState ranks those flags with
 * interactable and the selection, and ApplyState shows the matching sprite. LateUpdate repeats
 * ApplyState, which catches changes no hook reports, such as another object being selected.
 */
#include "engine/ui/Button.h"

#include "engine/input/Pointer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace quibo::ui {

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("transition", &Button::transition)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("highlightedSprite", &Button::highlightedSprite)
        .Field("pressedSprite", &Button::pressedSprite)
        .Field("selectedSprite", &Button::selectedSprite)
        .Field("disabledSprite", &Button::disabledSprite)
        .Field("onClick", &Button::onClick);
}

void Button::Awake() {
    if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
}

// Null both for an unset target and for a graphic of another type, so callers need only one test.
Image* Button::TargetImage() const { return dynamic_cast<Image*>(targetGraphic.Get()); }

// The first match wins: if the pointer is dragged off a held button, Pressed no longer holds and
// Selected applies, as OnPointerDown made it the selected object.
ButtonState Button::CurrentState() const {
    if (!interactable) return ButtonState::Disabled;
    if (_pointerDown && _pointerInside) return ButtonState::Pressed;
    EventSystem* events = EventSystem::Current();
    if (events && events->CurrentSelectedGameObject() == &GetObject()) return ButtonState::Selected;
    if (_pointerInside) return ButtonState::Highlighted;
    return ButtonState::Normal;
}

void Button::ApplyState() {
    if (transition != ButtonTransition::SpriteSwap) return;
    Image* image = TargetImage();
    if (!image) return;
    switch (CurrentState()) {
        case ButtonState::Normal: image->SetOverrideSprite({}); break;
        case ButtonState::Highlighted: image->SetOverrideSprite(highlightedSprite); break;
        case ButtonState::Pressed: image->SetOverrideSprite(pressedSprite); break;
        case ButtonState::Selected: image->SetOverrideSprite(selectedSprite); break;
        case ButtonState::Disabled: image->SetOverrideSprite(disabledSprite); break;
    }
}

void Button::OnDisable() {
    // Both flags are dropped so the button does not come back pressed or highlighted when it is
    // enabled again.
    _pointerDown = false;
    _pointerInside = false;
    if (Image* image = TargetImage(); image && transition == ButtonTransition::SpriteSwap) image->SetOverrideSprite({});
}

void Button::OnPointerDown(const PointerEventData& e) {
    if (e.button != Pointer::Primary || !interactable) return;
    _pointerDown = true;
    if (EventSystem* events = EventSystem::Current()) events->SetSelectedGameObject(&GetObject());
    ApplyState();
}

void Button::OnPointerUp(const PointerEventData& e) {
    if (e.button != Pointer::Primary) return;
    // interactable is not tested here, so a button switched off while held still drops its flag.
    _pointerDown = false;
    ApplyState();
}

void Button::OnPointerEnter(const PointerEventData&) {
    _pointerInside = true;
    ApplyState();
}

void Button::OnPointerExit(const PointerEventData&) {
    _pointerInside = false;
    ApplyState();
}

void Button::OnPointerClick(const PointerEventData& e) {
    if (e.button != Pointer::Primary || !interactable || !IsActiveAndEnabled()) return;
    Ref<Button> self(this);
    onClick.Invoke();
    // A bound operation may have destroyed the button or its scene.
    if (!self) return;
    for (size_t i = 0; i < _listeners.size(); ++i) _listeners[i]();
}

}  // namespace quibo::ui
