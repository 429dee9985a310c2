/*
 * Turns a sound id into a call on one of a row of child audio sources. Start sizes that row from
 * the highest number in soundLayers and gives each new source the template's settings; until it
 * has run, LayerOf yields null and the calls that take only an id do nothing. The id-based loop
 * calls look up their layer and hand it to the overloads that take a source, so both kinds pass
 * the same checks.
 */
#include "game/presentation/SoundPlayer.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace quibo {

Ref<SoundPlayer> SoundPlayer::_soundPlayer;

SoundPlayer* SoundPlayer::GetSoundPlayer() {
    // A player already marked for destruction is passed over and the active scene searched again.
    // A search that finds none leaves the cache null, so the next call searches anew.
    if (SoundPlayer* cached = _soundPlayer.Get(); cached && !cached->GetObject().IsDestroyPending()) return cached;
    Scene* scene = Scene::Active();
    _soundPlayer = Ref<SoundPlayer>(scene ? scene->FindObjectOfType<SoundPlayer>() : nullptr);
    return _soundPlayer.Get();
}

AudioSource* SoundPlayer::Layer(int n) const {
    if (n < 0 || n >= LayerCount()) return nullptr;
    return _playingSounds[static_cast<std::size_t>(n)].Get();
}

AudioSource* SoundPlayer::LayerOf(int id) const {
    // The two tables can differ in length, so the id is checked against both. A negative layer
    // number gets null from Layer, which mutes that id.
    if (!ValidId(id) || id >= static_cast<int>(soundLayers.size())) return nullptr;
    return Layer(soundLayers[static_cast<std::size_t>(id)]);
}

void SoundPlayer::Start() {
    _audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
    if (!_audioSource)
        Log::Warning("SoundPlayer on " + GetObject().Path() + ": no AudioSource to copy the layers' settings from");
    if (soundLayers.size() != soundClips.size()) Log::Error("Sound player layers count mismatch");

    int count = 0;
    // Entries {0, 2, 2} give a count of 3, so layer 1 is built although no id uses it. An empty
    // table, or one with only negative numbers, builds none.
    for (int layer : soundLayers) count = std::max(count, layer + 1);
    _playingSounds.clear();
    _playingSounds.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        Object& layer = GetScene().CreateObject("SoundLayer" + std::to_string(n), &GetTransform());
        auto* source = layer.AddComponent<AudioSource>();
        SetAudioSourceToTemplate(source);
        _playingSounds.emplace_back(source);
    }
}

void SoundPlayer::PlaySound(int id, float volume) {
    AudioSource* layer = LayerOf(id);
    // ClipOf indexes without a check, so the layer is tested first: a non-null layer proves the id
    // is in range.
    if (layer && ClipOf(id)) layer->PlayOneShot(ClipOf(id), volume);
}

void SoundPlayer::PlaySoundNotBlocking(int id, float volume) {
    AudioSource* layer = LayerOf(id);
    if (layer && !layer->IsPlaying()) PlaySound(id, volume);
}

void SoundPlayer::PlaySoundLoop(int id, float volume) { PlaySoundLoop(LayerOf(id), id, volume); }

void SoundPlayer::StopSoundLoop(int id) { StopSoundLoop(LayerOf(id), id); }

void SoundPlayer::PlaySoundLoop(AudioSource* audioSource, int id, float volume) {
    // The id is checked here as well because a caller's own source has not been through LayerOf.
    if (!audioSource || !ValidId(id) || audioSource->IsPlaying()) return;
    // Set even for an empty entry, so the source is left as the caller configured it.
    audioSource->SetLoop(true);
    audioSource->SetClip(ClipOf(id));
    audioSource->SetVolume(volume);
    if (ClipOf(id)) audioSource->Play();
}

void SoundPlayer::StopSoundLoop(AudioSource* audioSource, int id) {
    if (audioSource && ValidId(id) && audioSource->IsPlaying()) audioSource->Stop();
}

void SoundPlayer::SetSoundLoopPitch(int id, float pitch) {
    AudioSource* layer = LayerOf(id);
    if (layer && layer->IsPlaying()) layer->SetPitch(pitch);
}

void SoundPlayer::SetSoundLoopVolume(int id, float volume) {
    AudioSource* layer = LayerOf(id);
    if (layer && layer->IsPlaying()) layer->SetVolume(volume);
}

void SoundPlayer::SetSoundLoopMaxVolume(int id, float volume) {
    AudioSource* layer = LayerOf(id);
    // A layer playing at 0.5 rises to 0.8 when asked for 0.8 and stays at 0.5 when asked for 0.3,
    // so among several callers the loudest request wins.
    if (layer && layer->IsPlaying() && volume > layer->Volume()) layer->SetVolume(volume);
}

void SoundPlayer::SetAudioSourceToTemplate(AudioSource* audioSource) {
    // Components that keep their own source call this from their Start, which may come
    // before this player's: the template is then looked up on the spot.
    AudioSource* source = _audioSource ? _audioSource.Get() : GetComponent<AudioSource>();
    if (!audioSource || !source || audioSource == source) return;
    audioSource->SetGroup(source->Group());
    audioSource->SetVolume(source->Volume());
    audioSource->SetPitch(source->Pitch());
    audioSource->SetSpatialBlend(source->SpatialBlend());
}

void SoundPlayer::Reflect(TypeBuilder<SoundPlayer>& t) {
    // Layers exist before the Start steps of the components that play sounds in theirs.
    t.ExecutionOrder(-500)
        .Field("soundClips", &SoundPlayer::soundClips)
        .Field("soundLayers", &SoundPlayer::soundLayers)
        .Property("LayerCount", &SoundPlayer::LayerCount);
}

}  // namespace quibo
