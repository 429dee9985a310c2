#pragma once
// The scene's enabled canvases, and the walk over their elements that drawing and hit
// testing share. Buffers are kept between frames, so a steady frame allocates nothing.
#include <vector>

#include "engine/core/SceneSystem.h"
#include "engine/core/Vec2.h"

namespace quibo {
class Object;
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
    /// The topmost raycast target under a screen point (pixels), or null.
    Graphic* Raycast(Vec2 screenPoint);

private:
    void Walk(const Object& object, std::vector<Graphic*>& out) const;

    Scene& _scene;
    std::vector<Canvas*> _canvases;
    std::vector<Canvas*> _sorted;
    std::vector<Graphic*> _scratch;
};

}  // namespace quibo::ui
