#pragma once
// Records the level's one-time happenings in the save state and restores them on a reload.
// The scene plays the drops (a single rock, a group of rocks, the tail) with animations and
// bound events; the events that end each drop call the Set…Dropped operations, and a later
// start puts the objects straight into their dropped places instead of replaying them.
//
// It also stages the first entrance of a new game: the legs show their plain look, the camera
// looks at `firstTarget`, and the player has no control until the creature has landed.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"

namespace quibo {

class Quibo;

class SpecialEventRecorder : public Component {
public:
    /// Wait after the creature first touches something before control is handed over, seconds.
    static constexpr float kLandedDelay = 0.1f;

    /// Where the camera looks during the first entrance.
    Ref<Object> firstTarget;
    Ref<Object> rock1;
    /// Dropped local position and rotation (degrees) of the single rock.
    Vec2 rock1Pos;
    float rock1Angle = 0;
    /// The group's rocks (each with a rigid body) and their dropped local places, in one order.
    std::vector<Ref<Object>> rockGroupRocks;
    std::vector<Vec2> rockGroupPos;
    std::vector<float> rockGroupAngle;
    /// Optional.
    Ref<Object> tail;
    Vec2 tailPos;
    float tailAngle = 0;

    void SetRock1Dropped();
    void SetRockGroupDropped();
    void SetTailDropped();

    /// The first entrance is under way: control is held until the creature lands.
    bool IsStaging() const { return _staging; }

    void Start() override;

    static void Reflect(TypeBuilder<SpecialEventRecorder>& t);

private:
    Routine DelayStartQuibo(Ref<Quibo> quibo);
    static void PlaceLocal(Object& o, Vec2 position, float angle);

    bool _staging = false;
};

}  // namespace quibo
