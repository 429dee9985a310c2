/*
 * Switches one item between burning and unburnt on contact with fire or water, and swings its
 * flame against the direction of travel. Trigger contacts go through SetLit, which changes
 * itemType, the saved slot, the flame object and the creature's info flag together. Update turns
 * the flame by comparing its position with _lastFlamePos, which must be refreshed wherever the
 * torch may jump.
 */
#include "game/items/Torch.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Layers.h"
#include "engine/core/Mathf.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/ParticleSystem.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveSlots.h"
#include "game/presentation/SoundPlayer.h"
#include "game/vocabulary/GameNames.h"
#include "game/world/ObjectPool.h"
#include "game/world/VineGroup.h"

namespace quibo {

namespace {

// An unknown layer name gives a negative index, which is refused here so that it matches no
// object.
bool OnLayer(const Object& object, const char* name) {
    const int layer = Layers::NameToLayer(name);
    return layer >= 0 && object.Layer() == layer;
}

}  // namespace

void Torch::Attach(Leg& leg) {
    PlaceOnFoot(leg, -90);
    // Moving onto the foot is a jump; restarting from the new place keeps Update from reading it
    // as travel.
    _lastFlamePos = FlamePosition();
}

void Torch::Awake() { _lastFlamePos = FlamePosition(); }

Vec2 Torch::FlamePosition() const {
    const Object* f = flame.Get();
    return (f ? f->GetTransform() : GetTransform()).Position().XY();
}

void Torch::OnTriggerEnter2D(Collider2D& other) {
    Object& object = other.GetObject();
    if (OnLayer(object, names::kVineLayer)) {
        if (!IsLit()) return;
        if (VineGroup* group = object.GetComponentInParent<VineGroup>(true)) group->BurnVine(GetTransform().Position().XY());
    } else if (OnLayer(object, names::kWaterLayer)) {
        if (!IsLit()) return;
        SetLit(false);
        if (ParticleSystem* smoke = fireOffEffect.Get()) smoke->Play();
    } else if (OnLayer(object, names::kFireLayer)) {
        // A burning torch leaves here, so touching more fire replays neither effect nor sound.
        if (IsLit()) return;
        SetLit(true);
        if (litEffect)
            if (ObjectPool* pool = ObjectPool::GetObjectPool()) {
                const Vec2 at = FlamePosition();
                pool->Take(litEffect, Vec3{at.x, at.y, 0}, 0);
            }
        if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::litFireID, 0.3f);
    }
}

void Torch::SetLit(bool lit) {
    // Set before the rest because IsLit reads it and the value saved below is copied from it.
    itemType = lit ? ItemType::Torch : ItemType::Stick;
    if (Leg* leg = BindingLeg()) {
        const BodyType slot = leg->bodyType;
        const ItemType type = itemType;
        // The lambda captures copies of the slot and type, so it does not depend on the torch or
        // leg when it runs.
        saveslots::Submit([slot, type](SaveData& d) { saveslots::Set(d.itemTypes, static_cast<int>(slot), type); });
    }
    if (Object* f = flame.Get()) f->SetActive(lit);
    if (Leg* leg = BindingLeg())
        if (quibo::Quibo* owner = leg->Quibo()) owner->SetInfoDirty(true);
}

void Torch::Update() {
    Object* f = flame.Get();
    if (!f) return;
    if (!f->ActiveInHierarchy()) {
        // Kept up to date so a flame lit on a moving torch does not swing at once.
        _lastFlamePos = f->GetTransform().Position().XY();
        return;
    }
    const float dt = Time().deltaTime;
    Transform& t = f->GetTransform();
    const Vec2 v = t.Position().XY() - _lastFlamePos;
    const float d = std::sqrt(v.x * v.x + v.y * v.y);
    Vec2 goal{0, 1};
    float speed = rotateLerp;
    if (d > kRestingTravel) {
        goal = v * (-1.0f / d);
        // Multiplied by dt below, this makes the turning share d * rotateLerp. Moving right by 0.1
        // in 0.02 s gives goal (-1, 0), angle 90 and share 0.1 * 7 = 0.7. A zero dt would divide
        // by zero, so it gives speed 0.
        speed = dt > 0 ? d / dt : 0;
    }
    // The rotation whose up axis is the goal direction.
    const float goalAngle = std::atan2(-goal.x, goal.y) * Mathf::Rad2Deg;
    t.SetRotation(Mathf::LerpAngle(t.Rotation(), goalAngle, speed * rotateLerp * dt));
    _lastFlamePos = t.Position().XY();
}

void Torch::Reflect(TypeBuilder<Torch>& t) {
    t.Inherit<ItemBase>();
    t.Field("flame", &Torch::flame)
        .Field("rotateLerp", &Torch::rotateLerp)
        .Field("litEffect", &Torch::litEffect)
        .Field("fireOffEffect", &Torch::fireOffEffect)
        .Property("IsLit", &Torch::IsLit);
}

}  // namespace quibo
