#include "engine/render/ShapeRenderer.h"

#include <algorithm>

#include "engine/core/Object.h"

namespace quibo {

static Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
}

const std::vector<Vec2>& ShapeRenderer::WorldOutline() {
    if (points != _cachedPoints || smooth != _cachedSmooth || subdivisions != _cachedSubdivisions) {
        _cachedPoints = points;
        _cachedSmooth = smooth;
        _cachedSubdivisions = subdivisions;
        _local.clear();
        const size_t n = points.size();
        if (!smooth || n < 3) {
            _local = points;
        } else {
            int steps = std::max(1, subdivisions);
            size_t segments = closed ? n : n - 1;
            for (size_t i = 0; i < segments; ++i) {
                auto at = [&](long k) {
                    long m = static_cast<long>(n);
                    if (closed) return points[static_cast<size_t>(((k % m) + m) % m)];
                    return points[static_cast<size_t>(std::clamp(k, 0L, m - 1))];
                };
                long k = static_cast<long>(i);
                for (int s = 0; s < steps; ++s)
                    _local.push_back(CatmullRom(at(k - 1), at(k), at(k + 1), at(k + 2), static_cast<float>(s) / static_cast<float>(steps)));
            }
            if (!closed) _local.push_back(points.back());
        }
    }
    _world.resize(_local.size());
    Affine2D m = GetTransform().LocalToWorld();
    for (size_t i = 0; i < _local.size(); ++i) _world[i] = m.Apply(_local[i]);
    return _world;
}

void ShapeRenderer::Draw(SpriteBatch& batch) {
    const std::vector<Vec2>& outline = WorldOutline();
    if (outline.size() < 2) return;
    SortKey key = Key();
    if (closed && outline.size() >= 3 && fillColor.a > 0) batch.DrawPolygon(outline, fillColor, key, DrawMaterial());
    if (edgeWidth > 0 && edgeColor.a > 0) {
        LineStyle style;
        style.startWidth = style.endWidth = edgeWidth;
        style.startColor = style.endColor = edgeColor;
        style.loop = closed;
        batch.DrawLine(outline, style, {key.layer, key.order + 1}, nullptr);
    }
}

void ShapeRenderer::Reflect(TypeBuilder<ShapeRenderer>& t) {
    ReflectBase(t);
    t.Field("points", &ShapeRenderer::points)
        .Field("closed", &ShapeRenderer::closed)
        .Field("smooth", &ShapeRenderer::smooth)
        .Field("subdivisions", &ShapeRenderer::subdivisions)
        .Field("fillColor", &ShapeRenderer::fillColor)
        .Field("edgeColor", &ShapeRenderer::edgeColor)
        .Field("edgeWidth", &ShapeRenderer::edgeWidth);
}

}  // namespace quibo
