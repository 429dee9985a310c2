/*
 * Collects a frame's shapes as triangles in shared vertex and index buffers, then draws them
 * through SDL by layer and order. Begin fixes the camera transform and empties the buffers, and
 * draw calls outside Begin and End are ignored. An accepted shape adds one command with its sort
 * key, texture, blend mode and buffer ranges. End sorts the commands if needed and merges
 * neighbours with equal texture and blend mode into one draw call, or submits them one by one on a
 * software renderer.
 */
#include "engine/render/SpriteBatch.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/Triangulate.h"

namespace quibo {
namespace {

// Clamps first, so overbright colours saturate instead of wrapping. Adding 0.5 rounds to nearest:
// 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Alpha leaves the switch for the final return, which also covers a value outside the enum.
SDL_BlendMode ToSdl(BlendMode mode) {
    switch (mode) {
        case BlendMode::Additive: return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply: return SDL_BLENDMODE_MOD;
        case BlendMode::Opaque: return SDL_BLENDMODE_NONE;
        case BlendMode::Alpha: break;
    }
    return SDL_BLENDMODE_BLEND;
}

}  // namespace

SpriteBatch::SpriteBatch(RenderDevice& device) : _device(device) {
    // Room for the busiest frame of the level (about 9,700 vertices, 21,500 indices and 130
    // runs of commands) and then some: the lists would otherwise grow, and allocate, on the
    // first frame a walk brings a denser view into sight, well after the scene has started.
    constexpr std::size_t kVertices = 1 << 14, kIndices = 1 << 15, kCommands = 1 << 10;
    // The sizes come to 16,384 vertices, 32,768 indices and 1,024 commands. Begin only clears the
    // vectors, which keeps their capacity from frame to frame.
    _vertices.reserve(kVertices);
    _indices.reserve(kIndices);
    _commands.reserve(kCommands);
    _order.reserve(kCommands);
    _sortedVertices.reserve(kVertices);
    _sortedIndices.reserve(kIndices);
    // And for a line or a polygon first drawn in the middle of play (the drag's line).
    constexpr std::size_t kPathPoints = 1 << 10;
    _linePoints.reserve(kPathPoints);
    _lineDistances.reserve(kPathPoints);
    _polygonRing.reserve(kPathPoints);
}

// The transform and view size are worked out once here and serve every draw up to End. Calling
// Begin again before End throws away what was collected. The statistics are left alone, so the
// last finished frame's figures stay until End.
void SpriteBatch::Begin(const Camera2D& camera) {
    _camera = camera;
    _toPixels = camera.WorldToPixels();
    _viewWidth = static_cast<float>(camera.PixelWidth());
    _viewHeight = static_cast<float>(camera.PixelHeight());
    _vertices.clear();
    _indices.clear();
    _commands.clear();
    _begun = true;
}

// A null texture is a valid request for untextured geometry and gives a null handle with true.
// False means a texture was given but has no handle, and the callers then skip the shape.
// Inversion is chosen here, as a different handle, and only for the Mask look.
bool SpriteBatch::Resolve(const Texture* texture, const Material* material, SDL_Texture*& handle, SDL_BlendMode& blend) const {
    blend = ToSdl(material ? material->Blend() : BlendMode::Alpha);
    handle = nullptr;
    if (!texture) return true;
    const bool invert = material && material->Look() == MaterialLook::Mask && material->GetFloat(Material::InvertID()) >= 0.5f;
    handle = texture->GetHandle(_device, invert);
    return handle != nullptr;
}

// The material's colour multiplies the shape's colour. Glow then scales red, green and blue but
// not alpha, so intensity brightens without changing coverage: 0.6 at intensity 2 is 1.2, which
// ToByte caps at 255.
SDL_Color SpriteBatch::VertexColor(Color c, const Material* material) const {
    if (material) {
        const Color& t = material->color;
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
        if (material->Look() == MaterialLook::Glow) {
            const float k = material->GetFloat(Material::IntensityID(), 1.0f);
            c = {c.r * k, c.g * k, c.b * k, c.a};
        }
    }
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// Takes corners already in pixels, ordered bottom-left, bottom-right, top-right, top-left of the
// picture. SubmitSoftware depends on that order to recover the rotation and flips.
void SpriteBatch::PushQuad(SDL_Texture* handle, SDL_BlendMode blend, const Vec2 p[4], const Vec2 uv[4], SDL_Color color,
                           SortKey key) {
    const float minX = std::min({p[0].x, p[1].x, p[2].x, p[3].x}), maxX = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    const float minY = std::min({p[0].y, p[1].y, p[2].y, p[3].y}), maxY = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    // Tests the bounding box, so a rotated quad near a view corner may be kept although nothing of
    // it shows, but a visible one is not dropped.
    if (maxX < 0 || maxY < 0 || minX > _viewWidth || minY > _viewHeight) return;
    // Limited to ordinary blending because the multiply and opaque modes still change pixels at
    // zero alpha.
    if (color.a == 0 && blend == SDL_BLENDMODE_BLEND) return;
    const auto first = static_cast<std::uint32_t>(_vertices.size());
    const auto firstIndex = static_cast<std::uint32_t>(_indices.size());
    for (int i = 0; i < 4; ++i) _vertices.push_back(SDL_Vertex{{p[i].x, p[i].y}, color, {uv[i].x, uv[i].y}});
    // Indices are absolute positions in the shared buffer. A quad starting at vertex 8 gets 8, 9,
    // 10 and 8, 10, 11.
    const int b = static_cast<int>(first);
    const int quad[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    _indices.insert(_indices.end(), quad, quad + 6);
    // The running command count serves as the sequence number, which keeps shapes with equal layer
    // and order in call order.
    _commands.push_back({key.layer, key.order, static_cast<std::uint32_t>(_commands.size()), handle, blend, first, 4, firstIndex, 6});
}

void SpriteBatch::DrawSprite(const Sprite& sprite, const SpriteDraw& draw, SortKey key, const Material* material) {
    DrawSprite(sprite, Affine2D::TRS(draw.position, draw.rotation, draw.scale), draw.color, draw.flipX, draw.flipY, key, material);
}

void SpriteBatch::DrawSprite(const Sprite& sprite, const Affine2D& localToWorld, Color color, bool flipX, bool flipY,
                             SortKey key, const Material* material) {
    if (!_begun || !sprite.texture) return;
    SDL_Texture* handle;
    SDL_BlendMode blend;
    if (!Resolve(sprite.texture, material, handle, blend)) return;

    const Vec2 size = sprite.Size();
    // The local rectangle has the pivot at the origin. With pivot.x 0.25 and width 4 it spans -1
    // to 3, and a horizontal flip below turns that into -3 to 1.
    float x0 = -sprite.pivot.x * size.x, x1 = x0 + size.x;
    float y0 = -sprite.pivot.y * size.y, y1 = y0 + size.y;
    // Flipping mirrors the picture about the pivot.
    if (flipX) std::swap(x0, x1), x0 = -x0, x1 = -x1;
    if (flipY) std::swap(y0, y1), y0 = -y0, y1 = -y1;
    // The rightmost transform applies first: local to world, then world to pixels.
    const Affine2D m = _toPixels * localToWorld;
    const Vec2 corners[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}), m.Apply({x0, y1})};

    const float tw = static_cast<float>(sprite.texture->Width()), th = static_cast<float>(sprite.texture->Height());
    const float u0 = sprite.rect.x / tw, u1 = (sprite.rect.x + sprite.rect.width) / tw;
    const float vTop = sprite.rect.y / th, vBottom = (sprite.rect.y + sprite.rect.height) / th;
    // Texture v grows downwards while local y grows upwards, so the bottom corners take the larger
    // v.
    Vec2 uvs[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
    // After a flip the rectangle still runs from low to high, so the picture itself is mirrored by
    // exchanging texture coordinates between opposite corners. Moving the rectangle without this
    // would only shift the sprite.
    if (flipX) std::swap(uvs[0], uvs[1]), std::swap(uvs[2], uvs[3]);
    if (flipY) std::swap(uvs[0], uvs[3]), std::swap(uvs[1], uvs[2]);
    PushQuad(handle, blend, corners, uvs, VertexColor(color, material), key);
}

void SpriteBatch::DrawTexture(const Texture& texture, Vec2 center, Vec2 size, float rotation, Color color, SortKey key,
                              const Material* material) {
    if (!_begun) return;
    SDL_Texture* handle;
    SDL_BlendMode blend;
    if (!Resolve(&texture, material, handle, blend)) return;
    // The quad is built around its centre at full size, so the transform carries no scale. The
    // texture coordinates below cover the whole texture.
    const Affine2D m = _toPixels * Affine2D::TRS(center, rotation, {1, 1});
    const float hx = 0.5f * size.x, hy = 0.5f * size.y;
    const Vec2 corners[4] = {m.Apply({-hx, -hy}), m.Apply({hx, -hy}), m.Apply({hx, hy}), m.Apply({-hx, hy})};
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    PushQuad(handle, blend, corners, uvs, VertexColor(color, material), key);
}

// Shared last step for meshes, lines and polygons. The caller has appended world-space vertices
// and absolute indices, and passes the buffer sizes from before it did so. Everything from
// firstVertex on is converted to pixels in place, so this must run exactly once per shape.
void SpriteBatch::FinishMesh(SDL_Texture* handle, SDL_BlendMode blend, std::uint32_t firstVertex, std::uint32_t firstIndex,
                             SortKey key) {
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (std::size_t i = firstVertex; i < _vertices.size(); ++i) {
        SDL_FPoint& p = _vertices[i].position;
        const Vec2 q = _toPixels.Apply({p.x, p.y});
        p = {q.x, q.y};
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
    const auto indexCount = static_cast<std::uint32_t>(_indices.size()) - firstIndex;
    // A shape with no triangles or wholly outside the view is undone by cutting both buffers back.
    // No command refers to the removed part, and the ranges of later commands stay contiguous,
    // which End relies on when it merges runs.
    if (indexCount == 0 || maxX < 0 || maxY < 0 || minX > _viewWidth || minY > _viewHeight) {
        _vertices.resize(firstVertex);
        _indices.resize(firstIndex);
        return;
    }
    _commands.push_back({key.layer, key.order, static_cast<std::uint32_t>(_commands.size()), handle, blend, firstVertex,
                         static_cast<std::uint32_t>(_vertices.size()) - firstVertex, firstIndex, indexCount});
}

void SpriteBatch::DrawMesh(const Texture* texture, std::span<const MeshVertex> vertices, std::span<const int> indices,
                           SortKey key, const Material* material) {
    if (!_begun || vertices.empty() || indices.size() < 3) return;
    SDL_Texture* handle;
    SDL_BlendMode blend;
    if (!Resolve(texture, material, handle, blend)) return;
    const int n = static_cast<int>(vertices.size());
    // All indices are checked before anything is appended, so a rejected mesh leaves the buffers
    // untouched. An index out of range would otherwise reach into another shape's vertices or past
    // the buffer.
    for (int i : indices) {
        if (i < 0 || i >= n) {
            Log::Warning("Mesh index out of range; mesh not drawn");
            return;
        }
    }
    const auto firstVertex = static_cast<std::uint32_t>(_vertices.size());
    const auto firstIndex = static_cast<std::uint32_t>(_indices.size());
    for (const MeshVertex& v : vertices)
        _vertices.push_back(SDL_Vertex{{v.position.x, v.position.y}, VertexColor(v.color, material), {v.uv.x, v.uv.y}});
    // A trailing incomplete triangle is dropped: 8 indices give 6. Leaving it in would shift the
    // grouping into threes for every shape merged after it.
    const std::size_t whole = indices.size() - indices.size() % 3;
    for (std::size_t i = 0; i < whole; ++i) _indices.push_back(indices[i] + static_cast<int>(firstVertex));
    FinishMesh(handle, blend, firstVertex, firstIndex, key);
}

void SpriteBatch::DrawLine(std::span<const Vec2> points, const LineStyle& style, SortKey key, const Material* material) {
    if (!_begun || points.size() < 2) return;
    SDL_Texture* handle;
    SDL_BlendMode blend;
    if (!Resolve(nullptr, material, handle, blend)) return;

    // The path, with duplicate points dropped and a loop closed, and its running length.
    _linePoints.clear();
    _lineDistances.clear();
    float total = 0;
    // Keeps points and distances in step, with each distance measured from the start. (0,0),
    // (3,0), (3,0), (3,4) is stored as three points with distances 0, 3 and 7. Dropping near-zero
    // steps also avoids dividing by an empty segment later.
    auto add = [&](Vec2 p) {
        if (!_linePoints.empty()) {
            const float d = Vec2::Distance(_linePoints.back(), p);
            if (d <= 1e-6f) return;
            total += d;
        }
        _linePoints.push_back(p);
        _lineDistances.push_back(total);
    };
    for (Vec2 p : points) add(p);
    // A path that already returns to its start gains no extra point, since add drops the repeat.
    if (style.loop && _linePoints.size() >= 3) add(_linePoints.front());
    if (_linePoints.size() < 2 || total <= 1e-6f) return;

    // The clip value is the fraction of the length hidden from the start. Without a material the
    // whole line is drawn, and at 1 nothing is left.
    const float clip = material ? Mathf::Clamp01(material->GetFloat(Material::ClipID(), 0.0f)) : 0.0f;
    if (clip >= 1.0f) return;
    std::size_t first = 0;
    Vec2 firstPoint = _linePoints[0];
    float firstDistance = 0;
    if (clip > 0) {
        // Cut the path at clip × length and keep what follows.
        const float cut = clip * total;
        while (first + 1 < _linePoints.size() && _lineDistances[first + 1] <= cut) ++first;
        if (first + 1 >= _linePoints.size()) return;
        const float segment = _lineDistances[first + 1] - _lineDistances[first];
        // With distances 0, 3, 7 and clip 0.5 the cut is 3.5. It falls in the second segment, f is
        // 0.5 / 4 = 0.125, and the line from (3,0) to (3,4) now starts at (3,0.5).
        const float f = (cut - _lineDistances[first]) / segment;
        firstPoint = Vec2::Lerp(_linePoints[first], _linePoints[first + 1], f);
        firstDistance = cut;
        // A cut that lands on the next point starts there, which avoids a first segment too short
        // to give a direction.
        if (f >= 1.0f - 1e-6f) ++first, firstPoint = _linePoints[first];
    }
    // Clipping opens the loop. When closed, the first and last points coincide, and each takes its
    // missing direction from the segment across the seam so that both ends get the same joint.
    const bool closed = style.loop && clip == 0 && Vec2::Distance(_linePoints.front(), _linePoints.back()) <= 1e-6f;
    const std::size_t count = _linePoints.size() - first;
    if (count < 2) return;

    // Point 0 is the cut position, which need not be a stored point; later ones come straight from
    // the path.
    auto pointAt = [&](std::size_t k) { return k == 0 ? firstPoint : _linePoints[first + k]; };
    auto distanceAt = [&](std::size_t k) { return k == 0 ? firstDistance : _lineDistances[first + k]; };
    auto widthAt = [&](float t) {
        return style.widthCurve ? style.widthCurve->Evaluate(t) * style.widthMultiplier
                                : Mathf::LerpUnclamped(style.startWidth, style.endWidth, t);
    };
    auto perpendicular = [](Vec2 d) { return Vec2{-d.y, d.x}; };

    const auto firstVertex = static_cast<std::uint32_t>(_vertices.size());
    const auto firstIndex = static_cast<std::uint32_t>(_indices.size());
    for (std::size_t k = 0; k < count; ++k) {
        const Vec2 p = pointAt(k);
        Vec2 in, out;
        if (k > 0) in = (p - pointAt(k - 1)).Normalized();
        else if (closed) in = (p - _linePoints[_linePoints.size() - 2]).Normalized();
        if (k + 1 < count) out = (pointAt(k + 1) - p).Normalized();
        else if (closed) out = (_linePoints[1] - p).Normalized();
        // An open end has only one segment, so it borrows that direction and is cut off square.
        if (in == Vec2{}) in = out;
        if (out == Vec2{}) out = in;
        const Vec2 segmentNormal = perpendicular(out);
        Vec2 normal = perpendicular((in + out).Normalized());
        float miter = 1.0f;
        // The joint normal bisects the turn, and dividing by this cosine keeps the line's width
        // constant along both segments. A right-angle turn gives about 0.707, so the offset grows
        // by 1.414. The 0.25 limit caps the growth at 4.
        const float cosHalf = Vec2::Dot(normal, segmentNormal);
        if (normal == Vec2{} || cosHalf < 0.25f) {
            normal = segmentNormal;  // a hairpin: cap the spike instead of shooting out a mitre
        } else {
            miter = 1.0f / cosHalf;
        }
        // Measured against the full length, clipped part included, so width and colour stay in
        // place on the path while the clip value changes.
        const float t = distanceAt(k) / total;
        const float half = 0.5f * widthAt(t) * miter;
        const SDL_Color c = VertexColor(Color::Lerp(style.startColor, style.endColor, t), material);
        const Vec2 a = p + normal * half, b = p - normal * half;
        _vertices.push_back(SDL_Vertex{{a.x, a.y}, c, {0, 0}});
        _vertices.push_back(SDL_Vertex{{b.x, b.y}, c, {0, 0}});
        // Each point after the first joins its two edge vertices to the previous pair. For k = 1
        // in an empty buffer, v is 2 and the triangles are 0, 1, 3 and 0, 3, 2.
        if (k > 0) {
            const int v = static_cast<int>(firstVertex + 2 * k);
            const int quad[6] = {v - 2, v - 1, v + 1, v - 2, v + 1, v};
            _indices.insert(_indices.end(), quad, quad + 6);
        }
    }
    FinishMesh(handle, blend, firstVertex, firstIndex, key);
}

void SpriteBatch::DrawPolygon(std::span<const Vec2> outline, Color fill, SortKey key, const Material* material) {
    if (!_begun) return;
    SDL_Texture* handle;
    SDL_BlendMode blend;
    if (!Resolve(nullptr, material, handle, blend)) return;
    const auto firstVertex = static_cast<std::uint32_t>(_vertices.size());
    const auto firstIndex = static_cast<std::uint32_t>(_indices.size());
    // Appends indices counted from the outline's first point, so they are shifted by firstVertex
    // below, once the matching vertices have been added in outline order.
    if (!TriangulatePolygon(outline, _polygonRing, _indices)) return;
    const SDL_Color c = VertexColor(fill, material);
    for (const Vec2& p : outline) _vertices.push_back(SDL_Vertex{{p.x, p.y}, c, {0, 0}});
    for (std::size_t i = firstIndex; i < _indices.size(); ++i) _indices[i] += static_cast<int>(firstVertex);
    FinishMesh(handle, blend, firstVertex, firstIndex, key);
}

void SpriteBatch::DrawOverlay(const Material& fade, SortKey key) {
    if (!_begun) return;
    float a = Mathf::Clamp01(fade.GetFloat(Material::AlphaClipID(), 0.0f));
    // Inversion turns an amount of 0.3 into 0.7. The result scales the material's own alpha, so a
    // half-transparent colour then ends at 0.35.
    if (fade.GetFloat(Material::InvertID(), 0.0f) >= 0.5f) a = 1.0f - a;
    Color c = fade.color;
    c.a *= a;
    const SDL_Color color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    if (color.a == 0) return;
    // These corners are already in pixels with y down, so the overlay covers the view wherever the
    // camera is.
    const Vec2 corners[4] = {{0, _viewHeight}, {_viewWidth, _viewHeight}, {_viewWidth, 0}, {0, 0}};
    const Vec2 uvs[4] = {};
    PushQuad(nullptr, SDL_BLENDMODE_BLEND, corners, uvs, color, key);
}

void SpriteBatch::Submit(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices, int vertexCount,
                         const int* indices, int indexCount) {
    SDL_Renderer* renderer = _device.Renderer();
    // SDL takes the blend mode from the texture for textured geometry and from the renderer
    // otherwise, so it has to be set before each call.
    if (texture) SDL_SetTextureBlendMode(texture, blend);
    else SDL_SetRenderDrawBlendMode(renderer, blend);
    SDL_RenderGeometry(renderer, texture, vertices, vertexCount, indices, indexCount);
    if (const auto& tap = _device.GetGeometryTap()) tap(texture, blend, vertices, vertexCount, indices, indexCount);
    ++_stats.drawCalls;
}

// Draws a textured quad as a rotated rectangle copy instead of triangles. Position, angle, source
// rectangle and flips are worked back from the four corners.
void SpriteBatch::SubmitSoftware(const Command& c, const SDL_Vertex* vertices, const int* indices) {
    if (!c.texture || c.vertexCount != 4 || c.indexCount != 6) {
        // This path leaves the indices absolute, so the whole vertex buffer goes along with just
        // this command's index range. Submit counts the draw call itself.
        Submit(c.texture, c.blend, vertices, static_cast<int>(_vertices.size()), indices + c.firstIndex, static_cast<int>(c.indexCount));
        return;
    }
    // Corners were pushed bottom-left, bottom-right, top-right, top-left of the picture.
    const SDL_Vertex* v = vertices + c.firstVertex;
    const Vec2 p0{v[0].position.x, v[0].position.y}, p1{v[1].position.x, v[1].position.y};
    const Vec2 p2{v[2].position.x, v[2].position.y}, p3{v[3].position.x, v[3].position.y};
    const Vec2 across = p1 - p0, up = p3 - p0;
    const float w = across.Length(), h = up.Length();
    // A collapsed quad has no area to draw and no usable direction.
    if (w <= 0 || h <= 0) return;
    const float angle = std::atan2(across.y, across.x) * Mathf::Rad2Deg;
    const Vec2 upLocal = Vec2::Rotate(up, -angle);  // in pixels, y down: "up" has negative y
    // Undoing the rotation shows whether the picture is mirrored. With across (10,0) and up (0,-5)
    // the angle is 0 and corner 3 is the top-left; with up (0,5) corner 0 takes that place and the
    // vertical flip follows from its texture coordinates.
    const bool upIsUp = upLocal.y < 0;
    const SDL_Vertex& topLeft = upIsUp ? v[3] : v[0];
    const SDL_Vertex& topRight = upIsUp ? v[2] : v[1];
    const SDL_Vertex& bottomLeft = upIsUp ? v[0] : v[3];
    int tw = 0, th = 0;
    SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
    const float uMin = std::min(topLeft.tex_coord.x, topRight.tex_coord.x), uMax = std::max(topLeft.tex_coord.x, topRight.tex_coord.x);
    const float vMin = std::min(topLeft.tex_coord.y, bottomLeft.tex_coord.y), vMax = std::max(topLeft.tex_coord.y, bottomLeft.tex_coord.y);
    // Rounding recovers whole texels from the divided coordinates; truncation could lose one to
    // float error.
    const SDL_Rect src{static_cast<int>(std::lround(uMin * tw)), static_cast<int>(std::lround(vMin * th)),
                       static_cast<int>(std::lround((uMax - uMin) * tw)), static_cast<int>(std::lround((vMax - vMin) * th))};
    const Vec2 centre = (p0 + p2) * 0.5f;
    const SDL_FRect dst{centre.x - 0.5f * w, centre.y - 0.5f * h, w, h};
    int flip = SDL_FLIP_NONE;
    if (topLeft.tex_coord.x > topRight.tex_coord.x) flip |= SDL_FLIP_HORIZONTAL;
    if (topLeft.tex_coord.y > bottomLeft.tex_coord.y) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureBlendMode(c.texture, c.blend);
    // PushQuad gives all four corners one colour, so the first stands for the quad.
    SDL_SetTextureColorMod(c.texture, v[0].color.r, v[0].color.g, v[0].color.b);
    SDL_SetTextureAlphaMod(c.texture, v[0].color.a);
    SDL_RenderCopyExF(_device.Renderer(), c.texture, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    // These settings live on the texture, which other draws share, so they are put back to
    // neutral.
    SDL_SetTextureColorMod(c.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(c.texture, 255);
    ++_stats.drawCalls;
}

void SpriteBatch::End() {
    if (!_begun) return;
    // Closes the batch before any early return, so a second End does nothing. The counts below are
    // filled in even when there is no renderer to draw with.
    _begun = false;
    _stats = {};
    _stats.items = static_cast<int>(_commands.size());
    _stats.vertices = static_cast<int>(_vertices.size());
    _stats.indices = static_cast<int>(_indices.size());
    if (_commands.empty() || !_device.Renderer()) return;

    // The sequence number breaks every tie, so no two commands compare equal and the result is
    // fully determined.
    auto before = [](const Command& a, const Command& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    };
    // Sequence numbers already rise, so this fails only where a command has a lower layer, or a
    // lower order within its layer, than the one before it.
    bool sorted = true;
    for (std::size_t i = 1; i < _commands.size() && sorted; ++i) sorted = !before(_commands[i], _commands[i - 1]);

    auto sameState = [](const Command& a, const Command& b) { return a.texture == b.texture && a.blend == b.blend; };
    if (_device.IsSoftware()) {
        _order.resize(_commands.size());
        for (std::size_t i = 0; i < _order.size(); ++i) _order[i] = static_cast<std::uint32_t>(i);
        if (!sorted)
            std::sort(_order.begin(), _order.end(), [&](std::uint32_t a, std::uint32_t b) { return before(_commands[a], _commands[b]); });
        // No merging here: each command is submitted on its own, in sorted order.
        for (std::uint32_t i : _order) SubmitSoftware(_commands[i], _vertices.data(), _indices.data());
        return;
    }
    if (sorted) {
        // Submission order is draw order: draw runs straight from the collected buffers.
        std::size_t i = 0;
        while (i < _commands.size()) {
            std::size_t j = i + 1;
            while (j < _commands.size() && sameState(_commands[i], _commands[j])) ++j;
            const std::uint32_t from = _commands[i].firstIndex;
            const std::uint32_t to = _commands[j - 1].firstIndex + _commands[j - 1].indexCount;
            // Only the run's own vertices go with it: the renderer walks every vertex it is
            // handed, and the whole buffer on each of many texture changes cost more than
            // the drawing. A run's vertices are contiguous; its indices are made relative
            // to the first (the buffers are done with after this).
            const std::uint32_t firstVertex = _commands[i].firstVertex;
            const std::uint32_t endVertex = _commands[j - 1].firstVertex + _commands[j - 1].vertexCount;
            // A run whose vertices start at 8 has its indices 8, 9, 10 turned into 0, 1, 2.
            for (std::uint32_t k = from; k < to; ++k) _indices[k] -= static_cast<int>(firstVertex);
            Submit(_commands[i].texture, _commands[i].blend, _vertices.data() + firstVertex, static_cast<int>(endVertex - firstVertex),
                   _indices.data() + from, static_cast<int>(to - from));
            i = j;
        }
        return;
    }

    // std::sort with the sequence as the last key is stable and, unlike std::stable_sort,
    // needs no temporary buffer.
    _order.resize(_commands.size());
    for (std::size_t i = 0; i < _order.size(); ++i) _order[i] = static_cast<std::uint32_t>(i);
    std::sort(_order.begin(), _order.end(), [&](std::uint32_t a, std::uint32_t b) { return before(_commands[a], _commands[b]); });
    // Sorting scatters a run's vertices over the collected buffers, so they are copied together in
    // draw order.
    _sortedVertices.clear();
    _sortedIndices.clear();
    std::size_t i = 0;
    while (i < _order.size()) {
        const Command& head = _commands[_order[i]];
        const std::size_t runVertices = _sortedVertices.size();
        const std::size_t runIndices = _sortedIndices.size();
        std::size_t j = i;
        for (; j < _order.size() && sameState(head, _commands[_order[j]]); ++j) {
            const Command& c = _commands[_order[j]];
            // Moves indices from the command's old start to its place within the run. With 12
            // vertices already in the run and a command that began at 40, the shift is -28 and
            // index 41 becomes 13.
            const int shift = static_cast<int>(_sortedVertices.size() - runVertices) - static_cast<int>(c.firstVertex);
            _sortedVertices.insert(_sortedVertices.end(), _vertices.begin() + c.firstVertex,
                                   _vertices.begin() + c.firstVertex + c.vertexCount);
            for (std::uint32_t k = 0; k < c.indexCount; ++k) _sortedIndices.push_back(_indices[c.firstIndex + k] + shift);
        }
        // Pointers are taken after the run is complete, since the inserts above may move the
        // buffers.
        Submit(head.texture, head.blend, _sortedVertices.data() + runVertices, static_cast<int>(_sortedVertices.size() - runVertices),
               _sortedIndices.data() + runIndices, static_cast<int>(_sortedIndices.size() - runIndices));
        i = j;
    }
}

}  // namespace quibo
