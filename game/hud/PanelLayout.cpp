/*
 * Recomputes a HUD panel's size, scale and element positions from the canvas size, so a change of
 * shape needs no event to be noticed. Apply drives the work: it takes the shape from IsPortrait
 * and the scale from FitScale, which both read the canvas through the panel, then writes to the
 * panel, the backdrop and the elements. Nothing is cached between calls, so anchored positions set
 * elsewhere on listed elements are overwritten at the next Apply.
 */
#include "game/hud/PanelLayout.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace quibo {

namespace {
// A missing rect or canvas yields 1920 by 1080, which counts as landscape.
Vec2 CanvasSizeOf(const ui::RectTransform* rt) {
    const ui::Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
    return canvas ? canvas->Size() : Vec2{1920, 1080};
}
}  // namespace

bool PanelLayout::IsPortrait() const {
    const Vec2 canvas = CanvasSizeOf(panel.Get());
    return canvas.y > canvas.x;
}

float PanelLayout::FitScale() const {
    const Vec2 canvas = CanvasSizeOf(panel.Get());
    const bool portrait = canvas.y > canvas.x;
    const Vec2 size = portrait ? portraitSize : landscapeSize;
    const Vec2 margin = portrait ? portraitMargin : landscapeMargin;
    // An unset size would divide by zero below.
    if (size.x <= 0 || size.y <= 0) return 1;
    // The tighter axis decides. With the default landscape fields on a 1920 by 1080 canvas: (1920
    // - 400) / 1400 = 1.09 and (1080 - 80) / 780 = 1.28, so the fit is 1.09.
    const float fit = std::min((canvas.x - 2 * margin.x) / size.x, (canvas.y - 2 * margin.y) / size.y);
    // Margins wider than the canvas make the fit negative; the floor of 0.05 keeps the scale
    // positive, and Apply divides by it. The inner max keeps the upper bound from falling below
    // the lower one, which std::clamp forbids.
    return std::clamp(fit, 0.05f, std::max(0.05f, maxScale));
}

void PanelLayout::Apply() {
    ui::RectTransform* p = panel.Get();
    if (!p) return;
    const bool portrait = IsPortrait();
    const float scale = FitScale();
    p->sizeDelta = portrait ? portraitSize : landscapeSize;
    p->GetTransform().SetLocalScale(Vec3{scale, scale, 1});
    if (ui::RectTransform* b = backdrop.Get()) {
        // In the panel's own units, centred on it: the panel sits at the canvas's centre.
        b->anchorMin = b->anchorMax = {0.5f, 0.5f};
        // The panel's scale applies to the backdrop too, so canvas distances are divided by it: at
        // scale 0.5 a 1920 wide canvas needs 3840 units, plus 4 to spare.
        b->anchoredPosition = -p->anchoredPosition / scale;
        b->sizeDelta = CanvasSizeOf(p) / scale + Vec2{4, 4};
    }
    const std::vector<Vec2>& positions = portrait ? portraitPositions : landscapePositions;
    // Stops at the shorter list; elements beyond it keep the position they have.
    for (std::size_t i = 0; i < elements.size() && i < positions.size(); ++i) {
        if (ui::RectTransform* e = elements[i].Get()) e->anchoredPosition = positions[i];
    }
}

void PanelLayout::Start() {
    if (elements.size() != landscapePositions.size() || elements.size() != portraitPositions.size())
        Log::Warning(GetObject().Name() + ": panel layout has " + std::to_string(elements.size()) + " elements but " +
                     std::to_string(landscapePositions.size()) + " landscape and " + std::to_string(portraitPositions.size()) +
                     " portrait positions; the extra ones are ignored");
    Apply();
}

void PanelLayout::Update() { Apply(); }

void PanelLayout::Reflect(TypeBuilder<PanelLayout>& t) {
    t.Field("panel", &PanelLayout::panel)
        .Field("backdrop", &PanelLayout::backdrop)
        .Field("landscapeSize", &PanelLayout::landscapeSize)
        .Field("portraitSize", &PanelLayout::portraitSize)
        .Field("landscapeMargin", &PanelLayout::landscapeMargin)
        .Field("portraitMargin", &PanelLayout::portraitMargin)
        .Field("maxScale", &PanelLayout::maxScale)
        .Field("elements", &PanelLayout::elements)
        .Field("landscapePositions", &PanelLayout::landscapePositions)
        .Field("portraitPositions", &PanelLayout::portraitPositions)
        .Property("IsPortrait", &PanelLayout::IsPortrait)
        .Property("FitScale", &PanelLayout::FitScale);
}

}  // namespace quibo
