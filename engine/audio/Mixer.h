#pragma once
// The software mixer behind every sound in the game: a fixed pool of channels (what an
// audio-source component wraps) and voices (one playing clip each), summed into 48 kHz
// stereo float.
//
// Threading: the game calls in from its main thread; Render runs on the device's audio
// thread (or on the main thread when the clock is driven by frames). Shared state sits
// behind one mutex that Render takes per block of kBlockFrames, so a main-thread change
// waits at most one block and the audio thread never waits behind long work. Render
// never allocates and never frees: finished voices keep their clip reference until the
// main thread releases it in ReleaseFinished.
//
// Streamed clips (music) are read from the stream rings of AudioStreams, decoded ahead by
// its thread while a device plays, or by Render itself before each block offline.
//
// The sample clock counts frames mixed so far. A voice scheduled at dspTime t starts on
// frame round(t × kSampleRate), wherever that falls inside a block.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioStreams.h"
#include "engine/audio/MixerGroup.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace quibo {

class AudioChannel;

class Mixer {
public:
    static constexpr int kSampleRate = AudioClip::kSampleRate;
    static constexpr int kChannels = AudioClip::kChannels;
    static constexpr int kMaxChannels = 128;
    static constexpr int kMaxVoices = 256;
    /// Granularity of locking and of volume ramps (5.3 ms).
    static constexpr int kBlockFrames = 256;
    /// Stop() fades over this many frames (2 ms) so that cutting a loop does not click.
    static constexpr int kDeclickFrames = 96;

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// Mixes `frames` stereo frames into `out` (overwritten, 2 × frames floats) and advances
    /// the sample clock by `frames`. The device callback and offline rendering (tests, the
    /// headless frame clock) both come through here. Output is not clamped.
    void Render(float* out, int frames);
    /// Advances the clock and every voice by `frames` exactly as Render would (positions,
    /// loops, ramps, fades, voices ending), without producing any sound: for headless runs
    /// that nobody hears, where mixing was a fifth of a frame.
    void Advance(int frames);

    /// Frames mixed so far.
    std::int64_t SampleClock() const { return _clock.load(std::memory_order_acquire); }
    /// Seconds of audio mixed so far, in double precision: the clock that PlayScheduled uses.
    double DspTime() const { return static_cast<double>(SampleClock()) / kSampleRate; }
    /// The frame a dspTime falls on: round(t × kSampleRate).
    static std::int64_t ToFrame(double dspTime);

    /// Volume of a group (Master scales all). Clamped to [0, 1]; NaN is ignored.
    void SetGroupVolume(MixerGroup group, float volume);
    float GroupVolume(MixerGroup group) const;

    /// Holds the mixer still while the returned lock lives: the clock does not advance, so
    /// "read DspTime, then start and schedule several sounds relative to it" sees one
    /// instant. Keep the scope to a few calls. Re-entrant on the main thread.
    std::unique_lock<std::recursive_mutex> HoldClock() const { return std::unique_lock<std::recursive_mutex>(_mutex); }

    /// Voices that are playing, scheduled or fading out.
    int ActiveVoiceCount() const;
    /// Drops the clip references of finished voices (main thread, once per frame), so that
    /// a clip nobody else holds is freed on the main thread and never on the audio thread.
    void ReleaseFinished();

    /// The decoders of streamed clips (the engine turns their thread on with a device).
    AudioStreams& Streams() { return _streams; }

private:
    friend class AudioChannel;

    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    struct ChannelSlot {
        bool used = false;
        bool loop = false;
        float volume = 1.0f;
        float pitch = 1.0f;
        MixerGroup group = MixerGroup::Master;
    };

    struct Voice {
        bool active = false;
        bool started = false;
        bool isMain = false;    // the channel's own clip (Play/PlayScheduled), not a one-shot
        bool stopping = false;  // fading out after Stop(); no longer counts as playing
        int channel = -1;
        int fade = 0;
        float scale = 1.0f;
        float lastGain = -1.0f;  // gain at the end of the previous block; < 0 before the first
        const AudioClip* clip = nullptr;
        std::shared_ptr<const AudioClip> hold;  // touched by the main thread only
        std::int64_t start = 0;
        std::int64_t end = kNever;
        double position = 0.0;  // in clip frames
        int stream = -1;               // stream slot of a streamed clip
        std::int64_t streamBase = 0;   // unwrapped stream frame of clip frame 0 in this pass
    };

    // Main thread, under _mutex.
    int AcquireChannel();
    void ReleaseChannel(int channel);
    int StartVoice(int channel, std::shared_ptr<const AudioClip> clip, bool isMain, float scale, std::int64_t startFrame);
    void StopVoices(int channel, bool mainOnly, bool declick);

    /// kWrite false: the voices move through the block as if mixed, and `out` is not touched.
    template <bool kWrite>
    void MixBlock(float* out, int frames, std::int64_t blockStart);

    void CloseStream(Voice& v);

    AudioStreams _streams;  // outlives the voices that read it
    mutable std::recursive_mutex _mutex;
    std::atomic<std::int64_t> _clock{0};
    std::array<float, kMixerGroupCount> _groupVolume{};
    std::array<ChannelSlot, kMaxChannels> _channelSlots{};
    std::array<Voice, kMaxVoices> _voices{};
};

}  // namespace quibo
