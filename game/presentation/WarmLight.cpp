/*
 * Recolours the parallax layers and draws a haze from one share of warmth, computed from the main
 * camera's x. Start records each layer's loaded colours, LateUpdate recomputes the share and calls
 * Apply when it has changed, and Draw reads the stored share for the haze.
 */
#include "game/presentation/WarmLight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/ParallaxLayer.h"

namespace quibo {
namespace {

// With red 0.8, tint red 0.5 and share 0.5, the full tint is 0.4 and the result 0.6.
Color Tinted(Color c, Color tint, float share) {
    const Color full{c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
    return Color::Lerp(c, full, share);
}

}  // namespace

float WarmLight::WarmthAt(float cameraX) const {
    // Ends that nearly coincide would divide by almost zero, so the ramp becomes a step at toX.
    // The negated test also catches NaN ends.
    if (!(std::fabs(toX - fromX) > 1e-4f)) return cameraX >= toX ? 1.0f : 0.0f;
    // The ends may be reversed: from 100 to 0, a camera at 25 gives -75 / -100 = 0.75.
    const float t = (cameraX - fromX) / (toX - fromX);
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
}

void WarmLight::Start() {
    std::vector<ParallaxLayer*> found;
    GetObject().GetComponentsInChildren(found, true);
    _layers.clear();
    for (ParallaxLayer* p : found) _layers.push_back({Ref<ParallaxLayer>(p), p->color, p->fillBelow, p->fillAbove});
    // No share WarmthAt returns equals -1, so the first update that finds a camera applies even a
    // share of 0.
    _warmth = -1;
    LateUpdate();
}

void WarmLight::LateUpdate() {
    const Camera* camera = Camera::Main();
    if (!camera) return;
    const float warmth = WarmthAt(camera->GetTransform().Position().x);
    if (warmth != _warmth) Apply(warmth);
}

void WarmLight::Apply(float warmth) {
    _warmth = warmth;
    for (const Layer& l : _layers) {
        ParallaxLayer* p = l.layer.Get();
        if (!p) continue;
        // Tinting starts from the recorded colour, not the current one, or the tint would build up
        // with each change.
        p->color = Tinted(l.color, warmTint, warmth);
        p->fillBelow = Tinted(l.fillBelow, warmTint, warmth);
        p->fillAbove = Tinted(l.fillAbove, warmTint, warmth);
    }
}

void WarmLight::Draw(SpriteBatch& batch) {
    const float alpha = hazeColor.a * std::max(_warmth, 0.0f);
    if (alpha <= 0) return;
    const WorldRect seen = batch.CurrentCamera().VisibleBounds();
    const Vec2 quad[] = {{seen.min.x, seen.min.y}, {seen.max.x, seen.min.y}, {seen.max.x, seen.max.y}, {seen.min.x, seen.max.y}};
    batch.DrawPolygon(quad, Color{hazeColor.r, hazeColor.g, hazeColor.b, alpha}, Key(), DrawMaterial());
}

void WarmLight::Reflect(TypeBuilder<WarmLight>& t) {
    ReflectBase(t);
    t.Field("fromX", &WarmLight::fromX)
        .Field("toX", &WarmLight::toX)
        .Field("warmTint", &WarmLight::warmTint)
        .Field("hazeColor", &WarmLight::hazeColor);
}

}  // namespace quibo
