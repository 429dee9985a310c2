#pragma once
// One sound source in the mixer: what an audio-source component owns. It has a clip of
// its own (played with Play or PlayScheduled, optionally looping) and any number of
// overlapping one-shots; volume and pitch apply to both, live.
//
// Main thread only. A channel must not outlive the mixer it was made on (the engine's
// mixer lives for the whole program).
#include "engine/audio/AudioClip.h"
#include "engine/audio/MixerGroup.h"

#include <memory>

namespace quibo {

class Mixer;

class AudioChannel {
public:
    /// A channel on the engine's mixer (AudioEngine::GetMixer()).
    AudioChannel();
    explicit AudioChannel(Mixer& mixer);
    ~AudioChannel();
    AudioChannel(AudioChannel&& other) noexcept;
    AudioChannel& operator=(AudioChannel&& other) noexcept;
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    /// False when the mixer had no free channel (logged); every call is then a no-op.
    bool IsValid() const { return _mixer && _slot >= 0; }

    /// The channel's own clip, used by Play and PlayScheduled. Changing it does not affect
    /// what is already playing.
    void SetClip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); }
    const std::shared_ptr<const AudioClip>& Clip() const { return _clip; }

    /// Whether the channel's own clip repeats; takes effect on a playing clip too.
    /// One-shots never loop.
    void SetLoop(bool loop);
    bool Loop() const { return _loop; }

    /// Linear gain in [0, 1], applied to the clip and to every one-shot, including those
    /// already playing. NaN is ignored.
    void SetVolume(float volume);
    float Volume() const { return _volume; }

    /// Playback rate: 2 is an octave up and half the duration. Clamped to [0, 8].
    void SetPitch(float pitch);
    float Pitch() const { return _pitch; }

    void SetGroup(MixerGroup group);
    MixerGroup Group() const { return _group; }

    /// 0 = 2D, 1 = fully positional. Stored for the game's components; the game is 2D, so
    /// the mixer does not pan or attenuate by it. Clamped to [0, 1].
    void SetSpatialBlend(float blend);
    float SpatialBlend() const { return _spatialBlend; }

    /// Starts the clip from its beginning now (restarting it if it plays). One-shots go on.
    void Play();
    /// Starts the clip on frame round(dspTime × 48000) of the sample clock; a time already
    /// past starts it at once. Replaces any earlier playback of the clip and clears any
    /// scheduled end. Counts as playing from this call on.
    void PlayScheduled(double dspTime);
    /// Everything playing or scheduled on the channel right now (its clip and its one-shots)
    /// stops exactly on frame round(dspTime × 48000). Sounds started later are not affected.
    void SetScheduledEndTime(double dspTime);
    /// Stops the clip and all one-shots at once (with a 2 ms fade against clicks). Clip,
    /// loop flag, volume and pitch stay as they are.
    void Stop();
    /// Plays `clip` once now, on top of whatever the channel plays, at `volumeScale` × the
    /// channel's volume. Does not touch the channel's own clip.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);

    /// True while the clip or any one-shot is playing or scheduled (not while fading after Stop).
    bool IsPlaying() const;
    /// Playback position of the clip in seconds of clip time (0 when it does not play).
    double Time() const;

private:
    void Release();
    void PushSlotSettings();

    Mixer* _mixer = nullptr;
    int _slot = -1;
    std::shared_ptr<const AudioClip> _clip;
    bool _loop = false;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    float _spatialBlend = 0.0f;
    MixerGroup _group = MixerGroup::Master;
};

}  // namespace quibo
