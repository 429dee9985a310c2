/*
 * Install registers one drawing callback under the name "paths". Each run searches the scene anew
 * for vines, targets, switches and water surfaces, so objects that come and go need no
 * bookkeeping. Wires pass through DrawLine, which brings their points into world space, while burn
 * paths go straight to DrawPoints.
 */
#include "game/world/PathDebugDraw.h"

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/DebugOverlay.h"
#include "engine/render/LineRenderer.h"
#include "game/world/ForestButton.h"
#include "game/world/SimpleWaterSurface.h"
#include "game/world/Target.h"
#include "game/world/VineGroup.h"

namespace quibo {

namespace {

// Draws an open polyline with a dot on every point, so the hand-placed corners stand out.
void DrawPoints(DebugCanvas& canvas, const std::vector<Vec2>& points, Color color) {
    canvas.Polyline(points, false, color);
    for (Vec2 p : points) canvas.Dot(p, 5, color);
}

void DrawLine(DebugCanvas& canvas, const LineRenderer* line, Color color) {
    // A target or switch may have no wire.
    if (!line) return;
    std::vector<Vec2> points;
    points.reserve(line->positions.size());
    const Transform& t = line->GetObject().GetTransform();
    // Read from the renderer on every run, so a wire moved after start shows at its present place,
    // whereas a ForestButton keeps the path it cached.
    for (const Vec3& p : line->positions) points.push_back(line->useWorldSpace ? Vec2{p.x, p.y} : t.TransformPoint(Vec2{p.x, p.y}));
    DrawPoints(canvas, points, color);
}

}  // namespace

void PathDebugDraw::Install() {
    DebugOverlay::SetSource("paths", [](Scene& scene, DebugCanvas& canvas) {
        std::vector<VineGroup*> vines;
        scene.FindObjectsOfType(vines);
        for (const VineGroup* v : vines) DrawPoints(canvas, v->burnPath.points, kBurnPathColor);
        std::vector<Target*> targets;
        scene.FindObjectsOfType(targets);
        for (const Target* t : targets) DrawLine(canvas, t->line.Get(), kWireColor);
        std::vector<ForestButton*> switches;
        scene.FindObjectsOfType(switches);
        for (const ForestButton* b : switches) DrawLine(canvas, b->line.Get(), kWireColor);
        std::vector<SimpleWaterSurface*> waters;
        scene.FindObjectsOfType(waters);
        for (const SimpleWaterSurface* w : waters) {
            // Both ends are used as stored, with no transform applied.
            canvas.Line(w->startPoint, w->endPoint, kWaterColor);
            canvas.Dot(w->startPoint, 7, kWaterColor);
            canvas.Dot(w->endPoint, 7, kWaterColor);
        }
    });
}

}  // namespace quibo
