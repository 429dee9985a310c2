/*
 * Turns control points or a collider into an outline, then into a flat polygon and line or into
 * textured meshes. Draw calls WorldOutline first, which refreshes the object-space outline, the
 * closed flag and the change flag that RebuildTerrain then reads. Meshes stay in object space and
 * are rebuilt only when the outline, a sprite or the fill colour changes, so moving the object
 * costs just a transform of the vertices. The scratch vectors are members so that their storage
 * can be reused between frames.
 */
#include "engine/render/ShapeRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/Texture.h"
#include "engine/render/Triangulate.h"

namespace quibo {
namespace {

// Evaluates the curve between p1 and p2, with p0 and p3 shaping the tangents. At t = 0 the result
// is p1 and at t = 1 it is p2, so the spline passes through its control points.
Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
}

// Texture coordinates of a sprite's rectangle, pulled in by half a texel so that linear
// filtering at a tile's border never reads the atlas neighbour.
struct UvBox {
    // v0 belongs to the rectangle's lowest y and v1 to its highest. At() runs from v1 to v0 as ty
    // grows, because texture rows count downward while ty counts upward.
    float u0, v0, u1, v1;
    static UvBox Of(const Sprite& s) {
        const float w = static_cast<float>(s.texture->Width()), h = static_cast<float>(s.texture->Height());
        // For a rectangle at x = 64, 32 wide, in a 256-texel texture, u runs from 64.5/256 to
        // 95.5/256.
        return {(static_cast<float>(s.rect.x) + 0.5f) / w, (static_cast<float>(s.rect.y) + 0.5f) / h,
                (static_cast<float>(s.rect.x + s.rect.width) - 0.5f) / w, (static_cast<float>(s.rect.y + s.rect.height) - 0.5f) / h};
    }
    // (tx, ty) in [0, 1] from the sprite's bottom-left.
    Vec2 At(float tx, float ty) const { return {u0 + (u1 - u0) * tx, v1 + (v0 - v1) * ty}; }
};

// Keeps the part of a convex polygon on the side where `inside` holds (one clipping plane).
template <class Inside, class Cut>
void ClipConvex(const std::vector<Vec2>& in, std::vector<Vec2>& out, Inside inside, Cut cut) {
    // `in` and `out` must be different vectors, since clearing `out` would otherwise wipe the
    // input. An empty input gives an empty output.
    out.clear();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = in[i], b = in[(i + 1) % n];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        // The cut is asked for only when a and b lie on opposite sides of the plane. Their
        // coordinates across it therefore differ, which keeps the division in the cut functions
        // away from zero.
        if (ia != ib) out.push_back(cut(a, b));
    }
}

// Tiles a shape may be cut into before the fill gives up (a tiny sprite on a huge shape).
constexpr long MaxFillCells = 40000;
// The mitre at a sharp join is at most this many times the strip's thickness.
constexpr float MaxMitre = 2.0f;

}  // namespace

// Returns a reference to either `points` or the `_fromCollider` scratch vector, so the result
// holds only until the next call or a change to `points`. With `fromCollider` set and no supported
// collider found, the list comes back empty.
const std::vector<Vec2>& ShapeRenderer::SourcePoints(bool& isClosed) {
    isClosed = closed;
    if (!fromCollider) return points;
    _fromCollider.clear();
    const Object* owner = colliderObject ? colliderObject.Get() : &GetObject();
    const Object& o = *owner;
    // The first match wins: polygon, then box, then edge. An object with several colliders is
    // outlined by just one of them.
    if (const auto* poly = o.GetComponent<PolygonCollider2D>()) {
        _fromCollider.assign(poly->points.begin(), poly->points.end());
        for (Vec2& p : _fromCollider) p = p + poly->offset;
        isClosed = true;
    } else if (const auto* box = o.GetComponent<BoxCollider2D>()) {
        // A box of size (2, 1) with edge radius 0.1 gets half extents (1.1, 0.6). The corners stay
        // square, and they are listed counter-clockwise.
        const Vec2 h = box->size * 0.5f + Vec2{box->edgeRadius, box->edgeRadius}, c = box->offset;
        _fromCollider.assign({c + Vec2{-h.x, -h.y}, c + Vec2{h.x, -h.y}, c + Vec2{h.x, h.y}, c + Vec2{-h.x, h.y}});
        isClosed = true;
    } else if (const auto* edge = o.GetComponent<EdgeCollider2D>()) {
        _fromCollider.assign(edge->points.begin(), edge->points.end());
        for (Vec2& p : _fromCollider) p = p + edge->offset;
        isClosed = false;
    }
    if (owner != &GetObject()) {
        // Takes the points from the owner's space through world space into this object's space,
        // because the outline is transformed by this object's own matrix later.
        const Affine2D toMine = GetTransform().WorldToLocal() * owner->GetTransform().LocalToWorld();
        for (Vec2& p : _fromCollider) p = toMine.Apply(p);
    }
    return _fromCollider;
}

const std::vector<Vec2>& ShapeRenderer::WorldOutline() {
    bool isClosed = true;
    const std::vector<Vec2>& source = SourcePoints(isClosed);
    _closedNow = isClosed;
    // The points are compared by value, as collider points are gathered afresh on each call and
    // `points` can be edited directly. Any difference also marks the terrain meshes as out of
    // date.
    if (source != _cachedPoints || smooth != _cachedSmooth || subdivisions != _cachedSubdivisions || isClosed != _cachedClosed) {
        _cachedPoints = source;
        _cachedSmooth = smooth;
        _cachedClosed = isClosed;
        _cachedSubdivisions = subdivisions;
        _outlineChanged = true;
        _local.clear();
        const size_t n = source.size();
        // With fewer than three points there is no curve to build, so the points are used as they
        // are.
        if (!smooth || n < 3) {
            _local = source;
        } else {
            int steps = std::max(1, subdivisions);
            // A closed outline has one more segment, from the last point back to the first.
            size_t segments = isClosed ? n : n - 1;
            for (size_t i = 0; i < segments; ++i) {
                auto at = [&](long k) {
                    long m = static_cast<long>(n);
                    // Adding m before the second remainder handles negative indices: with four
                    // points, k = -1 gives 3.
                    if (isClosed) return source[static_cast<size_t>(((k % m) + m) % m)];
                    // An open outline has no neighbour beyond its ends, so the end point stands in
                    // for it.
                    return source[static_cast<size_t>(std::clamp(k, 0L, m - 1))];
                };
                long k = static_cast<long>(i);
                // Stops short of t = 1 because that point is the first one of the next segment.
                // Four points with 8 steps give 32 points when closed. Open, they give 3 * 8 = 24,
                // and the last control point is appended below to make 25.
                for (int s = 0; s < steps; ++s)
                    _local.push_back(CatmullRom(at(k - 1), at(k), at(k + 1), at(k + 2), static_cast<float>(s) / static_cast<float>(steps)));
            }
            if (!isClosed) _local.push_back(source.back());
        }
    }
    // The world points are recomputed on every call, outside the cache check, because the object
    // can move without its outline changing.
    _world.resize(_local.size());
    Affine2D m = GetTransform().LocalToWorld();
    for (size_t i = 0; i < _local.size(); ++i) _world[i] = m.Apply(_local[i]);
    return _world;
}

// Expects a unit normal. The limit 0.64 is the cosine of about 50°: a 45° slope has a normal y of
// about 0.71 and counts as Top, while a 60° slope has 0.5 and counts as Side.
ShapeRenderer::Facing ShapeRenderer::FacingOf(Vec2 n) {
    if (n.y > 0.64f) return Facing::Top;
    if (n.y < -0.64f) return Facing::Bottom;
    return Facing::Side;
}

// Triangulates the outline and cuts each triangle along a grid of sprite-sized tiles. Each piece
// then lies within one tile and can use that tile's atlas rectangle, which cannot simply be
// repeated by texture wrapping.
void ShapeRenderer::BuildFill(Mesh& mesh) {
    const Sprite& s = *mesh.sprite;
    const Vec2 tile = s.Size();
    // The tile size is a divisor below, so it must be positive. An open outline has no inside to
    // fill.
    if (tile.x <= 0 || tile.y <= 0 || !_closedNow) return;
    _triangles.clear();
    if (!TriangulatePolygon(_local, _ring, _triangles)) return;
    const UvBox uv = UvBox::Of(s);
    long cells = 0;
    for (std::size_t t = 0; t + 2 < _triangles.size(); t += 3) {
        const Vec2 a = _local[static_cast<std::size_t>(_triangles[t])];
        const Vec2 b = _local[static_cast<std::size_t>(_triangles[t + 1])];
        const Vec2 c = _local[static_cast<std::size_t>(_triangles[t + 2])];
        // The grid starts at the object's origin, so neighbouring triangles continue the same
        // pattern. floor, unlike a plain cast, keeps negative coordinates in the right cell: -0.5
        // falls in cell -1. With 1-unit tiles, x from 0.2 to 2.5 covers columns 0 to 2.
        const int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) / tile.x));
        const int x1 = static_cast<int>(std::floor(std::max({a.x, b.x, c.x}) / tile.x));
        const int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) / tile.y));
        const int y1 = static_cast<int>(std::floor(std::max({a.y, b.y, c.y}) / tile.y));
        // Counts the cells of each triangle's bounding box, summed over the triangles, and is
        // checked before the cells are processed. Reaching the limit keeps the pieces already
        // built.
        cells += static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1);
        if (cells > MaxFillCells) {
            Log::Warning(GetObject().Name() + ": fill sprite too small for the shape; the fill is cut short");
            return;
        }
        for (int cy = y0; cy <= y1; ++cy) {
            for (int cx = x0; cx <= x1; ++cx) {
                const float left = static_cast<float>(cx) * tile.x, right = left + tile.x;
                const float bottom = static_cast<float>(cy) * tile.y, top = bottom + tile.y;
                // The four clips alternate between the two buffers, each reading what the last one
                // wrote. After an even number of passes the result is back in _clipA.
                _clipA.assign({a, b, c});
                auto cutX = [](float x) {
                    return [x](Vec2 p, Vec2 q) { return Vec2::Lerp(p, q, (x - p.x) / (q.x - p.x)); };
                };
                auto cutY = [](float y) {
                    return [y](Vec2 p, Vec2 q) { return Vec2::Lerp(p, q, (y - p.y) / (q.y - p.y)); };
                };
                ClipConvex(_clipA, _clipB, [&](Vec2 p) { return p.x >= left; }, cutX(left));
                ClipConvex(_clipB, _clipA, [&](Vec2 p) { return p.x <= right; }, cutX(right));
                ClipConvex(_clipA, _clipB, [&](Vec2 p) { return p.y >= bottom; }, cutY(bottom));
                ClipConvex(_clipB, _clipA, [&](Vec2 p) { return p.y <= top; }, cutY(top));
                // The triangle's bounding box touches this cell, but the triangle itself covers no
                // area of it.
                if (_clipA.size() < 3) continue;
                const int base = static_cast<int>(mesh.vertices.size());
                for (const Vec2& p : _clipA) {
                    // Cut points can land slightly outside the tile through rounding. Clamping
                    // keeps their texture coordinates inside the sprite's rectangle.
                    const float tx = std::clamp((p.x - left) / tile.x, 0.0f, 1.0f);
                    const float ty = std::clamp((p.y - bottom) / tile.y, 0.0f, 1.0f);
                    mesh.vertices.push_back({p, uv.At(tx, ty), fillColor});
                }
                // The clipped piece is convex, so a fan from its first corner covers it. Four
                // corners give the triangles (0, 1, 2) and (0, 2, 3).
                for (std::size_t i = 1; i + 1 < _clipA.size(); ++i) {
                    const int tri[3] = {base, base + static_cast<int>(i), base + static_cast<int>(i) + 1};
                    mesh.indices.insert(mesh.indices.end(), tri, tri + 3);
                }
            }
        }
    }
}

// Splits the outline into runs of consecutive segments with the wanted facing and lays a textured
// strip along each run. It is called once per edge sprite, and segments of other facings are
// skipped.
void ShapeRenderer::BuildEdges(Mesh& mesh, Facing facing) {
    const Sprite& s = *mesh.sprite;
    const Vec2 size = s.Size();
    const std::size_t n = _local.size();
    if (size.x <= 0 || size.y <= 0 || n < 2) return;
    const bool closed = _closedNow;
    const std::size_t segments = closed ? n : n - 1;
    // Outward is to the right of travel on a counter-clockwise outline; an open outline is
    // taken as a surface whose outside is to the left of travel (drawn left to right: up).
    const float side = closed && SignedArea2(_local) < 0 ? -1.0f : 1.0f;
    // The index wraps, so the last segment of a closed outline ends at point 0.
    auto pointAt = [&](std::size_t i) { return _local[i % n]; };
    auto normalOf = [&](std::size_t seg) {
        const Vec2 d = (pointAt(seg + 1) - pointAt(seg)).Normalized();
        return closed ? Vec2{d.y, -d.x} * side : Vec2{-d.y, d.x};
    };
    auto facingOf = [&](std::size_t seg) {
        const Vec2 d = pointAt(seg + 1) - pointAt(seg);
        // A segment this short has no usable direction. The value -1 equals none of the facings,
        // so the segment is skipped and ends the run it sits in.
        if (d.SqrLength() <= 1e-12f) return static_cast<Facing>(-1);
        return FacingOf(normalOf(seg));
    };
    // Start at a change of facing so that no run is split by the loop's seam.
    std::size_t start = 0;
    // True only when a closed outline has one facing all the way round, such as a tall thin
    // diamond whose four edges are all Side. The run then has no ends, and its first and last
    // segments are joined like any others.
    bool loop = false;
    if (closed) {
        loop = true;
        for (std::size_t i = 0; i < segments; ++i) {
            // Adding `segments` before subtracting keeps the unsigned index from wrapping below
            // zero at i = 0.
            if (facingOf(i) != facingOf((i + segments - 1) % segments)) {
                start = i;
                loop = false;
                break;
            }
        }
        if (loop && facingOf(0) != facing) return;
    }
    const UvBox uv = UvBox::Of(s);
    // The pivot's height divides the strip across the outline. A sprite 0.4 high with pivot y 0.75
    // reaches 0.1 outward and 0.3 inward, which makes the overlap at strip ends 0.15.
    const float outer = (1.0f - s.pivot.y) * size.y, inner = s.pivot.y * size.y;
    const float overlap = inner * 0.5f;

    std::size_t k = 0;
    while (k < segments) {
        if (facingOf((start + k) % segments) != facing) {
            ++k;
            continue;
        }
        std::size_t first = k;
        while (k < segments && facingOf((start + k) % segments) == facing) ++k;
        const std::size_t count = k - first;
        // Vertices of the run with their mitred offset directions.
        float distance = 0;
        // `distance` carries on from segment to segment within the run, so the texture flows round
        // the corners instead of restarting at each one.
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t seg = (start + first + j) % segments;
            Vec2 a = pointAt(seg), b = pointAt(seg + 1);
            const Vec2 dir = (b - a).Normalized();
            const Vec2 nSeg = normalOf(seg);
            // Neighbours in the run share a mitred offset; a sharp turn (over 60°) breaks the
            // strip instead, or its offsets would swing round and pinch it thin.
            auto joined = [&](std::size_t other, bool before) {
                const bool inRun = loop || (before ? j > 0 : j + 1 < count);
                return inRun && Vec2::Dot(nSeg, normalOf(other)) >= 0.5f;
            };
            auto mitre = [&](std::size_t other) {
                const Vec2 nOther = normalOf(other);
                // The sum of the normals divided by 1 + dot keeps the strip's thickness the same
                // on both sides of a bend. For a 60° turn the offset is about 1.155 long. Joined
                // segments have a dot of at least 0.5, so the divisor stays well above zero.
                return Vec2::ClampMagnitude((nSeg + nOther) / (1.0f + Vec2::Dot(nSeg, nOther)), MaxMitre);
            };
            const std::size_t prev = (seg + segments - 1) % segments, next = (seg + 1) % segments;
            const bool joinedBefore = joined(prev, true), joinedAfter = joined(next, false);
            const Vec2 ma = joinedBefore ? mitre(prev) : nSeg;
            const Vec2 mb = joinedAfter ? mitre(next) : nSeg;
            // Strip ends reach a little past the corner to close the gap to the next strip.
            if (!joinedBefore) a = a - dir * overlap;
            if (!joinedAfter) b = b + dir * overlap;
            const float length = Vec2::Distance(a, b);
            float sa = distance;
            const float end = distance + length;
            // Cuts the segment wherever the sprite repeats. With a sprite 1 wide, a segment from
            // 0.4 to 2.9 becomes the pieces 0.4 to 1, 1 to 2 and 2 to 2.9. The tolerance drops a
            // sliver at the end, and a zero length never reaches the division below.
            while (sa < end - 1e-5f) {
                // The small nudge moves a start just short of a tile border into the next tile.
                // Without it, rounding could leave a nearly empty quad there.
                const float tileIndex = std::floor(sa / size.x + 1e-4f);
                const float sb = std::min(end, (tileIndex + 1.0f) * size.x);
                const float fa = (sa - distance) / length, fb = (sb - distance) / length;
                const Vec2 pa = Vec2::Lerp(a, b, fa), pb = Vec2::Lerp(a, b, fb);
                const Vec2 na = Vec2::Lerp(ma, mb, fa), nb = Vec2::Lerp(ma, mb, fb);
                const float ua = sa / size.x - tileIndex, ub = sb / size.x - tileIndex;
                const int base = static_cast<int>(mesh.vertices.size());
                // The outer corners take the sprite's top row and the inner ones its bottom row.
                // White leaves the edge sprites untinted by `fillColor`.
                mesh.vertices.push_back({pa + na * outer, uv.At(ua, 1), Color::White()});
                mesh.vertices.push_back({pb + nb * outer, uv.At(ub, 1), Color::White()});
                mesh.vertices.push_back({pb - nb * inner, uv.At(ub, 0), Color::White()});
                mesh.vertices.push_back({pa - na * inner, uv.At(ua, 0), Color::White()});
                const int quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
                mesh.indices.insert(mesh.indices.end(), quad, quad + 6);
                sa = sb;
            }
            distance = end;
        }
    }
}

void ShapeRenderer::RebuildTerrain() {
    // This order must match `_meshes`: index 0 is the fill, and the facing chosen in the loop
    // below depends on the other positions.
    const std::array<const Sprite*, 4> sprites{fillSprite.Get(), sideSprite.Get(), bottomSprite.Get(), topSprite.Get()};
    // Sprites are compared by pointer. The outline flag is set by WorldOutline, so that must have
    // run earlier in the frame.
    if (!_outlineChanged && sprites == _meshSprites && _meshFillColor == fillColor) return;
    _outlineChanged = false;
    _meshSprites = sprites;
    _meshFillColor = fillColor;
    for (std::size_t i = 0; i < _meshes.size(); ++i) {
        Mesh& mesh = _meshes[i];
        mesh.vertices.clear();
        mesh.indices.clear();
        // A sprite without a texture counts as unset, which lets Draw fall back to the flat look.
        mesh.sprite = sprites[i] && sprites[i]->texture ? sprites[i] : nullptr;
        if (!mesh.sprite) continue;
        if (i == 0) BuildFill(mesh);
        else BuildEdges(mesh, i == 1 ? Facing::Side : i == 2 ? Facing::Bottom : Facing::Top);
    }
}

// Writes the world positions into a scratch copy, leaving the cached object-space mesh intact for
// the next frame.
void ShapeRenderer::DrawMeshInWorld(SpriteBatch& batch, const Mesh& mesh, SortKey key) {
    if (!mesh.sprite || mesh.indices.empty()) return;
    const Affine2D m = GetTransform().LocalToWorld();
    _drawVertices.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        _drawVertices[i] = mesh.vertices[i];
        _drawVertices[i].position = m.Apply(mesh.vertices[i].position);
    }
    batch.DrawMesh(mesh.sprite->texture, _drawVertices, mesh.indices, key, DrawMaterial());
}

void ShapeRenderer::Draw(SpriteBatch& batch) {
    const std::vector<Vec2>& outline = WorldOutline();
    if (outline.size() < 2) return;
    SortKey key = Key();
    RebuildTerrain();
    // The choice rests on the sprite, not on whether its mesh has triangles: a fill sprite whose
    // mesh came out empty does not bring back the flat colour.
    if (_meshes[0].sprite) DrawMeshInWorld(batch, _meshes[0], key);
    else if (_closedNow && outline.size() >= 3 && fillColor.a > 0) batch.DrawPolygon(outline, fillColor, key, DrawMaterial());
    const bool edgeSprites = _meshes[1].sprite || _meshes[2].sprite || _meshes[3].sprite;
    // One order higher than the fill, so edges sort above it. Another renderer on the same layer
    // at that order shares the edges' key.
    const SortKey edgeKey{key.layer, key.order + 1};
    if (edgeSprites) {
        for (std::size_t i = 1; i < _meshes.size(); ++i) DrawMeshInWorld(batch, _meshes[i], edgeKey);
    } else if (edgeWidth > 0 && edgeColor.a > 0) {
        LineStyle style;
        style.startWidth = style.endWidth = edgeWidth;
        style.startColor = style.endColor = edgeColor;
        style.loop = _closedNow;
        // The plain line is drawn without a material, so this renderer's material affects the fill
        // and the edge sprites but not this line.
        batch.DrawLine(outline, style, edgeKey, nullptr);
    }
}

void ShapeRenderer::Reflect(TypeBuilder<ShapeRenderer>& t) {
    ReflectBase(t);
    t.Field("points", &ShapeRenderer::points)
        .Field("closed", &ShapeRenderer::closed)
        .Field("fromCollider", &ShapeRenderer::fromCollider)
        .Field("colliderObject", &ShapeRenderer::colliderObject)
        .Field("smooth", &ShapeRenderer::smooth)
        .Field("subdivisions", &ShapeRenderer::subdivisions)
        .Field("fillColor", &ShapeRenderer::fillColor)
        .Field("edgeColor", &ShapeRenderer::edgeColor)
        .Field("edgeWidth", &ShapeRenderer::edgeWidth)
        .Field("fillSprite", &ShapeRenderer::fillSprite)
        .Field("topSprite", &ShapeRenderer::topSprite)
        .Field("sideSprite", &ShapeRenderer::sideSprite)
        .Field("bottomSprite", &ShapeRenderer::bottomSprite)
        .Checked([](const ShapeRenderer& c, const Scene&, LoadContext& ctx) {
            // A width of zero passes, and Draw then leaves the line out. Zero subdivisions also
            // pass, and WorldOutline treats them as one step.
            if (c.edgeWidth < 0) ctx.FailAt("edgeWidth", "must not be negative");
            // Each step is a point drawn every frame: beyond this the outline is no smoother, only slower.
            if (c.subdivisions < 0 || c.subdivisions > 64) ctx.FailAt("subdivisions", "must be from 0 to 64");
        });
}

}  // namespace quibo
