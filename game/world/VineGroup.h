#pragma once
// A tangle of vines that blocks the way until a lit torch touches it. The fire then runs
// along the hand-placed burn path in both directions from the touching point, placing flames
// where the vine really is; when both fronts reach the path's ends the vine drawing and its
// colliders vanish, the flames play their break frames and the group is removed. While it
// burns the player has no control, the creature is frozen and the camera may look at a
// chosen point. Groups may form a set whose `onBurnEnd` fires when its last group has burnt.
// A burnt group is remembered by id in the save record and gone at the next scene start.
//
// The drawing (shape renderers) and the colliders (layer "Vine") sit on the group's object
// and its children.
#include <array>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/EventList.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "engine/render/Material.h"
#include "game/creature/SpriteGroupObject.h"

namespace quibo {

class Collider2D;
class Object;
class SpriteRenderer;

/// A vine's burn path in world coordinates. Scene data must give at least two points: with
/// fewer there is no way for the fire to run.
struct BurnPath {
    std::vector<Vec2> points;
};

template <>
struct FieldCodec<BurnPath> {
    static nlohmann::json Write(const BurnPath& p, SaveContext& ctx) { return FieldCodec<std::vector<Vec2>>::Write(p.points, ctx); }
    static void Read(BurnPath& p, const nlohmann::json& j, LoadContext& ctx) {
        FieldCodec<std::vector<Vec2>>::Read(p.points, j, ctx);
        if (p.points.size() < 2) ctx.Fail("a burn path needs at least two points, got " + std::to_string(p.points.size()));
    }
};

class VineGroup : public Component {
public:
    /// Index of this group in the saved vineGroupStates.
    int id = 0;
    BurnPath burnPath;
    /// Side of the square around the fire front in which each flame lands.
    float burnRadius = 0.6f;
    /// Speed of each fire front, world units per second.
    float burnSpeed = 6;
    /// Travel of a front between two flame placements.
    float burnSpawnDistance = 0.1f;
    /// Seconds per frame of the break animation.
    float vineBreakFrameTime = 0.07f;
    /// Where the camera looks while the group burns; optional.
    Ref<Object> burnLookTarget;
    /// Fired when the last group of the set has burnt.
    EventList onBurnEnd;
    /// Wait after the break when the set is not yet complete.
    float burnEndDelay = 0.3f;
    /// The other groups of the set (never this one); may be empty.
    std::vector<Ref<VineGroup>> groups;
    /// Wait after onBurnEnd when this group completes the set.
    float burnEndFinalDelay = 2;
    Asset<Prefab> burnFlamePrefab;
    Asset<SpriteGroupObject> burnFlameSpriteGroup;
    Asset<SpriteGroupObject> vineBreakSpriteGroup;
    Asset<Material> vineBreakMaterial;

    /// Starts the burn from the path place nearest `position` (the torch); ignored once lit.
    void BurnVine(Vec2 position);
    bool IsBurning() const { return _isBurning; }
    /// Fire fronts still running.
    int BurningCount() const { return _burningCount; }
    int FlameCount() const { return static_cast<int>(_fireRenders.size()); }

    /// A uniform point in the square of side `sideLength` around `center` (x drawn first).
    static Vec2 GetRandomPointInSquare(Vec2 center, float sideLength);

    void Start() override;

    static void Reflect(TypeBuilder<VineGroup>& t);

private:
    Routine Burn(float startDistance, float endDistance, bool shouldPlaySound);
    Routine VineBreak();
    void PlaceFlame(Vec2 at);
    void PrepareFlames(float totalLength);
    bool SetComplete() const;

    bool _isBurning = false;
    /// Reached the end of its break: a later group of the set may count it as burnt.
    bool _hasBurntOut = false;
    int _burningCount = 0;
    std::vector<SpriteRenderer*> _fireRenders;
    /// Flames made at ignition, inactive under the group until the fire reaches them.
    std::vector<Ref<Object>> _spareFlames;
    /// Members of the set that were gone at load (saved as burnt): they keep the set open.
    std::vector<bool> _removedAtLoad;
    std::array<Collider2D*, 1> _hit{};
};

}  // namespace quibo
