#pragma once
// A wing pair: the grab point for flight. While the drag control pulls it and it has flight
// energy, it pulls the whole creature toward the finger and uses the energy up; the energy is
// refilled whenever the creature stands on something or has a glued foot and is not flying.
// Shows its energy as a picture and plays the flapping loop while flying.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "game/creature/AntennaLink.h"
#include "game/creature/SpriteGroupObject.h"

namespace quibo {

class Quibo;
class Rigidbody2D;
class WingAnimation;

class Antenna : public Component, public AntennaLink {
public:
    /// The wing sprites of this pair.
    std::vector<Ref<WingAnimation>> wingAnimations;
    /// The owner; when left empty, the nearest Quibo above this object.
    Ref<quibo::Quibo> quibo;
    /// Full flight energy, in seconds of pulling.
    float maxEnergy = 5;
    /// The energy picture and its frames (index = energy rounded).
    Ref<SpriteRenderer> energyRenderer;
    Asset<SpriteGroupObject> energySpriteGroup;

    /// Pulling with energy since the last end of a drag.
    bool IsFlying() const override { return _isFlying; }
    /// Remaining flight energy in seconds; 0 until first refilled.
    float Energy() const { return _energy; }

    /// Bound by the drag control: the wings flap, even without energy.
    void OnBeginDrag();
    /// With energy left: pulls the creature's main body by direction × creature mass at this
    /// antenna for this physics step, and uses up one step of energy.
    void OnDrag(Vec2 direction);
    /// Released: the wings rest and flying ends.
    void OnEndDrag();

    // AntennaLink
    SpriteRenderer* OwnRenderer() override;
    Collider2D* ControlCollider() override;
    void SetEnergyDisplayVisible(bool visible) override;

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Antenna>& t);

private:
    quibo::Quibo* Owner();
    void SetWingsFlying(bool flying);

    bool _isFlying = false;
    bool _lastIsFlying = false;
    bool _alwaysFlapping = false;
    Ref<Rigidbody2D> _quiboRigidBody;
    float _energy = 0;
};

}  // namespace quibo
