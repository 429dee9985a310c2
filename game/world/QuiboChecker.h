#pragma once
// A gate with an eye that inspects the creature. Walking in from the left, the creature is
// scanned: the eye opens, the beam shows, the eye closes and the gate decides. A pass sinks
// the barrier into the ground; a fail keeps it up and opens the bound doors instead (and,
// before the creature's first break, takes control away until a trigger volume gives it
// back). Coming back from the right passes without a scan. Once the creature is far enough
// away the gate re-arms: the barrier rises again, opened doors close.
//
// The object carries the trigger area; `checker` is the barrier (a child with its collider)
// moving along its local y between 0 (up) and `checkerHeight` (sunk).
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class ForestDoor;
class Quibo;
class SpriteGroupObject;
class SpriteRenderer;

class QuiboChecker : public Component {
public:
    static constexpr float kEyeFrameTime = 0.08f;
    static constexpr float kAfterScanPause = 0.2f;

    /// 0 head, chest and tail; 1 all six legs; 2 wing state 2; 3 two wings fitted.
    int checkType = 0;
    /// Opened when the check fails; may be empty.
    std::vector<Ref<ForestDoor>> bindingDoors;
    /// The barrier: carries a collider, moves along its local y.
    Ref<Object> checker;
    /// Creature-to-gate distance beyond which the gate re-arms, units.
    float recheckDistance = 5;
    /// Eye frames from closed to open.
    Asset<SpriteGroupObject> eyeSpriteGroup;
    Ref<SpriteRenderer> eyeSpriteRenderer;
    /// The scan beam, shown only while scanning.
    Ref<SpriteRenderer> scanningSpriteRenderer;
    /// Seconds the beam shows.
    float scanTime = 3;
    /// Local y of the sunk barrier.
    float checkerHeight = -1.33f;
    /// Seconds to sink or raise the barrier.
    float checkerMoveTime = 1;

    bool IsChecking() const { return _isChecking; }
    bool CheckEnded() const { return _checkEnded; }
    bool LastCheckSucceeded() const { return _lastCheckSucceeded; }
    bool IsScanning() const;
    /// Whether `quibo` meets this gate's criterion (a check from the right passes regardless).
    bool MeetsCriterion(const Quibo& quibo) const;

    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<QuiboChecker>& t);

private:
    Routine CheckAnimation(bool forceSuccessful);
    Routine EndCheckAnimation();
    Routine CloseDoors();
    void ShowEyeFrame(int index);
    int EyeFrameCount() const;
    void SetBeam(bool on);
    void SetBarrierY(float y);
    void SetBarrierSolid(bool solid);

    Ref<Quibo> _cachedQuibo;
    bool _isChecking = false;
    bool _checkEnded = false;
    bool _lastCheckSucceeded = false;
};

}  // namespace quibo
