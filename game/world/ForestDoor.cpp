/*
 * The door's state is split in two: _isOpen holds what was last asked for, and the collider's
 * enabled flag holds whether the doorway is really blocked. Open changes both at once, while Close
 * changes only the request. FixedUpdate then settles the difference by testing the doorway each
 * physics step until it can enable the collider.
 */
#include "game/world/ForestDoor.h"

#include "engine/core/Scene.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

void ForestDoor::Awake() {
    _anim = Ref<AnimationPlayer>(GetComponent<AnimationPlayer>());
    _collider = Ref<BoxCollider2D>(GetComponent<BoxCollider2D>());
    if (!_collider) Log::Warning("ForestDoor without a box collider: " + GetObject().Path());
    const Vec2 offset = _collider ? _collider->offset : Vec2{};
    // Taken once in world space from the collider's offset; a door without a collider uses its own
    // origin.
    _cachedBoxPoint = GetTransform().TransformPoint(offset);
    _cachedBoxAngle = GetTransform().Rotation();
}

bool ForestDoor::IsShut() const {
    const BoxCollider2D* collider = _collider.Get();
    // A door without a collider never counts as shut.
    return collider && collider->Enabled();
}

void ForestDoor::Open() {
    if (_isOpen) return;
    _isOpen = true;
    // The collider goes off in the same call, so the way is free before the clip has played.
    if (BoxCollider2D* collider = _collider.Get()) collider->SetEnabled(false);
    PlayClip("OpenDoor");
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::doorOpenFastID, 1);
}

void ForestDoor::Close() {
    if (_isOpen) _isOpen = false;
}

void ForestDoor::FixedUpdate() {
    BoxCollider2D* collider = _collider.Get();
    // Nothing to do without a collider, while open is wanted, or once the door is shut; the last
    // test keeps the clip and sound to one play per closing.
    if (!collider || _isOpen || collider->Enabled()) return;
    // The collider's own size, unscaled by the door's transform, in the doorway as it was at
    // creation (the open animation may have moved the door's picture since).
    if (Physics2D::OverlapBox(GetScene(), _cachedBoxPoint, collider->size, _cachedBoxAngle, _hits.data(),
                              static_cast<int>(_hits.size()), checkLayer) > 0)
        return;
    // Enabled only after the overlap test found nothing; until then the test repeats every step.
    collider->SetEnabled(true);
    PlayClip("CloseDoor");
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::doorOpenFastID, 1);
}

void ForestDoor::PlayClip(const char* name) {
    if (AnimationPlayer* anim = _anim.Get()) anim->Play(name);
}

void ForestDoor::Reflect(TypeBuilder<ForestDoor>& t) {
    t.Field("checkLayer", &ForestDoor::checkLayer)
        .Property("IsOpen", &ForestDoor::IsOpen)
        .Property("IsShut", &ForestDoor::IsShut)
        .Operation("Open", &ForestDoor::Open)
        .Operation("Close", &ForestDoor::Close);
}

}  // namespace quibo
