/*
 * Draws a line through a list of points and registers its fields for loading. Draw converts the
 * points to world coordinates, gathers widths, colours, curve and loop flag into a LineStyle, and
 * passes both to the batch. The indexed accessors never grow the list: a write out of range is
 * ignored and a read gives a default Vec3.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Object.h"

namespace quibo {

void LineRenderer::SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < PositionCount()) positions[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < PositionCount() ? positions[static_cast<size_t>(index)] : Vec3{};
}

void LineRenderer::Draw(SpriteBatch& batch) {
    // One point makes no segment, so there is nothing to draw.
    if (positions.size() < 2) return;
    _world.clear();
    Affine2D m = GetTransform().LocalToWorld();
    // Rebuilt on every draw, so a moved transform or edited point shows at once. Only x and y are
    // passed on.
    for (const Vec3& p : positions) _world.push_back(useWorldSpace ? p.XY() : m.Apply(p.XY()));
    LineStyle style;
    style.startWidth = startWidth;
    style.endWidth = endWidth;
    // An empty curve is passed as null; otherwise the style points at this component's own curve
    // rather than a copy.
    style.widthCurve = widthCurve.Empty() ? nullptr : &widthCurve;
    style.widthMultiplier = widthMultiplier;
    style.startColor = startColor;
    style.endColor = endColor;
    style.loop = loop;
    batch.DrawLine(_world, style, Key(), DrawMaterial());
}

void LineRenderer::Reflect(TypeBuilder<LineRenderer>& t) {
    ReflectBase(t);
    t.Field("positions", &LineRenderer::positions)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("loop", &LineRenderer::loop)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("widthCurve", &LineRenderer::widthCurve)
        .Field("widthMultiplier", &LineRenderer::widthMultiplier)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Checked([](const LineRenderer& c, const Scene&, LoadContext& ctx) {
            // Zero is accepted here, so a line may taper to a point.
            if (c.startWidth < 0) ctx.FailAt("startWidth", "must not be negative");
            if (c.endWidth < 0) ctx.FailAt("endWidth", "must not be negative");
            if (c.widthMultiplier < 0) ctx.FailAt("widthMultiplier", "must not be negative");
        });
}

}  // namespace quibo
