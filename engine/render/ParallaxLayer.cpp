/*
 * Draws one sprite as an endless horizontal strip and paints the view below and above it. Each
 * Draw works from the batch's current camera: AnchorFor gives the pivot of copy 0, the copies are
 * laid out from there across the visible bounds, and the strip's bottom and top then limit the two
 * fills.
 */
#include "engine/render/ParallaxLayer.h"

#include <cmath>

#include "engine/core/Object.h"

namespace quibo {

Vec2 ParallaxLayer::AnchorFor(Vec2 camera) const {
    const Vec3 p = GetTransform().Position();
    // With the object at x = 2, parallax 0.5 and the camera at x = 10, the anchor is 7: 3 units
    // left of the view's centre instead of 8.
    return {p.x + camera.x * parallax.x, p.y + camera.y * parallax.y};
}

void ParallaxLayer::Draw(SpriteBatch& batch) {
    const Camera2D& view = batch.CurrentCamera();
    const WorldRect seen = view.VisibleBounds();
    const Vec2 anchor = AnchorFor(view.position.XY());
    const SortKey key = Key();
    float bottom = anchor.y, top = anchor.y;
    if (sprite) {
        const Vec3 s = GetTransform().LossyScale();
        const Vec2 size{sprite->Size().x * std::fabs(s.x), sprite->Size().y * std::fabs(s.y)};
        // The width is a divisor and the loop's step, so a strip scaled to almost nothing is
        // skipped; the fills then meet at the anchor's height.
        if (size.x > 1e-4f) {
            const Vec2 offset = sprite->BottomLeftFromPivot();
            const float left0 = anchor.x + offset.x * std::fabs(s.x);
            bottom = anchor.y + offset.y * std::fabs(s.y);
            top = bottom + size.y;
            // Copies from the one covering the view's left edge to the one past its right edge.
            const float first = std::floor((seen.min.x - left0) / size.x);
            // With left0 = 1, width 4 and a view from -5 to 5, first is floor(-6 / 4) = -2, and
            // copies start at -7, -3 and 1.
            for (float i = first; left0 + i * size.x < seen.max.x; i += 1.0f) {
                SpriteDraw d;
                d.position = {anchor.x + i * size.x, anchor.y};
                d.scale = {std::fabs(s.x), std::fabs(s.y)};
                d.color = color;
                batch.DrawSprite(*sprite, d, key, DrawMaterial());
            }
        }
    }
    // Under and over the strip; a hair of overlap hides the seam against the sprite's edge.
    auto fill = [&](float y0, float y1, Color c) {
        if (c.a <= 0 || y1 <= y0) return;
        _quad.assign({{seen.min.x, y0}, {seen.max.x, y0}, {seen.max.x, y1}, {seen.min.x, y1}});
        batch.DrawPolygon(_quad, c, {key.layer, key.order}, DrawMaterial());
    };
    const float hair = 0.02f;
    // If the strip already reaches past the view's edge, min and max pick the strip's own edge and
    // just the overlap is left to paint.
    fill(std::min(seen.min.y, bottom), bottom + hair, fillBelow);
    fill(top - hair, std::max(seen.max.y, top), fillAbove);
}

void ParallaxLayer::Reflect(TypeBuilder<ParallaxLayer>& t) {
    ReflectBase(t);
    t.Field("sprite", &ParallaxLayer::sprite)
        .Field("color", &ParallaxLayer::color)
        .Field("parallax", &ParallaxLayer::parallax)
        .Field("fillBelow", &ParallaxLayer::fillBelow)
        .Field("fillAbove", &ParallaxLayer::fillAbove);
}

}  // namespace quibo
