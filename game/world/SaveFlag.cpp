#include "game/world/SaveFlag.h"

#include "engine/core/GameTime.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "game/persistence/SaveManager.h"
#include "game/presentation/SoundPlayer.h"

namespace quibo {

void SaveFlag::Start() {
    if (SpriteRenderer* renderer = GetComponentInChildren<SpriteRenderer>(true)) {
        _originalMaterial = renderer->material;
        _originalSprite = renderer->sprite;
    }
    if (SaveManager* manager = SaveManager::GetSaveManager()) _lastID = manager->GetSaveData().flagID;
}

void SaveFlag::OnTriggerEnter2D(Collider2D&) {
    if (Time().timeSinceLevelLoad <= kIgnoreAfterLoad) return;
    SaveManager* manager = SaveManager::GetSaveManager();
    // After the offering the level must not be saved again: the flag stays still and silent.
    if (manager && manager->forbidSave) return;

    // A whole creature coming in touches the flag with a dozen colliders in a few frames: one
    // wave and one chime for them all, not a dozen chimes stacked into a roar.
    if (!_waving) {
        RestoreLook();
        StopRoutine(_animation);
        _animation = StartRoutine(SaveFlagAnimation());
        if (SoundPlayer* sound = SoundPlayer::GetSoundPlayer()) sound->PlaySound(SoundPlayer::saveFlagID, 1);
    }

    if (!manager) return;
    if (id != _lastID) {
        const Vec3 here = GetTransform().Position();
        const int flag = id;
        manager->SubmitSaveData([&](SaveData& d) {
            d.playerPositionX = here.x;
            d.playerPositionY = here.y;
            d.flagID = flag;
        });
        _lastID = id;
    }
    if (manager->IsDirty()) manager->Save();
    else Log::Info("Not dirty");
}

Routine SaveFlag::SaveFlagAnimation() {
    _waving = true;
    SpriteRenderer* renderer = GetComponentInChildren<SpriteRenderer>(true);
    if (renderer) renderer->material = savingMaterial;
    const int frames = flagAnimation ? flagAnimation->GetSpriteCount() : 0;
    for (int loop = 0; loop < loopTime; ++loop) {
        for (int frame = 0; frame < frames; ++frame) {
            if (renderer) renderer->sprite = flagAnimation->GetSprite(frame);
            co_await Seconds(kFrameWait);
        }
    }
    RestoreLook();
    _waving = false;
}

void SaveFlag::RestoreLook() {
    if (SpriteRenderer* renderer = GetComponentInChildren<SpriteRenderer>(true)) {
        renderer->material = _originalMaterial;
        renderer->sprite = _originalSprite;
    }
}

void SaveFlag::Reflect(TypeBuilder<SaveFlag>& t) {
    t.Field("id", &SaveFlag::id)
        .Field("flagAnimation", &SaveFlag::flagAnimation)
        .Field("loopTime", &SaveFlag::loopTime)
        .Field("savingMaterial", &SaveFlag::savingMaterial)
        .Property("IsWaving", &SaveFlag::IsWaving);
}

}  // namespace quibo
