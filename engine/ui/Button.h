#pragma once
// A UI button: a primary click (press and release over it) calls the bound operations of
// `onClick` and any code listeners, unless the button is not interactable or the dispatcher
// is disabled. Its image shows a sprite per state through the image's override sprite: the
// image's own sprite is the normal look, and an empty state sprite falls back to it.
// State priority: disabled (not interactable), pressed (held and inside), selected (the
// dispatcher's selected object), highlighted (pointer inside), normal.
#include <functional>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/EventList.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/IPointerClickHandler.h"
#include "engine/ui/IPointerDownHandler.h"
#include "engine/ui/IPointerEnterHandler.h"
#include "engine/ui/IPointerExitHandler.h"
#include "engine/ui/IPointerUpHandler.h"

namespace quibo::ui {

class Graphic;
class Image;

enum class ButtonTransition { None, SpriteSwap };
enum class ButtonState { Normal, Highlighted, Pressed, Selected, Disabled };

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public IPointerClickHandler {
public:
    bool interactable = true;
    ButtonTransition transition = ButtonTransition::SpriteSwap;
    /// The graphic whose look follows the state; the Graphic on this object when not set.
    Ref<Graphic> targetGraphic;
    Asset<Sprite> highlightedSprite;
    Asset<Sprite> pressedSprite;
    Asset<Sprite> selectedSprite;
    Asset<Sprite> disabledSprite;
    EventList onClick;

    static void Reflect(TypeBuilder<Button>& t);

    /// Called after the bound operations on every click (code-side binding).
    void AddListener(std::function<void()> listener) { _listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { _listeners.clear(); }
    /// The target graphic when it is an Image (the only graphic that swaps sprites), else null.
    Image* TargetImage() const;
    ButtonState CurrentState() const;

    void Awake() override;
    void LateUpdate() override { ApplyState(); }
    void OnDisable() override;

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;

private:
    void ApplyState();

    std::vector<std::function<void()>> _listeners;
    bool _pointerDown = false;
    bool _pointerInside = false;
};

}  // namespace quibo::ui

namespace quibo {
namespace ui_detail {
inline const char* const kButtonTransitionNames[] = {"None", "SpriteSwap"};
}
template <>
struct EnumNames<ui::ButtonTransition> {
    static constexpr const char* const* names = ui_detail::kButtonTransitionNames;
    static constexpr int count = 2;
};
}  // namespace quibo
