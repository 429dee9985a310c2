/*
 * Plays the ending that an offering sets off. PutApple does the immediate part in one call: it
 * shows the item, takes control away, hides the HUD, forbids saving and notes the chosen ending in
 * SceneData. It then starts RotateApple, a routine that closes the camera in, shows the change
 * frames and splits on shellCount into the chest or the explosion. Explode, called from within the
 * explosion's frames, takes the creature apart and pushes its pieces outward. Both branches finish
 * in GoToEnding.
 */
#include "game/world/ThinkVolume.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/Antenna.h"
#include "game/creature/BodyBase.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveManager.h"
#include "game/persistence/SceneData.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SceneTransfer.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

namespace {

constexpr int kChangeFrames = 8;
constexpr double kFrameWait = 0.1;
// The frame of the chest and of the explosion on which the coins fly and the blast goes off.
constexpr int kBurstFrame = 6;
constexpr float kCloseUpHalfHeight = 2;
constexpr float kBlowApart = 20;

void GoToEnding() {
    if (SceneTransfer* transfer = SceneTransfer::GetSceneTransfer()) transfer->Transfer("EndingScene");
    else Log::Error("ThinkVolume: no SceneTransfer in the scene; cannot go to the ending");
}

}  // namespace

void ThinkVolume::PutApple(Asset<Sprite> sprite, int shellCount) {
    // Set before the routine's first wait, so a caller that checks Accepted is turned away from
    // this moment on; a second call would run another RotateApple over the first.
    _accepted = true;
    if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::putID, 0.5f);
    if (SpriteRenderer* shown = appleSprite.Get()) {
        shown->sprite = sprite;
        shown->SetEnabled(true);
    }
    if (SpriteRenderer* bubble = thinkSpriteRenderer.Get()) bubble->SetEnabled(false);
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = false;
    for (auto& panel : hud)
        if (Object* h = panel.Get()) h->SetActive(false);
    if (SaveManager* manager = SaveManager::GetSaveManager()) manager->ForbidSaving();
    // Three shells or more count as good, fewer as bad. RotateApple splits at the same place with
    // shellCount >= 3, and the two tests must stay in step.
    SceneData::isGoodEnd = shellCount > 2;
    SceneData::endChosen = true;
    StartRoutine(RotateApple(shellCount));
}

Routine ThinkVolume::RotateApple(int shellCount) {
    Camera* camera = Camera::Main();
    CameraFollow* follow = camera ? camera->GetComponent<CameraFollow>() : nullptr;
    const int setter = CameraFollow::SetterOf(*this);
    Object* appleObject = appleSprite ? &appleSprite->GetObject() : nullptr;
    if (follow && appleObject) follow->SetTempTarget(appleObject, setter, false);
    const float h0 = camera ? camera->orthographicSize : kCloseUpHalfHeight;
    Quibo* quibo = GetScene().FindObjectOfType<Quibo>();
    if (quibo) {
        std::vector<Antenna*> antennae;
        quibo->GetObject().GetComponentsInChildren(antennae, true);
        for (Antenna* a : antennae)
            if (SpriteRenderer* energy = a->energyRenderer.Get()) energy->SetEnabled(false);
    }

    // The close-in slows toward its end.
    const double start = Time().time;
    for (;;) {
        // The factor 0.5 makes the move last 2 seconds. From a half height of 6, after 0.5 seconds
        // t is 0.25 and its root 0.5, so half the way is done: 6 + 0.5 × (2 - 6) = 4.
        const float t = static_cast<float>((Time().time - start) * 0.5);
        if (t >= 1) break;
        if (camera) camera->orthographicSize = h0 + std::min(std::sqrt(t), 1.0f) * (kCloseUpHalfHeight - h0);
        co_await NextFrame();
    }
    // The loop leaves before it applies t = 1, so the exact end value is set here.
    if (camera) camera->orthographicSize = kCloseUpHalfHeight;

    // Each shell count has its own block of frames: 0 shows frames 0 to 7, 3 shows 24 to 31. At
    // 0.1 seconds each, a block takes 0.8 seconds.
    for (int i = kChangeFrames * shellCount; i < kChangeFrames * shellCount + kChangeFrames; ++i) {
        if (SpriteRenderer* shown = appleSprite.Get()) shown->sprite = appleChange ? appleChange->GetSprite(i) : Asset<Sprite>{};
        co_await Seconds(kFrameWait);
    }
    co_await Seconds(1.0);

    SoundPlayer* sound = SoundPlayer::GetSoundPlayer();
    if (shellCount >= 3) {
        if (follow && treasureSprite) follow->SetTempTarget(&treasureSprite->GetObject(), setter, false);
        co_await Seconds(0.5);
        if (sound) sound->PlaySound(SoundPlayer::doorOpenFastID, 0.2f);
        // No asset means no frames: the loop is skipped, coins included, and the ending still
        // follows after the pause.
        const int frames = treasureOpen ? treasureOpen->GetSpriteCount() : 0;
        for (int i = 0; i < frames; ++i) {
            if (SpriteRenderer* chest = treasureSprite.Get()) chest->sprite = treasureOpen->GetSprite(i);
            if (i == kBurstFrame) {
                if (sound) sound->PlaySound(SoundPlayer::coinsID, 1);
                if (ParticleSystem* burst = coins.Get()) burst->Play();
            }
            co_await Seconds(kFrameWait);
        }
        co_await Seconds(2.0);
        GoToEnding();
        // The good branch stops here; everything below runs for fewer than three shells.
        co_return;
    }

    // Each step replaces the tilt before it, turning harder the other way as the hum climbs.
    struct Step {
        float pitch, halfHeight, tilt;
    };
    static constexpr Step kSteps[] = {{1.0f, 1.8f, 3}, {1.1f, 1.5f, -6}, {1.2f, 1.2f, 12}};
    // The hum starts with the first step, and later steps only change its pitch. The half height
    // jumps from the close-up's 2 to 1.8, 1.5 and 1.2, over 3 × 0.8 = 2.4 seconds in all.
    for (std::size_t k = 0; k < std::size(kSteps); ++k) {
        if (sound) {
            if (k == 0) sound->PlaySoundLoop(SoundPlayer::beforeExplosionID, 1);
            else sound->SetSoundLoopPitch(SoundPlayer::beforeExplosionID, kSteps[k].pitch);
        }
        if (camera) {
            camera->orthographicSize = kSteps[k].halfHeight;
            camera->GetTransform().SetRotation(kSteps[k].tilt);
        }
        co_await Seconds(0.8);
    }
    const int frames = explode ? explode->GetSpriteCount() : 0;
    for (int c = 0; c < frames; ++c) {
        if (SpriteRenderer* shown = appleSprite.Get()) shown->sprite = explode->GetSprite(c);
        // The hum stops and the blast sounds on the frame that throws the pieces, so picture,
        // sound and push fall together. The explosion needs at least seven frames, 0 to 6, to get
        // here.
        if (c == kBurstFrame) {
            if (sound) {
                sound->StopSoundLoop(SoundPlayer::beforeExplosionID);
                sound->PlaySound(SoundPlayer::explodeID, 1);
            }
            // Looked up afresh, because seconds have passed since the routine first found the
            // creature. With none found, Explode only shakes the camera.
            Explode(GetScene().FindObjectOfType<Quibo>(), follow);
        }
        co_await Seconds(kFrameWait);
    }
    co_await Seconds(1.0);
    GoToEnding();
}

void ThinkVolume::Explode(Quibo* quibo, CameraFollow* cameraFollow) {
    if (quibo) {
        // The blast comes from the offering; the volume's own position serves when appleSprite is
        // unset.
        const Vec2 blast = appleSprite ? appleSprite->GetTransform().Position().XY() : GetTransform().Position().XY();
        const int slots = static_cast<int>(quibo->Bodies().size());
        for (int i = 0; i < slots; ++i) {
            // The part is noted before RemoveBody is called for its slot and resolved only
            // afterwards, so an empty slot, or a part that no longer exists after the removal, is
            // skipped.
            Ref<BodyBase> noted = quibo->Bodies()[static_cast<std::size_t>(i)];
            quibo->RemoveBody(static_cast<BodyType>(i));
            BodyBase* part = noted.Get();
            if (!part) continue;
            // The head is the creature's own body; a leg flies as the loose segments it leaves.
            std::vector<Rigidbody2D*> bodies;
            if (i == 0) {
                if (Rigidbody2D* head = quibo->MainBody()) bodies.push_back(head);
            } else {
                part->GetObject().GetComponentsInChildren(bodies, true);
            }
            for (Rigidbody2D* rb : bodies) {
                // The offset is not normalised, so the push grows with distance: a body 0.5 units
                // away gets an impulse of 10, one 2 units away gets 40, and one at the very centre
                // gets none.
                const Vec2 away = rb->GetTransform().Position().XY() - blast;
                rb->AddForce(away * kBlowApart, ForceMode2D::Impulse);
            }
        }
    }
    if (cameraFollow) cameraFollow->ShakeCamera(5, 0.05f);
}

void ThinkVolume::Reflect(TypeBuilder<ThinkVolume>& t) {
    t.Field("thinkSpriteRenderer", &ThinkVolume::thinkSpriteRenderer)
        .Field("appleSprite", &ThinkVolume::appleSprite)
        .Field("treasureSprite", &ThinkVolume::treasureSprite)
        .Field("appleChange", &ThinkVolume::appleChange)
        .Field("explode", &ThinkVolume::explode)
        .Field("treasureOpen", &ThinkVolume::treasureOpen)
        .Field("coins", &ThinkVolume::coins)
        .Field("hud", &ThinkVolume::hud)
        .Property("Accepted", &ThinkVolume::Accepted);
}

}  // namespace quibo
