#pragma once
// Fits a HUD panel to the screen and arranges it for the screen's shape. The canvas is always
// 1920 units wide, so on a portrait phone a panel laid out for landscape would shrink below
// finger size; instead the panel takes the size given for the current shape (portrait when
// the canvas is taller than wide), scaled as large as fits inside the canvas less the
// margins (at most `maxScale`), and every listed element moves to its position for that
// shape. The margins keep the panel clear of the button row. `backdrop`, when set, is
// stretched over the whole canvas behind the panel: it dims the world and takes the touches.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"

namespace quibo {

namespace ui {
class RectTransform;
}

class PanelLayout : public Component {
public:
    Ref<ui::RectTransform> panel;
    Ref<ui::RectTransform> backdrop;
    /// Panel sizes in canvas units before scaling.
    Vec2 landscapeSize{1400, 780};
    Vec2 portraitSize{960, 1300};
    /// Canvas units kept free on each side (x: left and right, y: bottom and top).
    Vec2 landscapeMargin{200, 40};
    Vec2 portraitMargin{60, 200};
    float maxScale = 4;
    /// Elements of the panel and their anchored positions for each shape, index by index.
    std::vector<Ref<ui::RectTransform>> elements;
    std::vector<Vec2> landscapePositions;
    std::vector<Vec2> portraitPositions;

    /// The canvas is taller than it is wide.
    bool IsPortrait() const;
    /// The panel's scale for the current canvas.
    float FitScale() const;
    /// Lays the panel out for the current canvas (done at start and every frame).
    void Apply();

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<PanelLayout>& t);
};

}  // namespace quibo
