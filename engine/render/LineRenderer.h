#pragma once
// A polyline with widths along its length. Positions are world points, or local to the
// object when useWorldSpace is false. A material with "_Clip" hides it from the first point on.
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/anim/CurveCodec.h"
#include "engine/render/Renderer2D.h"

namespace quibo {

class LineRenderer : public Renderer2D {
public:
    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    /// When it has keys, width = widthCurve(t) × widthMultiplier, t from 0 to 1 along the line.
    AnimationCurve widthCurve;
    float widthMultiplier = 1;
    Color startColor = Color::White();
    Color endColor = Color::White();

    int PositionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    /// Ignored for an index outside the positions.
    void SetPosition(int index, Vec3 p);
    Vec3 GetPosition(int index) const;

    void Draw(SpriteBatch& batch) override;

    static void Reflect(TypeBuilder<LineRenderer>& t);

private:
    std::vector<Vec2> _world;
};

}  // namespace quibo
