#pragma once
// A filled shape with an edge, from control points in the object's space: terrain, rocks,
// vines. With `smooth`, the outline is a closed Catmull-Rom spline through the points.
#include <vector>

#include "engine/render/Renderer2D.h"

namespace quibo {

class ShapeRenderer : public Renderer2D {
public:
    std::vector<Vec2> points;
    bool closed = true;
    bool smooth = false;
    /// Spline segments between two control points.
    int subdivisions = 8;
    Color fillColor{0.36f, 0.55f, 0.29f, 1};
    Color edgeColor{0.22f, 0.36f, 0.18f, 1};
    float edgeWidth = 0.08f;

    void Draw(SpriteBatch& batch) override;
    /// The drawn outline in world space (spline applied); recomputed when points change.
    const std::vector<Vec2>& WorldOutline();

    static void Reflect(TypeBuilder<ShapeRenderer>& t);

private:
    std::vector<Vec2> _local;
    std::vector<Vec2> _world;
    std::vector<Vec2> _cachedPoints;
    bool _cachedSmooth = false;
    int _cachedSubdivisions = 0;
};

}  // namespace quibo
