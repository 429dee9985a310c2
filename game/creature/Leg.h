#pragma once
// A leg slot and a small physical limb: an upper and a lower segment on hinge joints to the
// creature's body, with a foot point (legPoint) that the player drags and items attach to.
// Lives on the root of a leg template (prefabs/LeftLeg.json, prefabs/RightLeg.json).
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "game/creature/BodyBase.h"

namespace quibo {

class AnimationPlayer;
class ItemBase;
class Object;
class Quibo;
class Rigidbody2D;
struct Sprite;

class Leg : public BodyBase {
public:
    /// The kick (N·s, world axes) a dropped leg's lower segment gets as it flies off; a leg
    /// that takes its picker along is kicked more gently.
    static constexpr Vec2 kDropKick{15, 5};
    static constexpr Vec2 kDropKickWithPicker{12, 3};
    /// The foot's grab area against its drawn capsule (width and height factors), so that a
    /// finger finds it.
    static constexpr float kGrabWidthFactor = 2.0f;
    static constexpr float kGrabHeightFactor = 1.5f;

    /// Upper segment: collider, sprite renderer, hinge joint to the creature's body.
    Ref<Rigidbody2D> upperLegBody;
    /// Lower segment: collider, sprite renderer, hinge joint to the upper segment.
    Ref<Rigidbody2D> lowerLegBody;
    /// The foot point at the end of the lower segment: a capsule collider tagged "Leg" on a
    /// control-point layer; items attach here.
    Ref<Object> legPoint;
    Asset<Sprite> legUpperSprite;
    Asset<Sprite> legLowerSprite;
    Asset<Sprite> biLegUpperSprite;
    Asset<Sprite> biLegLowerSprite;
    /// Indexed by ItemType value: the template cloned when an item of that kind is fitted.
    std::vector<Asset<Prefab>> itemPrefabs;
    /// Optional pickup object that travels with the leg after it falls off.
    Ref<Object> picker;

    /// The owner, or nullptr before Initialize.
    quibo::Quibo* Quibo() const;
    /// The live item, or nullptr (a destroyed item counts as none).
    ItemBase* CurrentItem() const;
    /// Velocity of legPoint in world units per second, measured per physics step.
    Vec2 LegPointVelocity() const { return _legPointVelocity; }

    /// The live item's kind (which the item may change by itself), None without one.
    ItemType CurrentItemType() const override;
    /// Records and submits, then clones itemPrefabs[itemType] and attaches it to this leg.
    void AttachItem(ItemType itemType) override;
    /// Records None and submits, then detaches (destroys) the live item.
    void DetachItem() override;
    /// The leg falls off: unparented, foot point gone, no longer saved, upper joint off;
    /// DelayDestroy then kicks it away.
    void RemoveBody() override;

    /// Fits the leg to `quibo` at the attachment point `attachPoint`. With `immediately`
    /// false the leg grows: no collisions until the grow clip's length has elapsed.
    void Initialize(quibo::Quibo& quibo, Object& attachPoint, bool isBiLeg, bool immediately);
    /// Bi-leg or plain segment sprites; the drawing order is not touched.
    void ChangeBiLeg(bool isBiLeg);

    /// Drag hooks, called by the drag control in the physics step. `controlPoint` is unused.
    void OnBeginDrag(Vec2 controlPoint);
    /// Tells the item, then pulls the lower segment at the foot by an impulse of
    /// direction × creature mass × physics step length.
    void OnDrag(Vec2 direction);
    void OnEndDrag();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<Leg>& t);

private:
    Routine Grow();
    Routine DelayDestroy();
    void SetCollisions(bool enable);
    void StandOnNewLeg();
    Vec2 LegPointPosition() const;

    Ref<AnimationPlayer> _animation;
    Ref<quibo::Quibo> _quibo;
    Ref<Rigidbody2D> _quiboBody;
    Ref<ItemBase> _currentItem;
    Vec2 _lastLegPointPosition;
    Vec2 _legPointVelocity;
};

}  // namespace quibo
