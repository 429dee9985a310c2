#pragma once
// A sound source on a scene object: one mixer channel with a clip of its own (Play,
// PlayScheduled, optionally looping) and any number of overlapping one-shots.
//
// Scene data sets the tunables by these names: "clip", "volume", "pitch", "loop",
// "mixerGroup" ("Master", "Music" or "Effects"), "spatialBlend", "playOnAwake". At run time
// the setters below change them, and they reach what is already playing (volume and pitch
// live, the loop flag on the playing clip, the clip only for the next Play).
//
// Clips are assets named either by file or through the audio index (see AudioAssets.h):
// "audio/intoWater.wav", or "intoWaterID" and "music/title/intro".
//
// The source is silent while disabled: disabling it, deactivating its object or destroying
// it stops everything it plays, and play requests on a disabled source are refused (with a
// warning), so a scene that goes away never leaves sound behind.
//
// Main thread only. The mixer channel is taken when the component wakes.
#include <memory>
#include <optional>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/MixerGroup.h"
#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

namespace detail {
inline constexpr const char* kMixerGroupNames[] = {"Master", "Music", "Effects"};
}
template <>
struct EnumNames<MixerGroup> {
    static constexpr const char* const* names = detail::kMixerGroupNames;
    static constexpr int count = kMixerGroupCount;
};

class AudioSource : public Component {
public:
    // ---- settings ----
    const Asset<AudioClip>& Clip() const { return _clip; }
    /// The clip Play and PlayScheduled start; what already plays is not affected.
    void SetClip(Asset<AudioClip> clip);
    float Volume() const { return _volume; }
    /// Linear gain in [0, 1] for the clip and every one-shot, including those playing. NaN is ignored.
    void SetVolume(float volume);
    float Pitch() const { return _pitch; }
    /// Playback rate in [0, 8] (2 = an octave up), live. NaN is ignored.
    void SetPitch(float pitch);
    bool Loop() const { return _loop; }
    /// Whether the clip repeats; takes effect on a playing clip too. One-shots never loop.
    void SetLoop(bool loop);
    MixerGroup Group() const { return _mixerGroup; }
    void SetGroup(MixerGroup group);
    float SpatialBlend() const { return _spatialBlend; }
    /// 0 = 2D … 1 = positional, in [0, 1]. Kept for the game; the 2D mixer does not pan by it.
    void SetSpatialBlend(float blend);
    bool PlayOnAwake() const { return _playOnAwake; }
    /// Whether the clip starts each time the source becomes enabled (the first time included).
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }

    // ---- playback ----
    /// Starts the clip from its beginning now, restarting it if it plays. One-shots go on.
    void Play();
    /// Starts the clip on the sample clock at `dspTime` (AudioEngine::DspTime seconds).
    void PlayScheduled(double dspTime);
    /// Everything playing or scheduled right now ends exactly at `dspTime` on the sample clock.
    void SetScheduledEndTime(double dspTime);
    /// Stops the clip and every one-shot (with a 2 ms fade against clicks). Settings stay.
    void Stop();
    /// Plays `clip` once, on top of what the source plays, at `volumeScale` × the volume.
    void PlayOneShot(const Asset<AudioClip>& clip, float volumeScale = 1.0f);
    /// True while the clip or a one-shot plays or is scheduled.
    bool IsPlaying() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<AudioSource>& t);

private:
    bool CanPlay(const char* what);
    void EnsureChannel();
    void PushSettings();

    Asset<AudioClip> _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _loop = false;
    MixerGroup _mixerGroup = MixerGroup::Master;
    float _spatialBlend = 0.0f;
    bool _playOnAwake = false;
    std::optional<AudioChannel> _channel;
};

}  // namespace quibo
