#pragma once
// The scene's enabled canvases, and the walk over their elements that drawing and hit
// testing share. Buffers are kept between frames, so a steady frame allocates nothing.
#include <vector>

#include "engine/core/SceneSystem.h"
#include "engine/core/Vec2.h"

namespace quibo {
class Object;
class RenderDevice;
class Scene;
}

namespace quibo::ui {

class Canvas;
class Graphic;

class UiSystem : public SceneSystem {
public:
    explicit UiSystem(Scene& scene) : _scene(scene) {}

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

    /// Every enabled graphic on an active object under a root canvas, back to front.
    void CollectGraphics(std::vector<Graphic*>& out);
    /// Readies every text, picture and button under the canvases, hidden panels included, for their
    /// first showing, once per scene (later calls return at once): localized texts hidden so
    /// far are translated (which loads the language table), each text's font is opened and the
    /// text laid out at the size it will be drawn, and the device copy of each text and
    /// picture made with `device`. Opening the bag or a hint page in play then takes nothing
    /// from the heap. Null `device`: device copies are left to the first draw.
    void PrepareForShowing(RenderDevice* device);
    bool PreparedForShowing() const { return _prepared; }
    /// The topmost raycast target under a screen point (pixels), or null.
    Graphic* Raycast(Vec2 screenPoint);

private:
    void Walk(const Object& object, std::vector<Graphic*>& out) const;
    void Prepare(Object& object, RenderDevice* device);

    Scene& _scene;
    std::vector<Canvas*> _canvases;
    std::vector<Canvas*> _sorted;
    std::vector<Graphic*> _scratch;
    bool _prepared = false;
};

}  // namespace quibo::ui
