/*
 * Forwards event calls to the object's AnimationPlayer, to the bound triggerEvent list or to the
 * scene's SoundPlayer. Both players are looked up at the moment of the call, so no reference to
 * them is kept here. A missing animation player is logged as a warning, while a missing sound
 * player is passed over silently.
 */
#include "game/world/AnimationEventHelper.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

void AnimationEventHelper::Play() {
    if (AnimationPlayer* player = GetComponent<AnimationPlayer>()) player->Play();
    else Log::Warning("AnimationEventHelper without an animation player: " + GetObject().Path());
}

void AnimationEventHelper::PlayClip(std::string clipName) {
    if (AnimationPlayer* player = GetComponent<AnimationPlayer>()) player->Play(clipName);
    else Log::Warning("AnimationEventHelper without an animation player: " + GetObject().Path());
}

void AnimationEventHelper::TriggerEvent() { triggerEvent.Invoke(); }

void AnimationEventHelper::PlayRockDropSound() {
    // Volume 1 leaves the one-shot at its layer's own volume.
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::rockDropID, 1);
}

void AnimationEventHelper::PlayWaterSound() {
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::intoWaterID, 1);
}

void AnimationEventHelper::Reflect(TypeBuilder<AnimationEventHelper>& t) {
    // The quoted names are separate from the C++ ones, so renaming a method need not change the
    // name it is registered under.
    t.Field("triggerEvent", &AnimationEventHelper::triggerEvent)
        .Operation("Play", &AnimationEventHelper::Play)
        .Operation("PlayClip", &AnimationEventHelper::PlayClip)
        .Operation("TriggerEvent", &AnimationEventHelper::TriggerEvent)
        .Operation("PlayRockDropSound", &AnimationEventHelper::PlayRockDropSound)
        .Operation("PlayWaterSound", &AnimationEventHelper::PlayWaterSound);
}

}  // namespace quibo
