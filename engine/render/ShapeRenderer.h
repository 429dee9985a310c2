#pragma once
// A filled shape with an edge, from control points in the object's space: terrain, rocks,
// vines. With `smooth`, the outline is a closed Catmull-Rom spline through the points.
//
// The plain look is a flat fill in `fillColor` with a line of `edgeColor`. The terrain look
// gives any outline textured ground without art drawn for it: `fillSprite` is tiled over the
// fill in the object's space (one tile = the sprite's size in world units, tinted by
// `fillColor`), and each edge gets a strip of the sprite for its facing: `topSprite` where
// the outline faces up (within about 50° of straight up), `bottomSprite` where it faces down,
// `sideSprite` elsewhere. An edge sprite is drawn as if it lay on a top surface, outside up,
// with its pivot's height on the outline; it repeats along the edge and turns with it. Sides
// are drawn first and tops last, so grass covers moss at a corner. With any edge sprite set
// the plain edge line is not drawn.
//
// With `fromCollider` the outline is the object's own collider instead of `points`, so a level
// piece states its shape once and what is drawn is what is solid: a PolygonCollider2D's points,
// a BoxCollider2D's rectangle (grown by its edge radius), or an EdgeCollider2D's line (drawn as
// an open outline), each moved by the collider's offset. With `colliderObject` set, the collider
// is that object's instead (mapped through both transforms): a look laid over a piece another
// object owns, which follows it wherever it moves (once that object is gone the outline is this
// object's own collider again, so a look-only object then draws nothing).
#include <array>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Ref.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/Sprite.h"

namespace quibo {

class ShapeRenderer : public Renderer2D {
public:
    std::vector<Vec2> points;
    bool closed = true;
    bool fromCollider = false;
    Ref<Object> colliderObject;
    bool smooth = false;
    /// Spline segments between two control points.
    int subdivisions = 8;
    Color fillColor{0.36f, 0.55f, 0.29f, 1};
    Color edgeColor{0.22f, 0.36f, 0.18f, 1};
    float edgeWidth = 0.08f;
    Asset<Sprite> fillSprite;
    Asset<Sprite> topSprite;
    Asset<Sprite> sideSprite;
    Asset<Sprite> bottomSprite;

    void Draw(SpriteBatch& batch) override;
    /// The drawn outline in world space (spline applied); recomputed when points change.
    const std::vector<Vec2>& WorldOutline();

    /// Which way an outline edge faces, from its outward normal.
    enum class Facing { Side, Bottom, Top };
    static Facing FacingOf(Vec2 outwardNormal);

    static void Reflect(TypeBuilder<ShapeRenderer>& t);

private:
    struct Mesh {
        const Sprite* sprite = nullptr;
        std::vector<MeshVertex> vertices;  ///< in the object's space
        std::vector<int> indices;
    };
    /// The control points and whether they close, from `points` or the collider.
    const std::vector<Vec2>& SourcePoints(bool& isClosed);
    void RebuildTerrain();
    void BuildFill(Mesh& mesh);
    void BuildEdges(Mesh& mesh, Facing facing);
    void DrawMeshInWorld(SpriteBatch& batch, const Mesh& mesh, SortKey key);

    std::vector<Vec2> _fromCollider;
    bool _closedNow = true;
    std::vector<Vec2> _local;
    std::vector<Vec2> _world;
    std::vector<Vec2> _cachedPoints;
    bool _cachedSmooth = false;
    bool _cachedClosed = true;
    int _cachedSubdivisions = 0;
    bool _outlineChanged = true;
    // Terrain meshes in draw order: fill, sides, bottoms, tops.
    std::array<Mesh, 4> _meshes;
    std::array<const Sprite*, 4> _meshSprites{};
    Color _meshFillColor{};
    std::vector<MeshVertex> _drawVertices;
    std::vector<int> _ring;
    std::vector<int> _triangles;
    std::vector<Vec2> _clipA;
    std::vector<Vec2> _clipB;
};

}  // namespace quibo
