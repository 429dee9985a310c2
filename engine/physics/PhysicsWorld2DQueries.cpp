/*
 * Answers which colliders touch a point, circle or rotated box, writing them into an array the
 * caller provides and returning how many were written. The public queries reject non-finite input,
 * then hand Query a bounding box and an exact shape test. Query walks Box2D's broad phase with a
 * QueryCallback, which filters by layer, drops repeats and runs the exact test last.
 */
#include "engine/physics/PhysicsWorld2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/physics/Box2DBridge.h"

namespace quibo {

using namespace box2d_bridge;

// ---- queries -----------------------------------------------------------------------------

struct QueryBox {
    b2AABB aabb;
};

namespace {
template <class Test>
class QueryCallback : public b2QueryCallback {
public:
    QueryCallback(Collider2D** results, int capacity, LayerMask mask, Test& test)
        : _results(results), _capacity(capacity), _mask(mask), _test(test) {}
    // Box2D calls this for fixtures whose enlarged broad-phase box meets the query box, so a
    // candidate may still be clear of the shape. Returning false ends the search.
    bool ReportFixture(b2Fixture* f) override {
        Collider2D* c = ColliderOf(f);
        if (!c || !_mask.Contains(c->GetObject().Layer())) return true;
        // A collider can own several fixtures but is listed once. If one fixture fails the test
        // below, nothing is recorded, so the next one still gets its chance.
        for (int i = 0; i < count; ++i)
            if (_results[i] == c) return true;
        if (!_test(f)) return true;
        // Written before the capacity is checked, so capacity must be at least 1; Query sees to
        // that.
        _results[count++] = c;
        return count < _capacity;
    }
    int count = 0;

private:
    Collider2D** _results;
    int _capacity;
    LayerMask _mask;
    Test& _test;
};

// For polygons TestPoint ignores the radius, and for edges it returns false, so shapes with real
// rounding go through a distance test against a circle of zero radius.
bool PointInFixture(const b2Fixture* f, const b2Vec2& p) {
    const b2Shape* s = f->GetShape();
    // Polygons carry a thin skin; a point inside the core is inside. Rounded boxes and thick
    // edges count their rounding.
    bool rounded = (s->GetType() == b2Shape::e_polygon || s->GetType() == b2Shape::e_edge) &&
                   s->m_radius > b2_polygonRadius * 1.5f;
    if (!rounded) return f->TestPoint(p);
    b2CircleShape dot;
    dot.m_radius = 0;
    dot.m_p = p;
    b2Transform identity;
    identity.SetIdentity();
    return b2TestOverlap(&dot, 0, s, 0, identity, f->GetBody()->GetTransform());
}
}  // namespace

template <class Test>
int PhysicsWorld2D::Query(const QueryBox& box, Collider2D** results, int capacity, LayerMask mask, Test&& test) {
    if (!results || capacity <= 0) return 0;
    // Has to come before QueryAABB, which finds only fixtures that already exist.
    FlushPending();
    QueryCallback<std::remove_reference_t<Test>> callback(results, capacity, mask, test);
    _b2->QueryAABB(&callback, box.aabb);
    return callback.count;
}

int PhysicsWorld2D::OverlapPoint(Vec2 point, Collider2D** results, int capacity, LayerMask mask) {
    if (!point.IsFinite()) {
        Log::Error("Physics2D.OverlapPoint: refused a non-finite point");
        return 0;
    }
    QueryBox box{{{point.x - 1e-4f, point.y - 1e-4f}, {point.x + 1e-4f, point.y + 1e-4f}}};
    b2Vec2 p = ToB2(point);
    return Query(box, results, capacity, mask, [&](const b2Fixture* f) { return PointInFixture(f, p); });
}

int PhysicsWorld2D::OverlapCircle(Vec2 center, float radius, Collider2D** results, int capacity, LayerMask mask) {
    if (!center.IsFinite() || !Finite(radius)) {
        Log::Error("Physics2D.OverlapCircle: refused a non-finite centre or radius");
        return 0;
    }
    // A negative radius acts as zero, which makes the circle a point.
    radius = std::max(radius, 0.0f);
    b2CircleShape circle;
    circle.m_p = ToB2(center);
    circle.m_radius = radius;
    b2Transform identity;
    identity.SetIdentity();
    QueryBox box{{{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}}};
    return Query(box, results, capacity, mask, [&](const b2Fixture* f) {
        return b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform());
    });
}

int PhysicsWorld2D::OverlapBox(Vec2 center, Vec2 size, float angle, Collider2D** results, int capacity, LayerMask mask) {
    if (!center.IsFinite() || !size.IsFinite() || !Finite(angle)) {
        Log::Error("Physics2D.OverlapBox: refused a non-finite centre, size or angle");
        return 0;
    }
    // A size of (2, 0) gives half extents 1 and 0.0001, so the polygon keeps an area. Negative
    // sizes count as their absolute value.
    float hx = std::max(std::fabs(size.x) * 0.5f, 1e-4f), hy = std::max(std::fabs(size.y) * 0.5f, 1e-4f);
    b2PolygonShape shape;
    shape.SetAsBox(hx, hy, ToB2(center), angle * Mathf::Deg2Rad);
    shape.m_radius = 0;
    b2Transform identity;
    identity.SetIdentity();
    b2AABB aabb;
    shape.ComputeAABB(&aabb, identity, 0);
    QueryBox box{aabb};
    return Query(box, results, capacity, mask, [&](const b2Fixture* f) {
        return b2TestOverlap(&shape, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform());
    });
}

}  // namespace quibo
