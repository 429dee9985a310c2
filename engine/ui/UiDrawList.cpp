#include "engine/ui/UiDrawList.h"

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace quibo::ui {

void UiDrawList::Build(const Scene& scene) {
    // Room for a HUD with every panel open, taken at the first build, as the graphics' list.
    constexpr std::size_t kQuadsRoom = 1024;
    if (_quads.capacity() < kQuadsRoom) _quads.reserve(kQuadsRoom);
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
