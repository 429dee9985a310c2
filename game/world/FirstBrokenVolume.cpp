/*
 * Start decides from the save whether the break is still to come; if it has already happened, the
 * volume sets up the end state and destroys itself. Otherwise the first trigger entry by a
 * creature runs the sequence, and two routines finish it after their delays. The save flag is read
 * only at start, while _hasBeenBroken guards the seconds the volume stays around afterwards.
 */
#include "game/world/FirstBrokenVolume.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveManager.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/LoopMusicPlayer.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

void FirstBrokenVolume::Start() {
    SaveManager* manager = SaveManager::GetSaveManager();
    // A missing save manager counts as not yet broken, so the bag is hidden and the break stays
    // armed.
    if (!manager || !manager->GetSaveData().firstHasBeenBroken) {
        SetBagShown(false);
        return;
    }
    for (const Ref<Rigidbody2D>& rock : brokenRocks)
        if (Rigidbody2D* body = rock.Get()) GetScene().Destroy(body->GetObject());
    SetBagShown(true);
    GetScene().Destroy(GetObject());
}

void FirstBrokenVolume::OnTriggerEnter2D(Collider2D& other) {
    if (_hasBeenBroken) return;
    // Only the creature breaks: a rock or a picker that starts inside the volume would
    // otherwise use up the scripted break on the first frames and leave the creature whole.
    Quibo* quibo = other.GetObject().GetComponentInParent<Quibo>();
    if (!quibo) return;
    const auto& bodies = quibo->Bodies();
    // The leg must get its picker before the removal loop below, because it is reached through the
    // R1 slot that the loop clears. An empty slot, a body that is not a Leg or an unset picker
    // skips this link, and the break still goes on.
    if (BodyBase* right = bodies[static_cast<std::size_t>(BodyType::R1)].Get()) {
        // The lost leg carries the picker down with it; once it lies still the player can
        // collect it again.
        if (Leg* leg = dynamic_cast<Leg*>(right); leg && footPicker) leg->picker = Ref<Object>(&footPicker->GetObject());
    }
    for (BodyType slot : {BodyType::Chest, BodyType::Tail, BodyType::L2, BodyType::L3, BodyType::R1, BodyType::R2,
                          BodyType::R3})
        quibo->RemoveBody(slot);
    std::vector<Ref<Rigidbody2D>> rocks;
    for (const Ref<Rigidbody2D>& rock : brokenRocks) {
        Rigidbody2D* body = rock.Get();
        if (!body) continue;
        // Simulation is switched on before the impulse, so the push acts on a body that already
        // takes part in physics.
        body->simulated = true;
        body->AddForce(Vec2{20, 0}, ForceMode2D::Impulse);
        GetScene().Destroy(body->GetObject(), kRockLife);
        rocks.push_back(rock);
    }
    // The routine takes the list by value and so owns it across its wait; a reference to this
    // local vector would dangle once the handler returns.
    if (!rocks.empty()) StartRoutine(DropRockColliders(std::move(rocks)));
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::firstBrokenID, 1);
    SetBagShown(true);
    if (Camera* camera = Camera::Main())
        if (CameraFollow* follow = camera->GetComponent<CameraFollow>()) follow->ShakeCamera(0.2f, 0.2f);
    _hasBeenBroken = true;
    if (SaveManager* manager = SaveManager::GetSaveManager())
        manager->SubmitSaveData([](SaveData& d) { d.firstHasBeenBroken = true; });
    StartRoutine(DelayedMusic());
    // Three seconds outlast both routines started here, which wait 1 and 2 seconds, so they finish
    // before the volume goes.
    GetScene().Destroy(GetObject(), kSelfDestroyDelay);
}

Routine FirstBrokenVolume::DelayedMusic() {
    co_await Seconds(kMusicDelay);
    if (LoopMusicPlayer* music = LoopMusicPlayer::GetLoopMusicPlayer()) music->PlayMusic(0);
}

Routine FirstBrokenVolume::DropRockColliders(std::vector<Ref<Rigidbody2D>> rocks) {
    co_await Seconds(kRockColliderLife);
    // Without their colliders the rocks fall through the ground and out of the way.
    for (const Ref<Rigidbody2D>& rock : rocks) {
        // Looked up again after the wait, as a rock may have been destroyed in the meantime.
        Rigidbody2D* body = rock.Get();
        if (!body) continue;
        if (Collider2D* collider = body->GetComponent<Collider2D>()) GetScene().Destroy(*collider);
    }
}

void FirstBrokenVolume::SetBagShown(bool shown) {
    if (ui::Image* image = bagImage.Get()) image->SetEnabled(shown);
}

void FirstBrokenVolume::Reflect(TypeBuilder<FirstBrokenVolume>& t) {
    t.Field("brokenRocks", &FirstBrokenVolume::brokenRocks)
        .Field("bagImage", &FirstBrokenVolume::bagImage)
        .Field("footPicker", &FirstBrokenVolume::footPicker)
        .Property("HasBeenBroken", &FirstBrokenVolume::HasBeenBroken);
}

}  // namespace quibo
