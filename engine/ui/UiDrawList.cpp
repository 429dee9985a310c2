#include "engine/ui/UiDrawList.h"

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace quibo::ui {

void UiDrawList::Build(const Scene& scene) {
    _quads.clear();
    UiSystem* ui = scene.FindSystem<UiSystem>();
    if (!ui) return;
    ui->CollectGraphics(_graphics);
    for (Graphic* g : _graphics) {
        const Canvas* canvas = g->GetCanvas();
        if (!canvas) continue;
        UiRect r = g->ScreenRect();
        g->Populate(*this, r, 1.0f / canvas->ScaleFactor());
    }
}

}  // namespace quibo::ui
