#pragma once
// The orthographic camera component. Its object's transform places it (x, y, and the
// rotation about the view axis); the drawable size gives the aspect.
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera2D.h"

namespace quibo {

class Camera : public Component {
public:
    /// Half-height of the view in world units.
    float orthographicSize = 5;
    Color backgroundColor{0.55f, 0.71f, 0.62f, 1};

    /// The camera tagged "MainCamera" in the active scene (else the first camera), or null.
    static Camera* Main();

    float Aspect() const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Ray ScreenPointToRay(Vec2 screen) const;
    /// The camera as the batcher draws with it, for the current screen size.
    Camera2D View() const;

    static void Reflect(TypeBuilder<Camera>& t);
    /// A scene with a camera draws even before it has any art (a level of bare colliders under
    /// the debug overlay): the camera makes sure the scene has its render system.
    void OnEnable() override;

private:
    static Ref<Camera> _main;
};

}  // namespace quibo
