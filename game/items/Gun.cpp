/*
 * Turns a drag into timed shots. OnBeginDrag starts the Firing routine, which steps through the
 * sprites and calls Fire at the chosen frame; OnEndDrag and Detach stop it and clear `_firing`, so
 * the flag and the routine agree. Fire takes a bullet from the pool in the gun's pose, then
 * launches it with the foot's velocity.
 */
#include "game/items/Gun.h"

#include "engine/core/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/Leg.h"
#include "game/items/Bullet.h"
#include "game/presentation/SoundPlayer.h"
#include "game/world/ObjectPool.h"

namespace quibo {

void Gun::Attach(Leg& leg) {
    PlaceOnFoot(leg, -90);
    ShowFrame(0);
    if (bulletPrefab)
        if (ObjectPool* pool = ObjectPool::GetObjectPool()) pool->Prewarm(bulletPrefab, kPrewarmedBullets);
}

void Gun::Detach() {
    ItemBase::Detach();
    StopAllRoutines();
    _firing = false;
}

void Gun::OnBeginDrag() {
    // Ends a cycle still running, so that two never fire side by side.
    StopAllRoutines();
    _firing = true;
    StartRoutine(Firing());
}

void Gun::OnEndDrag() {
    StopAllRoutines();
    _firing = false;
    ShowFrame(0);
}

void Gun::ShowFrame(int frame) {
    if (!shootingSpriteGroup) return;
    if (SpriteRenderer* renderer = GetComponent<SpriteRenderer>()) renderer->sprite = shootingSpriteGroup->GetSprite(frame);
}

Routine Gun::Firing() {
    const int frames = shootingSpriteGroup ? shootingSpriteGroup->GetSpriteCount() : 0;
    // What is left of the cycle after the frames: with shootCD 1, frameTime 0.05 and 10 frames, 1
    // - 0.5 = 0.5 s.
    const double rest = static_cast<double>(shootCD) - static_cast<double>(frameTime) * frames;
    // Every wait is kept to one schedule from the drag's start, so frames that do not divide
    // frameTime evenly never stretch the cycle beyond shootCD.
    double next = Time().time;
    // Holds `next` by reference, so each wait sees the latest value. The small tolerance absorbs
    // rounding in the summed times.
    auto reached = [this, &next] { return Time().time >= next - 1e-6; };
    while (true) {
        for (int i = 0; i < frames; ++i) {
            ShowFrame(i);
            // With shootFrame 6 and 0.05 s per frame the bullet leaves 0.25 s into the cycle. A
            // number outside 1 to `frames` never fires.
            if (i + 1 == shootFrame) Fire();
            next += frameTime;
            co_await Until(reached);
        }
        if (rest > 0) {
            next += rest;
            co_await Until(reached);
        } else {
            // With no rest, and possibly no frames, this is the one wait sure to be reached;
            // without it the loop could spin forever. The schedule then restarts from the present
            // time.
            co_await NextFrame();
            next = Time().time;
        }
    }
}

void Gun::Fire() {
    if (!bulletPrefab) {
        // Both warnings share one flag, so a gun logs at most one of them instead of one per
        // cycle.
        if (!_warnedNoBullet) Log::Warning("Gun without a bullet template: " + GetObject().Path());
        _warnedNoBullet = true;
        return;
    }
    ObjectPool* pool = ObjectPool::GetObjectPool();
    if (!pool) return;
    // The bullet's up axis is the gun's: same rotation about the view axis.
    Object& clone = pool->Take(bulletPrefab, GetTransform().Position(), GetTransform().Rotation());
    Bullet* bullet = clone.GetComponent<Bullet>();
    if (!bullet) {
        if (!_warnedNoBullet) Log::Warning("Gun's bullet template carries no Bullet: " + GetObject().Path());
        _warnedNoBullet = true;
        // Gives the unusable clone back, so failed shots do not pile up outside the pool.
        pool->Release(clone);
        return;
    }
    ++_shotsFired;
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::shootingID, 0.5f);
    Leg* leg = BindingLeg();
    // A gun without a leg adds no foot motion; the bullet flies on its own force alone.
    bullet->Shoot(leg ? leg->LegPointVelocity() : Vec2{});
}

void Gun::Reflect(TypeBuilder<Gun>& t) {
    t.Inherit<ItemBase>();
    t.Field("shootCD", &Gun::shootCD)
        .Field("shootFrame", &Gun::shootFrame)
        .Field("bulletPrefab", &Gun::bulletPrefab)
        .Field("frameTime", &Gun::frameTime)
        .Field("shootingSpriteGroup", &Gun::shootingSpriteGroup)
        .Property("IsFiring", &Gun::IsFiring)
        .Property("ShotsFired", &Gun::ShotsFired);
}

}  // namespace quibo
