/*
 * Start settles the language first, then the ending, and applies that one choice to both pictures
 * and the background. The credits wait in a routine of their own, started only when a roll is
 * assigned.
 */
#include "game/presentation/EndScene.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/render/Camera.h"
#include "game/persistence/SceneData.h"
#include "game/presentation/SceneTransfer.h"

namespace quibo {

void EndScene::Start() {
    // A run that began here has no chosen language yet, so the current one is recorded; otherwise
    // the earlier choice is applied.
    if (SceneData::langCode == "None") SceneData::langCode = Localization::CurrentLanguage();
    else Localization::SetLanguage(SceneData::langCode);

    _good = SceneData::isGoodEnd;
    if (!SceneData::endChosen) {
        // The warm picture is the one to show someone who never made the offering.
        Log::Warning("EndScene: no offering was made in this run; showing the good ending");
        _good = true;
    }
    // Both pictures are set explicitly, so their active state in the scene file does not matter.
    if (Object* o = goodEnd.Get()) o->SetActive(_good);
    if (Object* o = badEnd.Get()) o->SetActive(!_good);
    if (Camera* c = cam.Get()) c->backgroundColor = _good ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
    if (creditsRoll) StartRoutine(ThenCredits());
}

Routine EndScene::ThenCredits() {
    co_await Seconds(pictureTime);
    // Fetched again after the wait, since the object may have gone meanwhile.
    if (Object* roll = creditsRoll.Get()) roll->SetActive(true);
}

void EndScene::Reflect(TypeBuilder<EndScene>& t) {
    t.Field("cam", &EndScene::cam)
        .Field("goodEnd", &EndScene::goodEnd)
        .Field("badEnd", &EndScene::badEnd)
        .Field("creditsRoll", &EndScene::creditsRoll)
        .Field("pictureTime", &EndScene::pictureTime)
        .Property("ShowsGoodEnd", &EndScene::ShowsGoodEnd);
}

}  // namespace quibo
