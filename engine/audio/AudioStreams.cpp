#include "engine/audio/AudioStreams.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace quibo {

namespace {
// Decoded ahead when a stream opens on a device, before the decoding thread takes over:
// enough for the callback that may come at once (the device asks for 1024 frames).
constexpr std::int64_t kPrefillFrames = 4096;
}  // namespace

AudioStreams::AudioStreams() = default;

AudioStreams::~AudioStreams() {
    SetThreaded(false);
    if (!_slots) return;
    for (int i = 0; i < kMaxStreams; ++i) {
        std::lock_guard lock(_slots[i].mutex);
        CloseLocked(_slots[i]);
    }
}

void AudioStreams::Allocate() {
    if (_slots) return;
    // Taken once, on the first stream, and kept: opening a stream later allocates nothing,
    // and pages of rings never used are never touched.
    _storage = std::make_unique<std::array<Slot, kMaxStreams>>();
    for (Slot& s : *_storage) {
        s.ring.reset(new float[static_cast<std::size_t>(kRingFrames) * 2]);
        s.decoderMemory.reset(new char[kDecoderBytes]);
        s.scratch.reset(new float[static_cast<std::size_t>(kScratchFrames) * 2]);
    }
    _slots = _storage->data();
}

int AudioStreams::Open(const AudioClip& clip, bool loop) {
    const auto& ogg = clip.OggBytes();
    if (!ogg) return -1;
    Allocate();
    for (int i = 0; i < kMaxStreams; ++i) {
        Slot& s = _slots[i];
        std::lock_guard lock(s.mutex);
        if (s.open) continue;
        int error = 0;
        stb_vorbis_alloc memory{s.decoderMemory.get(), static_cast<int>(kDecoderBytes)};
        stb_vorbis* v = stb_vorbis_open_memory(ogg->data(), static_cast<int>(ogg->size()), &error, &memory);
        if (!v && error == VORBIS_outofmem) {
            // A setup larger than the fixed memory still plays, on the heap.
            Log::Warning("Audio stream " + clip.Name() + ": decoder needs more than its fixed memory");
            v = stb_vorbis_open_memory(ogg->data(), static_cast<int>(ogg->size()), &error, nullptr);
        }
        if (!v) {
            Log::Error("Audio stream " + clip.Name() + ": cannot decode (error " + std::to_string(error) + ")");
            return -1;
        }
        s.vorbis = v;
        s.ogg = ogg;
        s.channels = clip.OggChannels();
        s.length = clip.Frames();
        s.cycleStart = 0;
        s.decoderAt = 0;
        s.write.store(0, std::memory_order_relaxed);
        s.read.store(0, std::memory_order_relaxed);
        s.loop.store(loop, std::memory_order_relaxed);
        s.open = true;
        if (IsThreaded()) {
            Fill(s, kPrefillFrames);
            {
                std::lock_guard wake(_wakeMutex);
                _wakeFlag = true;
            }
            _wake.notify_one();
        }
        return i;
    }
    Log::Warning("Audio streams: all " + std::to_string(kMaxStreams) + " are playing; " + clip.Name() + " stays silent");
    return -1;
}

void AudioStreams::Close(int slot) {
    if (!_slots || slot < 0 || slot >= kMaxStreams) return;
    std::lock_guard lock(_slots[slot].mutex);
    CloseLocked(_slots[slot]);
}

void AudioStreams::CloseLocked(Slot& s) {
    if (!s.open) return;
    stb_vorbis_close(s.vorbis);  // frees nothing when it ran in the slot's own memory
    s.vorbis = nullptr;
    s.ogg.reset();
    s.open = false;
}

int AudioStreams::OpenCount() const {
    if (!_slots) return 0;
    int n = 0;
    for (int i = 0; i < kMaxStreams; ++i) {
        std::lock_guard lock(_slots[i].mutex);
        n += _slots[i].open ? 1 : 0;
    }
    return n;
}

std::int64_t AudioStreams::MinAhead() const {
    std::int64_t least = INT64_MAX;
    if (!_slots) return least;
    for (int i = 0; i < kMaxStreams; ++i) {
        Slot& s = _slots[i];
        std::lock_guard lock(s.mutex);
        if (!s.open) continue;
        const std::int64_t w = s.write.load(std::memory_order_acquire);
        if (!s.loop.load(std::memory_order_acquire) && w - s.cycleStart >= s.length) continue;
        least = std::min(least, w - s.read.load(std::memory_order_acquire));
    }
    return least;
}

void AudioStreams::FillAll() {
    if (!_slots) return;
    for (int i = 0; i < kMaxStreams; ++i) {
        Slot& s = _slots[i];
        std::lock_guard lock(s.mutex);
        if (s.open) Fill(s, kRingFrames);
    }
}

void AudioStreams::Fill(Slot& s, std::int64_t ahead) {
    const std::int64_t read = s.read.load(std::memory_order_acquire);
    const bool loop = s.loop.load(std::memory_order_acquire);
    std::int64_t w = s.write.load(std::memory_order_relaxed);
    if (read > w) {
        // The voice went on without us: pick it up on its very frame.
        s.cycleStart = read - read % s.length;
        w = read;
    }
    const std::int64_t limit = read + std::min(ahead, kRingFrames);
    float* left = s.scratch.get();
    float* right = left + kScratchFrames;
    float* channels[2] = {left, right};
    while (w < limit) {
        std::int64_t clipFrame = w - s.cycleStart;
        if (clipFrame >= s.length) {
            if (!loop) break;
            s.cycleStart += s.length;
            continue;
        }
        if (s.decoderAt != clipFrame) {
            if (clipFrame == 0 ? !stb_vorbis_seek_start(s.vorbis) : !stb_vorbis_seek(s.vorbis, static_cast<unsigned int>(clipFrame))) {
                // Unseekable here: silence to the end of the pass rather than the wrong music.
                s.decoderAt = s.length;
            } else {
                s.decoderAt = clipFrame;
            }
        }
        const int want = static_cast<int>(std::min<std::int64_t>({kScratchFrames, limit - w, s.length - clipFrame}));
        int got = s.decoderAt == clipFrame ? stb_vorbis_get_samples_float(s.vorbis, 2, channels, want) : 0;
        if (got <= 0) {
            // A stream that ends before the length its last page promised: the rest is silence.
            got = want;
            std::memset(left, 0, sizeof(float) * static_cast<std::size_t>(got));
            std::memset(right, 0, sizeof(float) * static_cast<std::size_t>(got));
        } else if (s.channels == 1) {
            std::memcpy(right, left, sizeof(float) * static_cast<std::size_t>(got));
        }
        float* ring = s.ring.get();
        for (int i = 0; i < got; ++i) {
            float* out = &ring[static_cast<std::size_t>((w + i) & (kRingFrames - 1)) * 2];
            out[0] = left[i];
            out[1] = right[i];
        }
        w += got;
        s.decoderAt = clipFrame + got;
        s.write.store(w, std::memory_order_release);
    }
}

void AudioStreams::SetThreaded(bool threaded) {
    if (threaded == IsThreaded()) return;
    if (threaded) {
        Allocate();  // before the thread reads the slots, never while it runs
        _running.store(true, std::memory_order_relaxed);
        _thread = std::thread([this] { ThreadMain(); });
        return;
    }
    {
        std::lock_guard wake(_wakeMutex);
        _running.store(false, std::memory_order_relaxed);
        _wakeFlag = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}

void AudioStreams::ThreadMain() {
    while (_running.load(std::memory_order_relaxed)) {
        bool any = false;
        if (_slots) {
            for (int i = 0; i < kMaxStreams; ++i) {
                Slot& s = _slots[i];
                std::lock_guard lock(s.mutex);
                if (!s.open) continue;
                any = true;
                Fill(s, kRingFrames);
            }
        }
        std::unique_lock wake(_wakeMutex);
        // A quarter of the device's 21 ms period: the ring (341 ms) never runs low.
        if (any) {
            _wake.wait_for(wake, std::chrono::milliseconds(5), [this] { return _wakeFlag; });
        } else {
            _wake.wait(wake, [this] { return _wakeFlag; });
        }
        _wakeFlag = false;
    }
}

}  // namespace quibo
