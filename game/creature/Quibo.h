#pragma once
// The player creature, on its root object (which also carries the main rigid body). Builds
// itself from the live save record at start-up, grows legs and wing pairs in play, keeps the
// slot table every other system reads, measures ground contacts, mass and contact speeds each
// frame, and reacts to what its colliders meet (pickers, water, boards, spikes).
#include <array>
#include <span>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "game/vocabulary/BodyType.h"
#include "game/vocabulary/ItemType.h"

namespace quibo {

class Antenna;
class AntennaLink;
class BodyBase;
class ItemPicker;
class Leg;
class Object;
class PlayerInput;
class Rigidbody2D;

class Quibo : public Component {
public:
    /// The wing state, saved in the record as this int: no antenna wings yet, the first
    /// antenna's pair, the second's.
    enum WingStage : int32_t { NoWings = 0, FirstWings = 1, SecondWings = 2 };
    /// Shells carried at most (the stack icon has a picture per count).
    static constexpr int kMaxShells = 3;

    using BodyTable = std::array<Ref<BodyBase>, kBodyTypeCount>;

    /// The title-screen creature: stays where the scene put it, never shows energy displays.
    bool isTitleQuibo = false;
    /// The six leg attachment points, by leg index.
    std::vector<Ref<Object>> legPoints;
    Asset<Prefab> leftLegPrefab;   // even leg indices
    Asset<Prefab> rightLegPrefab;  // odd leg indices
    /// Spike hit: impulse = contact normal × spikeForce × Mass.
    float spikeForce = 15;
    /// Seconds a glued foot may not stick again after a spike hit.
    float unstickTime = 1;
    /// The first and the second wing pair: antenna objects (their Antenna component is found
    /// through AntennaLink).
    Ref<Object> wings1;
    Ref<Object> wings2;
    /// Seconds a scratch loop keeps playing after the last scratching frame.
    float scratchLoopTime = 0.2f;
    /// Volume units per second by which the scratch loop fades afterwards.
    float scratchFadeSpeed = 2;
    /// Contact speed (units/s) to volume.
    AnimationCurve impactCurve;
    AnimationCurve scratchCurve;
    /// Optional effects cloned at a picker: a body segment added, an antenna picker refused.
    Asset<Prefab> addGridEffect;
    Asset<Prefab> errorEffect;

    // ---- read by other systems ----
    /// Ground contacts (normal y > 0.2) of the last frame plus glued feet.
    int ContactCount() const { return _contactCount + _glueCount; }
    /// All nine slots by BodyType; an empty Ref is a missing slot.
    const BodyTable& Bodies() const { return _bodies; }
    BodyBase* GetBody(BodyType bodyType) const;
    Leg* GetLeg(int legIndex) const;
    /// Legs added since the scene started (removing a leg does not lower it).
    int LegCount() const { return _legCount; }
    bool IsFlying() const;
    int WingState() const { return _wingState; }
    int ShellCount() const { return _shellCount; }
    /// Total mass of the non-kinematic rigid bodies in the creature's hierarchy; 1 until the
    /// first measurement.
    float Mass() const { return _mass; }
    ItemPicker* CurrentItemPicker() const;
    Object* CurrentHintBoard() const { return _currentHintBoard.Get(); }
    Object* CurrentMapBoard() const { return _currentMapBoard.Get(); }
    /// Read-and-clear: true once after the slot contents changed.
    bool InfoDirty();
    /// Writing true raises the flag; writing false never clears a pending refresh.
    void SetInfoDirty(bool dirty);
    /// The creature's main rigid body.
    Rigidbody2D* MainBody() const;

    // ---- operations ----
    void AttachItemToBody(BodyType bodyType, ItemType itemType);
    void DetachItemFromBody(BodyType bodyType);
    /// +1 when a glue sticks, -1 when it lets go.
    void SetGlue(int glue) { _glueCount += glue; }
    void SetPause(bool pause);
    bool HasItem(ItemType itemType) const;
    void RemoveBody(BodyType bodyType);
    /// The bag's result: one entry per BodyType. Only slots whose content differs are touched.
    void ApplyPickups(std::span<const ItemType> itemTypes, ItemPicker* picker, bool picked);
    /// Puts one hidden picker of `itemType` back at the creature; false when there is none.
    bool DropItem(ItemType itemType);
    void AddShell();

    void Start() override;
    void LateUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;
    void OnCollisionEnter2D(const Collision2D& collision) override;

    static void Reflect(TypeBuilder<Quibo>& t);

private:
    void SetWingState(WingStage state);
    Routine AddSingleLeg();
    Routine AddWings(Ref<Object> antenna);
    Leg* CloneLeg(int legIndex, bool immediately);
    void AddBodyPart(BodyType bodyType);
    void TakeBodyPicker(ItemPicker& picker);
    void TakeAntennaPicker(ItemPicker& picker);
    void SpikeHit(const Collision2D& collision);
    void ContactSound(float impactSpeed, float scratchSpeed);
    static AntennaLink* LinkOf(Object* antenna);

    int _contactCount = 0;
    int _glueCount = 0;
    WingStage _wingState = NoWings;
    int _shellCount = 0;
    float _scratchTime = 0;
    float _scratchVolume = 0;
    Ref<PlayerInput> _playerInput;
    std::array<Ref<Leg>, kLegCount> _legs;
    int _legCount = 0;
    BodyTable _bodies;
    bool _infoDirty = false;
    float _mass = 1;
    std::vector<Ref<ItemPicker>> _allItemPickers;
    Ref<ItemPicker> _currentItemPicker;
    Ref<Object> _currentHintBoard;
    Ref<Object> _currentMapBoard;
    std::vector<Rigidbody2D*> _bodyBuffer;
    /// Every rigid body of the hierarchy, inactive ones too (the measurement skips those each
    /// frame), walked again only when the scene's hierarchy changed: a limb lost or grown, an
    /// item fitted.
    const std::vector<Rigidbody2D*>& HierarchyBodies();
    std::vector<Rigidbody2D*> _hierarchyBodies;
    uint64_t _hierarchyBodiesVersion = 0;
    bool _hierarchyBodiesValid = false;
};

}  // namespace quibo
