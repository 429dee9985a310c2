#include "game/presentation/SceneTransfer.h"

#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/platform/FileSystem.h"
#include "engine/ui/EventSystem.h"
#include "game/presentation/FadeEffect.h"
#include "game/presentation/LoopMusicPlayer.h"

namespace quibo {

Ref<SceneTransfer> SceneTransfer::_sceneTransfer;

SceneTransfer* SceneTransfer::GetSceneTransfer() {
    if (SceneTransfer* cached = _sceneTransfer.Get(); cached && !cached->GetObject().IsDestroyPending()) return cached;
    Scene* scene = Scene::Active();
    _sceneTransfer = Ref<SceneTransfer>(scene ? scene->FindObjectOfType<SceneTransfer>() : nullptr);
    return _sceneTransfer.Get();
}

void SceneTransfer::SetInputEnabled(bool enabled) {
    if (ui::EventSystem* events = _eventSystem.Get()) events->SetEnabled(enabled);
}

void SceneTransfer::Start() {
    _eventSystem = Ref<ui::EventSystem>(ui::EventSystem::Current());
    SetInputEnabled(false);
    // A transfer asked for before this first frame has already started its fade-out; a fade-in
    // now would cut it off and leave the scene dark and deaf.
    if (_transfering) return;
    if (!fadeIn) {
        // No fade to wait for: the scene takes UI input from its first frame.
        SetInputEnabled(true);
        return;
    }
    if (!fadeEffect) Log::Warning("SceneTransfer on " + GetObject().Path() + ": no fade overlay; the scene starts without a fade");
    FadeInThenTakeInput();
}

void SceneTransfer::FadeInThenTakeInput() {
    Ref<SceneTransfer> self(this);
    auto takeInput = [self] {
        if (SceneTransfer* t = self.Get(); t && !t->_transfering) t->SetInputEnabled(true);
    };
    if (FadeEffect* fade = fadeEffect.Get()) fade->FadeIn(takeInput);
    else takeInput();
}

float SceneTransfer::LoadProgress() const { return _asyncOperation ? _asyncOperation->Progress() : 0.0f; }

void SceneTransfer::Transfer(const std::string& sceneName) {
    if (_transfering) {
        Log::Warning("Scene transfer to \"" + sceneName + "\" refused: already going to \"" + _target + "\"");
        return;
    }
    // Checked before the screen goes dark: a name the game does not have would otherwise leave
    // the player in front of a black screen that takes no input.
    if (sceneName.empty() || !FileSystem::Exists(SceneManager::PathFor(sceneName))) {
        Log::Error("Scene transfer refused: there is no scene \"" + sceneName + "\"");
        return;
    }
    // Whatever dispatcher the scene has now, so that no later press reaches a button here.
    if (!_eventSystem) _eventSystem = Ref<ui::EventSystem>(ui::EventSystem::Current());
    SetInputEnabled(false);
    _transfering = true;
    _target = sceneName;
    Log::Info("Scene transfer to " + sceneName);
    Ref<SceneTransfer> self(this);
    auto load = [self, sceneName] {
        if (SceneTransfer* t = self.Get()) t->StartRoutine(t->Loading(sceneName));
    };
    if (FadeEffect* fade = fadeEffect.Get()) fade->FadeOut(load);
    else load();
}

Routine SceneTransfer::Loading(std::string sceneName) {
    _asyncOperation = SceneManager::LoadAsync(sceneName);
    if (!_asyncOperation) {
        Log::Error("Scene transfer to \"" + sceneName + "\" failed: another scene is still loading");
        Recover();
        co_return;
    }
    _asyncOperation->allowSceneActivation = false;
    while (_asyncOperation->Progress() < 0.9f) {
        if (_asyncOperation->Failed()) {
            Log::Error("Scene transfer to \"" + sceneName + "\" failed: the scene could not be loaded");
            _asyncOperation.reset();
            Recover();
            co_return;
        }
        co_await NextFrame();
    }
    // The engine switches at the end of the frame.
    _asyncOperation->allowSceneActivation = true;
}

void SceneTransfer::Recover() {
    // Back to the scene the player was in, rather than a dark screen with no way out.
    _transfering = false;
    _target.clear();
    // The fade-out took the music with it: bring the scene's first track back at full volume.
    if (LoopMusicPlayer* music = LoopMusicPlayer::GetLoopMusicPlayer()) {
        if (AudioSource* source = music->GetComponent<AudioSource>()) source->SetVolume(music->OriginalVolume());
        music->PlayMusic(0);
    }
    FadeInThenTakeInput();
}

void SceneTransfer::QuitGame() {
    SetInputEnabled(false);
    Log::Info("Quit");
    Pointer::Quit();
}

void SceneTransfer::Reflect(TypeBuilder<SceneTransfer>& t) {
    t.Field("fadeIn", &SceneTransfer::fadeIn)
        .Field("fadeEffect", &SceneTransfer::fadeEffect)
        .Property("IsTransfering", &SceneTransfer::IsTransfering)
        .Property("TargetScene", &SceneTransfer::TargetScene)
        .Property("LoadProgress", &SceneTransfer::LoadProgress)
        .Operation("Transfer", &SceneTransfer::Transfer)
        .Operation("QuitGame", &SceneTransfer::QuitGame);
}

}  // namespace quibo
