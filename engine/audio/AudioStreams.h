#pragma once
// The mixer's streamed clips: a fixed set of stream slots, each an Ogg Vorbis decoder with
// its own memory and a ring of decoded frames a little ahead of the voice that plays it.
//
// Frames are counted "unwrapped": a looping stream goes on past the clip's end (frame
// Frames() is the clip's first frame again), so the ring and the voice never jump back.
//
// Who decodes: with a sound device, a decoding thread keeps every open ring full while the
// device's callback only reads; reading takes no lock and never allocates. Without one
// (offline rendering on the main thread), the mixer fills the rings itself before each
// block, so offline output never depends on thread timing. When the voice is ahead of
// what was decoded (the frame clock advanced without mixing, or the decoder fell behind),
// the decoder seeks to where the voice is: a stream always resumes on the exact sample.
//
// Open and Close are for the main thread, under the mixer's lock.
#include "engine/audio/AudioClip.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct stb_vorbis;

namespace quibo {

class AudioStreams {
public:
    static constexpr int kMaxStreams = 8;
    /// Decoded frames kept ahead per stream (341 ms); a power of two.
    static constexpr std::int64_t kRingFrames = 16384;
    /// Decoder memory per stream, enough for any 48 kHz stereo Vorbis setup the encoder makes.
    static constexpr std::size_t kDecoderBytes = 1 << 20;

    AudioStreams();
    ~AudioStreams();
    AudioStreams(const AudioStreams&) = delete;
    AudioStreams& operator=(const AudioStreams&) = delete;

    /// Takes the slots' memory now instead of on the first stream (it is kept for good): from
    /// here on, a heap that streams music stays as flat as one that plays none.
    void Reserve() { Allocate(); }

    /// Opens a stream slot on a streamed clip, starting at its first frame. -1 (logged)
    /// when every slot is busy or the clip cannot be decoded.
    int Open(const AudioClip& clip, bool loop);
    /// Frees a slot; its voice must be finished.
    void Close(int slot);

    /// Starts or stops the decoding thread (the device callback cannot decode).
    void SetThreaded(bool threaded);
    bool IsThreaded() const { return _running.load(std::memory_order_relaxed); }
    /// Decodes ahead on the calling thread, for every open stream.
    void FillAll();

    // The consumer's side, for the thread that mixes: no locks.
    /// Frames below this are decoded and stay put until the consumer passes them.
    std::int64_t Decoded(int slot) const { return _slots[slot].write.load(std::memory_order_acquire); }
    /// Stereo frame `frame` (unwrapped), which must lie in [consumer position, Decoded()).
    const float* Frame(int slot, std::int64_t frame) const { return &_slots[slot].ring[static_cast<std::size_t>(frame & (kRingFrames - 1)) * 2]; }
    /// Where the voice is (it reads nothing below `frame` from now on) and whether the
    /// stream wraps at the clip's end.
    void SetConsumer(int slot, std::int64_t frame, bool loop) {
        _slots[slot].read.store(frame, std::memory_order_release);
        _slots[slot].loop.store(loop, std::memory_order_release);
    }
    /// A block of a voice found frames not yet decoded and played silence for them.
    void CountUnderrun() { _underruns.fetch_add(1, std::memory_order_relaxed); }
    std::int64_t Underruns() const { return _underruns.load(std::memory_order_relaxed); }

    int OpenCount() const;
    /// The fewest frames decoded ahead of its consumer over the open streams that have
    /// more to decode (for checks and benchmarks); a large number when there is none.
    std::int64_t MinAhead() const;

private:
    struct Slot {
        std::mutex mutex;  // decoder state: main thread and decoding thread only
        bool open = false;
        std::atomic<std::int64_t> write{0};
        std::atomic<std::int64_t> read{0};
        std::atomic<bool> loop{false};
        stb_vorbis* vorbis = nullptr;
        std::shared_ptr<const std::vector<std::uint8_t>> ogg;
        int channels = 2;
        std::int64_t length = 0;
        std::int64_t cycleStart = 0;  // unwrapped frame of the current pass's clip frame 0
        std::int64_t decoderAt = 0;   // clip frame the decoder returns next
        std::unique_ptr<float[]> ring;
        std::unique_ptr<char[]> decoderMemory;
        std::unique_ptr<float[]> scratch;  // two channels of kScratchFrames
    };
    static constexpr int kScratchFrames = 2048;

    /// Decodes until `ahead` frames past the consumer are in the ring (slot locked).
    void Fill(Slot& s, std::int64_t ahead);
    void CloseLocked(Slot& s);
    void ThreadMain();
    void Allocate();

    std::unique_ptr<std::array<Slot, kMaxStreams>> _storage;
    Slot* _slots = nullptr;
    std::atomic<std::int64_t> _underruns{0};

    std::atomic<bool> _running{false};
    std::thread _thread;
    std::mutex _wakeMutex;
    std::condition_variable _wake;
    bool _wakeFlag = false;
};

}  // namespace quibo
