#include "game/presentation/LoopMusicPlayer.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace quibo {

Ref<LoopMusicPlayer> LoopMusicPlayer::_loopMusicPlayer;

LoopMusicPlayer* LoopMusicPlayer::GetLoopMusicPlayer() {
    if (LoopMusicPlayer* cached = _loopMusicPlayer.Get(); cached && !cached->GetObject().IsDestroyPending()) return cached;
    Scene* scene = Scene::Active();
    _loopMusicPlayer = Ref<LoopMusicPlayer>(scene ? scene->FindObjectOfType<LoopMusicPlayer>() : nullptr);
    return _loopMusicPlayer.Get();
}

void LoopMusicPlayer::Start() {
    _audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
    if (!_audioSource) Log::Warning("LoopMusicPlayer on " + GetObject().Path() + ": no AudioSource to play the music on");
    if (intros.size() != loops.size()) Log::Error("Sound player layers count mismatch");
    _originalVolume = _audioSource ? _audioSource->Volume() : 1.0f;
    if (playDefault) {
        // Current at once, so that a music area entered during the delay does not fade to it.
        _currentMusicID = 0;
        StartRoutine(PlayDefaultAfterDelay());
    } else {
        _currentMusicID = -1;
    }
}

Routine LoopMusicPlayer::PlayDefaultAfterDelay() {
    co_await Seconds(delayPlayDefaultTime);
    PlayMusic(0);
}

void LoopMusicPlayer::PlayMusic(int id) {
    _currentMusicID = id;
    AudioSource* source = _audioSource.Get();
    if (!source) return;
    // Switching at once also ends an intro still sounding from the track before.
    source->Stop();
    if (id < 0 || id >= TrackCount() || id >= static_cast<int>(loops.size())) return;
    const std::size_t i = static_cast<std::size_t>(id);
    source->SetClip(loops[i]);
    source->SetLoop(loop);
    const Asset<AudioClip>& intro = intros[i];
    if (!intro) {
        source->Play();
        return;
    }
    // One instant of the sample clock for the intro's start, its end and the loop's start:
    // the loop's first sample follows the intro's last one exactly.
    auto hold = AudioEngine::GetMixer().HoldClock();
    const double now = AudioEngine::DspTime();
    const double seam = now + intro->Length();
    source->PlayOneShot(intro, 1.0f);
    source->SetScheduledEndTime(seam);
    source->PlayScheduled(seam);
}

void LoopMusicPlayer::PlayNextMusic(int id) {
    if (_currentMusicID == -1) {
        PlayMusic(id);
        return;
    }
    StopRoutine(_fadeOutCoroutine);
    if (id == _currentMusicID) {
        if (AudioSource* source = _audioSource.Get()) source->SetVolume(_originalVolume);
        return;
    }
    _fadeOutCoroutine = StartRoutine(FadeOutTo(id));
}

Routine LoopMusicPlayer::FadeOutTo(int id) {
    const double t0 = Time().time;
    for (;;) {
        // A fade time of zero or less switches on the spot rather than never.
        const double t = fadeOutTime > 0.0f ? (Time().time - t0) / fadeOutTime : 1.0;
        if (!(t < 1.0)) break;
        if (AudioSource* source = _audioSource.Get()) source->SetVolume(static_cast<float>((1.0 - t) * _originalVolume));
        co_await NextFrame();
    }
    if (AudioSource* source = _audioSource.Get()) {
        source->Stop();
        source->SetVolume(_originalVolume);
    }
    _fadeOutCoroutine = {};
    PlayMusic(id);
}

void LoopMusicPlayer::ExitStopMusic(float time) {
    StopAllRoutines();
    _fadeOutCoroutine = {};
    StartRoutine(FadeOutAndStop(time));
}

Routine LoopMusicPlayer::FadeOutAndStop(float time) {
    const float start = _audioSource ? _audioSource->Volume() : 0.0f;
    const double t0 = Time().time;
    for (;;) {
        const double t = time > 0.0f ? (Time().time - t0) / time : 1.0;
        if (!(t < 1.0)) break;
        if (AudioSource* source = _audioSource.Get()) source->SetVolume(static_cast<float>((1.0 - t) * start));
        co_await NextFrame();
    }
    // The volume stays where the fade left it: the scene is about to go.
    if (AudioSource* source = _audioSource.Get()) source->Stop();
}

void LoopMusicPlayer::Reflect(TypeBuilder<LoopMusicPlayer>& t) {
    t.Field("delayPlayDefaultTime", &LoopMusicPlayer::delayPlayDefaultTime)
        .Field("intros", &LoopMusicPlayer::intros)
        .Field("loops", &LoopMusicPlayer::loops)
        .Field("loop", &LoopMusicPlayer::loop)
        .Field("playDefault", &LoopMusicPlayer::playDefault)
        .Field("fadeOutTime", &LoopMusicPlayer::fadeOutTime)
        .Property("CurrentMusicID", &LoopMusicPlayer::CurrentMusicID)
        .Operation("PlayMusic", &LoopMusicPlayer::PlayMusic)
        .Operation("PlayNextMusic", &LoopMusicPlayer::PlayNextMusic)
        .Operation("ExitStopMusic", &LoopMusicPlayer::ExitStopMusic);
}

}  // namespace quibo
