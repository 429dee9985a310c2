/*
 * Drives one mixer slot on behalf of its owner. The channel keeps its own copy of the settings and
 * pushes them to the slot on each change, while playback calls start, stop or inspect the mixer's
 * voices that carry this slot number. Work on the mixer's shared state is done under a lock it
 * provides. A channel without a slot ignores playback calls but still remembers its settings.
 */
#include "engine/audio/AudioChannel.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace quibo {

AudioChannel::AudioChannel() : AudioChannel(AudioEngine::GetMixer()) {}

AudioChannel::AudioChannel(Mixer& mixer) : _mixer(&mixer), _slot(mixer.AcquireChannel()) {}

AudioChannel::~AudioChannel() { Release(); }

// The default member values make this an invalid channel first, so the Release inside the
// assignment has nothing to give back.
AudioChannel::AudioChannel(AudioChannel&& other) noexcept { *this = std::move(other); }

AudioChannel& AudioChannel::operator=(AudioChannel&& other) noexcept {
    if (this == &other) return *this;
    Release();
    _mixer = other._mixer;
    _slot = other._slot;
    _clip = std::move(other._clip);
    _loop = other._loop;
    _volume = other._volume;
    _pitch = other._pitch;
    _spatialBlend = other._spatialBlend;
    _group = other._group;
    // The slot now has a new owner; clearing the source keeps its destructor from releasing it a
    // second time.
    other._mixer = nullptr;
    other._slot = -1;
    return *this;
}

void AudioChannel::Release() {
    if (IsValid()) _mixer->ReleaseChannel(_slot);
    _mixer = nullptr;
    _slot = -1;
}

void AudioChannel::PushSlotSettings() {
    if (!IsValid()) return;
    std::lock_guard<std::recursive_mutex> lock(_mixer->_mutex);
    Mixer::ChannelSlot& s = _mixer->_channelSlots[_slot];
    s.loop = _loop;
    s.volume = _volume;
    s.pitch = _pitch;
    s.group = _group;
}

void AudioChannel::SetLoop(bool loop) {
    _loop = loop;
    PushSlotSettings();
}

void AudioChannel::SetVolume(float volume) {
    // std::clamp would let NaN through, since every comparison with it is false.
    if (std::isnan(volume)) return;
    _volume = std::clamp(volume, 0.0f, 1.0f);
    PushSlotSettings();
}

void AudioChannel::SetPitch(float pitch) {
    if (std::isnan(pitch)) return;
    _pitch = std::clamp(pitch, 0.0f, 8.0f);
    PushSlotSettings();
}

void AudioChannel::SetGroup(MixerGroup group) {
    _group = group;
    PushSlotSettings();
}

void AudioChannel::SetSpatialBlend(float blend) {
    if (std::isnan(blend)) return;
    _spatialBlend = std::clamp(blend, 0.0f, 1.0f);
}

void AudioChannel::Play() {
    if (!IsValid()) return;
    auto lock = _mixer->HoldClock();
    // The first flag limits the stop to the clip's own voice, so one-shots keep sounding; Stop
    // passes false to end those too.
    _mixer->StopVoices(_slot, true, true);
    _mixer->StartVoice(_slot, _clip, true, 1.0f, _mixer->SampleClock());
}

void AudioChannel::PlayScheduled(double dspTime) {
    if (!IsValid()) return;
    auto lock = _mixer->HoldClock();
    _mixer->StopVoices(_slot, true, true);
    _mixer->StartVoice(_slot, _clip, true, 1.0f, Mixer::ToFrame(dspTime));
}

void AudioChannel::SetScheduledEndTime(double dspTime) {
    if (!IsValid()) return;
    const std::int64_t end = Mixer::ToFrame(dspTime);
    auto lock = _mixer->HoldClock();
    for (Mixer::Voice& v : _mixer->_voices) {
        // Voices already fading are left alone. isMain is not tested, so one-shots get the end
        // frame as well.
        if (v.active && !v.stopping && v.channel == _slot) v.end = end;
    }
}

void AudioChannel::Stop() {
    if (!IsValid()) return;
    auto lock = _mixer->HoldClock();
    _mixer->StopVoices(_slot, false, true);
}

void AudioChannel::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!IsValid() || !clip || !std::isfinite(volumeScale)) return;
    auto lock = _mixer->HoldClock();
    // A negative scale is raised to 0, as a negative gain would play the sound inverted rather
    // than quieter.
    _mixer->StartVoice(_slot, std::move(clip), false, std::max(volumeScale, 0.0f), _mixer->SampleClock());
}

bool AudioChannel::IsPlaying() const {
    if (!IsValid()) return false;
    auto lock = _mixer->HoldClock();
    for (const Mixer::Voice& v : _mixer->_voices) {
        if (v.active && !v.stopping && v.channel == _slot) return true;
    }
    return false;
}

double AudioChannel::Time() const {
    if (!IsValid()) return 0.0;
    auto lock = _mixer->HoldClock();
    for (const Mixer::Voice& v : _mixer->_voices) {
        // Position counts clip frames, so 24000 at 48000 Hz gives 0.5 seconds. One-shots are
        // skipped through isMain.
        if (v.active && !v.stopping && v.isMain && v.channel == _slot) return v.position / Mixer::kSampleRate;
    }
    return 0.0;
}

}  // namespace quibo
