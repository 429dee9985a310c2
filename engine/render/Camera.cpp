/*
 * Connects the scene's camera component to the plain math of Camera2D. View copies the transform,
 * the fields and the current screen size into a fresh Camera2D, and the conversions build one per
 * call, so they follow movement and resizing at once. Main searches the active scene and remembers
 * its result for later calls.
 */
#include "engine/render/Camera.h"

#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"

namespace quibo {

Ref<Camera> Camera::_main;

Camera* Camera::Main() {
    Camera* cached = _main.Get();
    Scene* scene = Scene::Active();
    // The cached camera is reused only while it is enabled and belongs to the active scene; its
    // tag is not compared again.
    if (cached && cached->IsActiveAndEnabled() && &cached->GetScene() == scene) return cached;
    _main.Reset();
    if (!scene) return nullptr;
    std::vector<Camera*> cameras;
    scene->FindObjectsOfType(cameras);
    Camera* found = nullptr;
    for (Camera* c : cameras)
        if (c->GetObject().CompareTag("MainCamera")) {
            found = c;
            break;
        }
    if (!found && !cameras.empty()) found = cameras.front();
    _main = Ref<Camera>(found);
    return found;
}

Camera2D Camera::View() const {
    Camera2D v;
    v.position = GetTransform().Position();
    v.rotation = GetTransform().Rotation();
    v.orthographicSize = orthographicSize;
    v.backgroundColor = backgroundColor;
    v.SetViewport(Screen::Width(), Screen::Height());
    return v;
}

float Camera::Aspect() const { return Screen::Aspect(); }
Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return View().WorldToScreenPoint(world); }
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return View().ScreenToWorldPoint(screen); }
Ray Camera::ScreenPointToRay(Vec2 screen) const { return View().ScreenPointToRay(screen); }

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Checked([](const Camera& c, const Scene&, LoadContext& ctx) {
            // Written as a negated comparison so that NaN is refused too. Camera2D divides by this
            // value to get pixels per unit.
            if (!(c.orthographicSize > 0)) ctx.FailAt("orthographicSize", "must be greater than 0");
        });
}

void Camera::OnEnable() { GetScene().System<RenderSystem>(); }

}  // namespace quibo
