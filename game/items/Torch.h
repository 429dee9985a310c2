#pragma once
// One component for two items: the lit torch (itemType Torch) and the unlit stick (Stick).
// On a foot, a stick catches fire from anything on the layer "Fire", a lit torch goes out in
// "Water", and a lit torch sets a vine group burning where it touches a "Vine" collider. The
// flame trails behind the torch's motion and rises upright at rest. Lighting and putting out
// record the new item type for the leg's slot, so a reloaded creature carries it as it was.
#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "game/items/ItemBase.h"

namespace quibo {

class ParticleSystem;

class Torch : public ItemBase {
public:
    /// Below this many world units of travel in a frame the torch counts as resting.
    static constexpr float kRestingTravel = 0.03f;

    Torch() { itemType = ItemType::Torch; }

    /// The flame's object (a child); active exactly while lit.
    Ref<Object> flame;
    /// How fast the flame turns toward its goal direction.
    float rotateLerp = 7;
    /// Placed where the flame is when the torch is lit; optional.
    Asset<Prefab> litEffect;
    /// Played when the torch goes out.
    Ref<ParticleSystem> fireOffEffect;

    bool IsLit() const { return itemType == ItemType::Torch; }

    void Attach(Leg& leg) override;
    void Awake() override;
    void Update() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<Torch>& t);

private:
    void SetLit(bool lit);
    Vec2 FlamePosition() const;

    Vec2 _lastFlamePos;
};

}  // namespace quibo
