/*
 * Turns drag calls into flight: each OnDrag with energy left pushes the creature's main body and
 * spends one physics step of energy. Update refills the energy on contact and starts or stops the
 * flapping loop, and LateUpdate shows what is left as a sprite. _isFlying ties these together:
 * OnDrag sets it, OnEndDrag and OnDisable clear it, and no refill happens while it is set.
 */
#include "game/creature/Antenna.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/Quibo.h"
#include "game/creature/WingAnimation.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

namespace {

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever the FPU's rounding mode.
float RoundHalfEven(float v) {
    const float down = std::floor(v);
    const float frac = v - down;
    if (frac < 0.5f) return down;
    if (frac > 0.5f) return down + 1;
    // Exactly one half is left here: an even floor is kept, and an odd one moves up to the next
    // number, which is even.
    return std::fmod(down, 2.0f) == 0 ? down : down + 1;
}

}  // namespace

// The owner is looked up on first use and then kept; while none is found, each call searches
// again.
quibo::Quibo* Antenna::Owner() {
    if (!quibo) quibo = Ref<quibo::Quibo>(GetComponentInParent<quibo::Quibo>(true));
    return quibo.Get();
}

void Antenna::SetWingsFlying(bool flying) {
    for (const Ref<WingAnimation>& wing : wingAnimations)
        if (WingAnimation* w = wing.Get()) w->SetIsFlying(flying);
}

void Antenna::OnBeginDrag() { SetWingsFlying(true); }

// With maxEnergy 5 and a physics step of 0.02 s, a full charge lasts about 250 calls. Running dry
// does not clear _isFlying, so touching the ground does not refill the energy until the drag ends.
void Antenna::OnDrag(Vec2 direction) {
    if (_energy <= 0) return;
    _isFlying = true;
    quibo::Quibo* owner = Owner();
    if (Rigidbody2D* body = _quiboRigidBody.Get(); body && owner)
        body->AddForceAtPosition(direction * owner->Mass(), GetTransform().Position().XY(), ForceMode2D::Force);
    _energy -= Time().fixedDeltaTime;
}

void Antenna::OnEndDrag() {
    if (!_alwaysFlapping) SetWingsFlying(false);
    _isFlying = false;
}

SpriteRenderer* Antenna::OwnRenderer() { return GetComponent<SpriteRenderer>(); }

Collider2D* Antenna::ControlCollider() { return GetComponent<Collider2D>(); }

void Antenna::SetEnergyDisplayVisible(bool visible) {
    if (SpriteRenderer* r = energyRenderer.Get()) r->SetEnabled(visible);
}

void Antenna::Start() {
    quibo::Quibo* owner = Owner();
    // Without an owner the reference stays empty, and OnDrag then applies no force.
    _quiboRigidBody = Ref<Rigidbody2D>(owner ? owner->MainBody() : nullptr);
    if (owner && owner->isTitleQuibo) {
        // The title creature flaps for as long as the menu shows.
        _alwaysFlapping = true;
        SetWingsFlying(true);
    }
}

void Antenna::Update() {
    quibo::Quibo* owner = Owner();
    if (!_isFlying && owner && owner->ContactCount() >= 1) _energy = maxEnergy;
    // Only a change of state touches the sound, so the loop is not restarted every frame.
    if (_isFlying != _lastIsFlying) {
        if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) {
            if (_isFlying) sound->PlaySoundLoop(SoundPlayer::flappingID, 1);
            else sound->StopSoundLoop(SoundPlayer::flappingID);
        }
    }
    _lastIsFlying = _isFlying;
}

void Antenna::LateUpdate() {
    SpriteRenderer* renderer = energyRenderer.Get();
    const SpriteGroupObject* group = energySpriteGroup.Get();
    if (!renderer || !group) return;
    const int count = group->GetSpriteCount();
    // An empty group has to leave here, because the clamping below would still ask for sprite 0.
    if (count == 0) {
        renderer->sprite = {};
        return;
    }
    // With 4 sprites, an energy of 5 is capped at index 3. The last step of a drag can take the
    // energy slightly below zero, hence the lower bound too.
    float index = std::min(RoundHalfEven(_energy), static_cast<float>(count - 1));
    index = std::max(index, 0.0f);
    renderer->sprite = group->GetSprite(static_cast<int>(index));
    // The readout stays level however the stalk leans.
    renderer->GetTransform().SetRotation(0);
}

void Antenna::OnDisable() {
    // A pair switched off mid-flight (a new wing state) must not leave the loop playing.
    if (_lastIsFlying)
        if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->StopSoundLoop(SoundPlayer::flappingID);
    // Clearing both flags keeps Update from seeing a change of state when the antenna is enabled
    // again.
    _lastIsFlying = false;
    _isFlying = false;
}

void Antenna::Reflect(TypeBuilder<Antenna>& t) {
    t.Field("wingAnimations", &Antenna::wingAnimations)
        .Field("quibo", &Antenna::quibo)
        .Field("maxEnergy", &Antenna::maxEnergy)
        .Field("energyRenderer", &Antenna::energyRenderer)
        .Field("energySpriteGroup", &Antenna::energySpriteGroup)
        .Property("IsFlying", &Antenna::IsFlying)
        .Property("Energy", &Antenna::Energy);
}

}  // namespace quibo
