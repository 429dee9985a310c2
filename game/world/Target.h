#pragma once
// A shootable target with a wire. Each bullet hit takes one health and shows a more damaged
// picture; the last hit shatters it, then its wire runs back from the first point to the
// last, and only once the wire is gone does the target fire `onDeath` and disappear. A target
// remembers by id in the save record that it is broken; a broken one is gone at scene start.
//
// The object carries a sprite renderer, a collider (what bullets hit) and, on itself or a
// child, an edge collider along the wire.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/EventList.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "game/creature/SpriteGroupObject.h"

namespace quibo {

class LineRenderer;
class SpriteRenderer;

class Target : public Component {
public:
    static constexpr float kShatterFrameTime = 0.05f;
    /// The wire's leading edge widens over this many world units.
    static constexpr float kWireRamp = 0.05f;
    static constexpr int kMaxWirePoints = 400;

    /// Index into the saved targetStates; unique per target.
    int id = 0;
    /// Frames 0, 1, 2: three, two and one hits left; frames 3 onward: the shattering.
    Asset<SpriteGroupObject> breakSpriteGroup;
    /// Hits needed (1 to 3 with the frame layout above).
    int maxHealth = 3;
    /// Invoked once the wire has run back, just before the target goes.
    EventList onDeath;
    /// The target's wire.
    Ref<LineRenderer> line;
    /// Speed of the wire running back, world units per second.
    float lineSpeed = 1;
    /// Shards flung out at the shatter; optional.
    Asset<Prefab> shatterEffect;

    int Health() const { return _health; }
    int SpriteID() const { return _spriteID; }
    bool IsDying() const { return _dying; }

    /// One hit.
    void BreakTarget();

    void Awake() override;
    void Start() override;

    static void Reflect(TypeBuilder<Target>& t);

private:
    void ShowFrame(int frame);
    static void Densify(LineRenderer& wire, const std::vector<Vec2>& points, float length);
    Routine Shatter();
    Routine RunWireBack();

    SpriteRenderer* _renderer = nullptr;
    int _health = 0;
    int _spriteID = 0;
    bool _dying = false;
};

}  // namespace quibo
