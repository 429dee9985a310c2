/*
 * Keeps a source's settings in its own members and mirrors them into a mixer channel that may not
 * exist yet. Each setter here stores the value first and forwards it only when there is a channel;
 * EnsureChannel later hands over the whole set at once. Play requests pass through CanPlay, which
 * makes the channel if needed, while Stop and SetScheduledEndTime do nothing without one.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace quibo {

void AudioSource::SetClip(Asset<AudioClip> clip) {
    _clip = std::move(clip);
    if (_channel) _channel->SetClip(_clip.Shared());
}

void AudioSource::SetVolume(float volume) {
    // std::clamp would let NaN through, since every comparison with it is false, so the previous
    // volume is kept. An ordinary 1.5 is stored as 1.
    if (std::isnan(volume)) return;
    _volume = std::clamp(volume, 0.0f, 1.0f);
    if (_channel) _channel->SetVolume(_volume);
}

void AudioSource::SetPitch(float pitch) {
    if (std::isnan(pitch)) return;
    _pitch = std::clamp(pitch, 0.0f, 8.0f);
    if (_channel) _channel->SetPitch(_pitch);
}

void AudioSource::SetLoop(bool loop) {
    _loop = loop;
    if (_channel) _channel->SetLoop(_loop);
}

void AudioSource::SetGroup(MixerGroup group) {
    _mixerGroup = group;
    if (_channel) _channel->SetGroup(_mixerGroup);
}

void AudioSource::SetSpatialBlend(float blend) {
    if (std::isnan(blend)) return;
    _spatialBlend = std::clamp(blend, 0.0f, 1.0f);
    if (_channel) _channel->SetSpatialBlend(_spatialBlend);
}

// Needs an existing channel: the last three calls dereference it unchecked, so EnsureChannel
// creates it first.
void AudioSource::PushSettings() {
    // Scene data writes the fields directly; the setters bring them into range.
    SetVolume(_volume);
    SetPitch(_pitch);
    SetSpatialBlend(_spatialBlend);
    _channel->SetLoop(_loop);
    _channel->SetGroup(_mixerGroup);
    _channel->SetClip(_clip.Shared());
}

bool AudioSource::CanPlay(const char* what) {
    if (!IsActiveAndEnabled()) {
        Log::Warning(std::string("AudioSource on ") + GetObject().Path() + ": " + what + " refused, the source is disabled");
        return false;
    }
    // Another component's Awake may play on this one before this one has woken.
    EnsureChannel();
    return true;
}

void AudioSource::Play() {
    if (CanPlay("Play")) _channel->Play();
}

void AudioSource::PlayScheduled(double dspTime) {
    if (CanPlay("PlayScheduled")) _channel->PlayScheduled(dspTime);
}

void AudioSource::SetScheduledEndTime(double dspTime) {
    if (_channel) _channel->SetScheduledEndTime(dspTime);
}

void AudioSource::Stop() {
    if (_channel) _channel->Stop();
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& clip, float volumeScale) {
    // An empty clip is dropped before CanPlay, so it neither logs a warning nor creates a channel.
    if (!clip) return;
    if (CanPlay("PlayOneShot")) _channel->PlayOneShot(clip.Shared(), volumeScale);
}

bool AudioSource::IsPlaying() const { return _channel && _channel->IsPlaying(); }

void AudioSource::EnsureChannel() {
    // Later calls must stop here, because a second emplace would destroy the channel in use.
    if (_channel) return;
    _channel.emplace();
    PushSettings();
}

void AudioSource::Awake() { EnsureChannel(); }

void AudioSource::OnEnable() {
    if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    // Gives the mixer channel back; anything still sounding ends here.
    _channel.reset();
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    // Members can be renamed freely, but a changed string no longer matches existing scene data.
    t.Field("clip", &AudioSource::_clip)
        .Field("volume", &AudioSource::_volume)
        .Field("pitch", &AudioSource::_pitch)
        .Field("loop", &AudioSource::_loop)
        .Field("mixerGroup", &AudioSource::_mixerGroup)
        .Field("spatialBlend", &AudioSource::_spatialBlend)
        .Field("playOnAwake", &AudioSource::_playOnAwake)
        .Property("IsPlaying", &AudioSource::IsPlaying)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop);
}

}  // namespace quibo
