#pragma once
// Collects a frame's quads and triangle meshes and draws them with as few
// SDL_RenderGeometry calls as it can: everything is transformed to pixels on submission,
// sorted by (sorting layer, order in layer) keeping submission order among equals, and
// consecutive items that share a texture and blend mode go out in one call.
//
// Usage per frame: Begin(camera) → Draw... → End(). Several Begin/End pairs may follow each
// other in one frame (world, then HUD with Camera2D::ScreenSpace). Buffers are kept between
// frames, so a steady frame does not allocate.
#include <cstdint>
#include <span>
#include <vector>

#include <SDL_render.h>

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/core/Affine2D.h"
#include "engine/render/Camera2D.h"

namespace quibo {

class AnimationCurve;
class Material;
class RenderDevice;
class Texture;
struct Sprite;

/// Draw order: lower layers first; within a layer, lower orders first; ties keep the order
/// of submission.
struct SortKey {
    int layer = 0;
    int order = 0;
};

/// Placement of a sprite: the sprite's pivot goes to `position`.
struct SpriteDraw {
    Vec2 position;
    float rotation = 0;       ///< degrees, counter-clockwise
    Vec2 scale{1, 1};
    bool flipX = false;       ///< mirror the picture about the pivot's vertical line
    bool flipY = false;
    Color color = Color::White();
};

struct MeshVertex {
    Vec2 position;  ///< world units
    Vec2 uv;        ///< normalised texture coordinates, (0, 0) at the texture's top-left
    Color color = Color::White();
};

struct LineStyle {
    float startWidth = 0.1f;  ///< world units, at the first point
    float endWidth = 0.1f;    ///< at the last point; widths between are interpolated by length
    /// When set, width = widthCurve(t) × widthMultiplier with t the normalised length along
    /// the line, and start/end widths are ignored.
    const AnimationCurve* widthCurve = nullptr;
    float widthMultiplier = 1.0f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    bool loop = false;        ///< join the last point back to the first
};

class SpriteBatch {
public:
    struct Stats {
        int items = 0;      ///< quads and meshes submitted (after culling)
        int drawCalls = 0;  ///< SDL_RenderGeometry calls made by the last End
        int vertices = 0;
        int indices = 0;
    };

    explicit SpriteBatch(RenderDevice& device);

    /// Starts collecting for `camera`. Items drawn before a missing End are dropped.
    void Begin(const Camera2D& camera);

    void DrawSprite(const Sprite& sprite, const SpriteDraw& draw, SortKey key, const Material* material = nullptr);
    /// A sprite placed by a full object transform (parents included); the pivot is the
    /// transform's origin.
    void DrawSprite(const Sprite& sprite, const Affine2D& localToWorld, Color color, bool flipX, bool flipY, SortKey key,
                    const Material* material = nullptr);
    /// The whole texture on a world rectangle centred at `center` (mini-map masks, videos).
    void DrawTexture(const Texture& texture, Vec2 center, Vec2 size, float rotation, Color color, SortKey key,
                     const Material* material = nullptr);
    /// Triangles in world units; `texture` may be null for flat colour. Indices refer to
    /// `vertices`; out-of-range indices drop the whole mesh.
    void DrawMesh(const Texture* texture, std::span<const MeshVertex> vertices, std::span<const int> indices, SortKey key,
                  const Material* material = nullptr);
    /// A polyline of the given widths and colours (mitred joints). A material with "_Clip"
    /// cuts the mesh along its length: the first clip × length units are not drawn.
    void DrawLine(std::span<const Vec2> points, const LineStyle& style, SortKey key, const Material* material = nullptr);
    /// A filled simple polygon (either winding), flat colour; an edge is a DrawLine with loop.
    void DrawPolygon(std::span<const Vec2> outline, Color fill, SortKey key, const Material* material = nullptr);
    /// The fade overlay over the whole view: material.color with an alpha set by "_AlphaClip"
    /// (see Material). Draws nothing while the scene is fully clear.
    void DrawOverlay(const Material& fade, SortKey key);

    /// Sorts and draws everything collected since Begin.
    void End();

    const Stats& LastStats() const { return _stats; }
    const Camera2D& CurrentCamera() const { return _camera; }

private:
    struct Command {
        int layer;
        int order;
        std::uint32_t sequence;
        SDL_Texture* texture;
        SDL_BlendMode blend;
        std::uint32_t firstVertex;
        std::uint32_t vertexCount;
        std::uint32_t firstIndex;
        std::uint32_t indexCount;
    };

    bool Resolve(const Texture* texture, const Material* material, SDL_Texture*& handle, SDL_BlendMode& blend) const;
    SDL_Color VertexColor(Color color, const Material* material) const;
    void PushQuad(SDL_Texture* handle, SDL_BlendMode blend, const Vec2 corners[4], const Vec2 uvs[4], SDL_Color color, SortKey key);
    /// Transforms the vertices appended since `firstVertex` and records the command, or drops
    /// them when they are all off screen.
    void FinishMesh(SDL_Texture* handle, SDL_BlendMode blend, std::uint32_t firstVertex, std::uint32_t firstIndex, SortKey key);
    /// The software renderer's own quad path maps rotated texture coordinates wrongly, so
    /// there textured quads go through SDL_RenderCopyEx one by one.
    void SubmitSoftware(const Command& command, const SDL_Vertex* vertices, const int* indices);
    void Submit(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                int indexCount);

    RenderDevice& _device;
    Camera2D _camera;
    Affine2D _toPixels;
    float _viewWidth = 0;
    float _viewHeight = 0;
    bool _begun = false;

    std::vector<SDL_Vertex> _vertices;
    std::vector<int> _indices;
    std::vector<Command> _commands;
    std::vector<std::uint32_t> _order;
    std::vector<SDL_Vertex> _sortedVertices;
    std::vector<int> _sortedIndices;
    // Scratch space for building lines and polygons.
    std::vector<Vec2> _linePoints;
    std::vector<float> _lineDistances;
    std::vector<int> _polygonRing;
    Stats _stats;
};

}  // namespace quibo
