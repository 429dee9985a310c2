/*
 * Breaks a stone for good. BreakStone sets the stone's id in stoneStates, plays the sound, starts
 * the Crumble routine and shakes the camera; Crumble steps through the frames and then destroys
 * the object. At a later start the set id makes Start destroy the object at once.
 */
#include "game/world/Stone.h"

#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/persistence/SaveSlots.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

void Stone::Start() {
    if (const SaveData* data = saveslots::Live(); data && saveslots::At(data->stoneStates, id, false))
        GetScene().Destroy(GetObject());
}

void Stone::BreakStone() {
    // A second blow during the crumbling would otherwise start a second routine and a second
    // shake.
    if (_breaking) return;
    _breaking = true;
    const int slot = id;
    saveslots::Submit([slot](SaveData& d) { saveslots::Set(d.stoneStates, slot, true); });
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::stoneDieID, 0.7f);
    StartRoutine(Crumble());
    const int frames = stoneBreak ? stoneBreak->GetSpriteCount() : 0;
    // The shake lasts as long as the crumbling: 8 frames at 0.05 seconds give 0.4 seconds.
    if (Camera* camera = Camera::Main())
        if (CameraFollow* follow = camera->GetComponent<CameraFollow>())
            follow->ShakeCamera(frameTime * static_cast<float>(frames), 0.05f);
}

Routine Stone::Crumble() {
    // The collider goes first, so the passage is open while the frames still play.
    if (Collider2D* collider = GetComponent<Collider2D>()) collider->SetEnabled(false);
    SpriteRenderer* renderer = GetComponent<SpriteRenderer>();
    // Without stoneBreak there are no frames, and the object is destroyed without a wait.
    const int frames = stoneBreak ? stoneBreak->GetSpriteCount() : 0;
    for (int i = 0; i < frames; ++i) {
        if (renderer) renderer->sprite = stoneBreak->GetSprite(i);
        co_await Seconds(frameTime);
    }
    GetScene().Destroy(GetObject());
}

void Stone::Reflect(TypeBuilder<Stone>& t) {
    t.Checked([](const Stone& stone, const Scene& scene, LoadContext& ctx) {
         saveslots::CheckId(scene, stone.id, &SaveData::stoneStates, "stones", ctx);
     })
        .Field("id", &Stone::id)
        .Field("stoneBreak", &Stone::stoneBreak)
        .Field("frameTime", &Stone::frameTime)
        .Property("IsBreaking", &Stone::IsBreaking)
        .Operation("BreakStone", &Stone::BreakStone);
}

}  // namespace quibo
