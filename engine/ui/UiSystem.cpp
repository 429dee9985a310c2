#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/assets/EventList.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/platform/Localization.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"

namespace quibo::ui {

void UiSystem::AddCanvas(Canvas& canvas) {
    if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end()) _canvases.push_back(&canvas);
}

void UiSystem::RemoveCanvas(Canvas& canvas) {
    _canvases.erase(std::remove(_canvases.begin(), _canvases.end(), &canvas), _canvases.end());
}

void UiSystem::Walk(const Object& object, std::vector<Graphic*>& out) const {
    if (!object.ActiveInHierarchy() || object.IsDestroyPending()) return;
    for (const auto& c : object.Components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsActiveAndEnabled()) out.push_back(g);
    for (const Transform* child : object.GetTransform().Children()) Walk(child->GetObject(), out);
}

void UiSystem::CollectGraphics(std::vector<Graphic*>& out) {
    // Room for a HUD with every panel open, taken at the first call: a panel opened in play
    // (the bag's slots, the map) then shows without growing the list mid-frame.
    constexpr size_t kGraphicsRoom = 512;
    if (out.capacity() < kGraphicsRoom) out.reserve(kGraphicsRoom);
    out.clear();
    _sorted.assign(_canvases.begin(), _canvases.end());
    // A canvas inside another canvas is drawn as part of the outer one's hierarchy.
    _sorted.erase(std::remove_if(_sorted.begin(), _sorted.end(),
                                 [](Canvas* c) {
                                     const Transform* p = c->GetTransform().Parent();
                                     return p && p->GetObject().GetComponentInParent<Canvas>(true);
                                 }),
                  _sorted.end());
    // Insertion sort: stable like std::stable_sort, but without its temporary buffer.
    for (size_t i = 1; i < _sorted.size(); ++i)
        for (size_t j = i; j > 0 && _sorted[j - 1]->sortingOrder > _sorted[j]->sortingOrder; --j)
            std::swap(_sorted[j - 1], _sorted[j]);
    for (Canvas* canvas : _sorted) Walk(canvas->GetObject(), out);
}

void UiSystem::PrepareForShowing(RenderDevice* device) {
    if (_prepared) return;
    _prepared = true;
    EventList::Prepare();  // the buttons' first click
    for (Canvas* canvas : _canvases) Prepare(canvas->GetObject(), device);
}

void UiSystem::Prepare(Object& object, RenderDevice* device) {
    if (object.IsDestroyPending()) return;
    // A hidden localized text still holds its key: it is translated when it is first shown,
    // and laid out again then. Translated now, the showing finds its layout made.
    if (!object.ActiveInHierarchy())
        if (auto* localized = object.GetComponent<LocalizedText>(); localized && localized->GetText() &&
                                                                   Localization::IsKey(localized->GetText()->text))
            Localization::Refresh(*localized);
    for (const auto& c : object.Components()) {
        const Texture* texture = nullptr;
        if (auto* text = dynamic_cast<Text*>(c.get())) {
            if (const Canvas* canvas = text->GetCanvas())
                texture = text->Prepare(1.0f / canvas->ScaleFactor(), Text::WrapWidth(text->ScreenRect()));
        } else if (auto* image = dynamic_cast<Image*>(c.get())) {
            if (const Asset<Sprite>& sprite = image->ActiveSprite()) texture = sprite->texture;
        }
        if (texture && device) texture->GetHandle(*device);
    }
    for (Transform* child : object.GetTransform().Children()) Prepare(child->GetObject(), device);
}

Graphic* UiSystem::Raycast(Vec2 screenPoint) {
    CollectGraphics(_scratch);
    for (auto it = _scratch.rbegin(); it != _scratch.rend(); ++it) {
        Graphic* g = *it;
        if (!g->raycastTarget) continue;
        if (g->ScreenRect().Contains(screenPoint)) return g;
    }
    return nullptr;
}

}  // namespace quibo::ui
