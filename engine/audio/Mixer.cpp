/*
 * Sums voices into stereo float in blocks of at most kBlockFrames and moves the sample clock on by
 * the frames mixed. StartVoice ties a clip to a channel slot; MixBlock then reads volume, pitch,
 * loop and group from that slot in each block, so changes reach sounds already playing. A voice
 * ends by clearing its active flag, under the mutex that guards slots, voices and group volumes.
 * Its stream and clip reference stay behind until ReleaseFinished, or the next StartVoice in that
 * slot, collects them.
 */
#include "engine/audio/Mixer.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quibo {

// The array's own initializer leaves zeros, which would mute every group.
Mixer::Mixer() { _groupVolume.fill(1.0f); }

// Positive infinity becomes kNever; NaN and negative infinity become frame 0. A time of 0.5 s
// gives frame 24000.
std::int64_t Mixer::ToFrame(double dspTime) {
    if (!std::isfinite(dspTime)) return dspTime > 0 ? kNever : 0;
    const double f = std::round(dspTime * kSampleRate);
    // Casting a double outside the int64 range is undefined, so huge values are caught just inside
    // it.
    if (f >= 9.0e18) return kNever;
    if (f <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

void Mixer::SetGroupVolume(MixerGroup group, float volume) {
    // NaN compares false with both bounds, so clamp would let it through into the gains.
    if (std::isnan(volume)) return;
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _groupVolume[static_cast<int>(group)] = std::clamp(volume, 0.0f, 1.0f);
}

float Mixer::GroupVolume(MixerGroup group) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _groupVolume[static_cast<int>(group)];
}

int Mixer::ActiveVoiceCount() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    int n = 0;
    for (const Voice& v : _voices) n += v.active ? 1 : 0;
    return n;
}

void Mixer::CloseStream(Voice& v) {
    if (v.stream < 0) return;
    _streams.Close(v.stream);
    v.stream = -1;
}

void Mixer::ReleaseFinished() {
    // Moved out under the lock, destroyed after it: freeing a large clip must not hold
    // up the audio thread.
    std::array<std::shared_ptr<const AudioClip>, kMaxVoices> released;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        for (int i = 0; i < kMaxVoices; ++i) {
            Voice& v = _voices[i];
            // MixBlock only clears the active flag, so an ended voice can still own its stream
            // here.
            if (!v.active) CloseStream(v);
            if (!v.active && v.hold) {
                released[i] = std::move(v.hold);
                v.clip = nullptr;
            }
        }
    }
}

int Mixer::AcquireChannel() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!_channelSlots[i].used) {
            _channelSlots[i] = ChannelSlot{};
            _channelSlots[i].used = true;
            return i;
        }
    }
    Log::Error("Audio mixer: all " + std::to_string(kMaxChannels) + " channels are in use; this audio source stays silent");
    return -1;
}

// Voices are cut without a fade: a fading voice would go on reading this slot, which is reset here
// and may soon belong to another source.
void Mixer::ReleaseChannel(int channel) {
    if (channel < 0 || channel >= kMaxChannels) return;
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    StopVoices(channel, false, false);
    _channelSlots[channel] = ChannelSlot{};
}

int Mixer::StartVoice(int channel, std::shared_ptr<const AudioClip> clip, bool isMain, float scale, std::int64_t startFrame) {
    if (!clip || clip->Frames() == 0) return -1;
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = _voices[i];
        if (v.active) continue;
        // The slot may still own the stream of its last sound; overwriting the voice first would
        // lose the handle.
        CloseStream(v);
        int stream = -1;
        if (clip->IsStreamed()) {
            // Only the channel's main voice loops. A one-shot on a looping channel plays once.
            stream = _streams.Open(*clip, isMain && _channelSlots[channel].loop);
            if (stream < 0) return -1;
        }
        v = Voice{};
        v.stream = stream;
        v.active = true;
        v.isMain = isMain;
        v.channel = channel;
        v.scale = scale;
        // Must come before the move on the next line, which leaves clip null.
        v.clip = clip.get();
        v.hold = std::move(clip);
        v.start = startFrame;
        return i;
    }
    Log::Warning("Audio mixer: all " + std::to_string(kMaxVoices) + " voices are busy; a sound was dropped");
    return -1;
}

// The caller holds _mutex. With declick, a voice already heard starts its fade, one already fading
// keeps its countdown, and one not yet heard ends at once. Without declick, matching voices end
// immediately, fading or not.
void Mixer::StopVoices(int channel, bool mainOnly, bool declick) {
    for (Voice& v : _voices) {
        if (!v.active || v.channel != channel || (mainOnly && !v.isMain)) continue;
        // A voice that has not been heard yet has nothing to fade.
        if (declick && v.started && !v.stopping) {
            v.stopping = true;
            v.fade = kDeclickFrames;
        } else if (!declick || !v.started) {
            v.active = false;
        }
    }
}

void Mixer::Render(float* out, int frames) {
    if (frames <= 0) return;
    // MixBlock adds to the buffer, so it has to start at zero.
    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * kChannels);
    // Offline, the rings are filled here, so what is rendered never depends on a thread.
    const bool fillHere = !_streams.IsThreaded();
    int done = 0;
    while (done < frames) {
        // A request for 600 frames runs as blocks of 256, 256 and 88, with the lock released
        // between them.
        const int n = std::min(kBlockFrames, frames - done);
        if (fillHere) _streams.FillAll();
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        const std::int64_t blockStart = _clock.load(std::memory_order_relaxed);
        MixBlock<true>(out + static_cast<std::size_t>(done) * kChannels, n, blockStart);
        _clock.store(blockStart + n, std::memory_order_release);
        done += n;
    }
}

// The stream rings are not filled here, because MixBlock reads no samples when kWrite is false.
void Mixer::Advance(int frames) {
    int done = 0;
    while (done < frames) {
        const int n = std::min(kBlockFrames, frames - done);
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        const std::int64_t blockStart = _clock.load(std::memory_order_relaxed);
        MixBlock<false>(nullptr, n, blockStart);
        _clock.store(blockStart + n, std::memory_order_release);
        done += n;
    }
}

// Moves each active voice through one block, adding its sound to `out` when kWrite is true. The
// caller holds _mutex and stores the new clock afterwards.
template <bool kWrite>
void Mixer::MixBlock(float* out, int frames, std::int64_t blockStart) {
    const std::int64_t blockEnd = blockStart + frames;
    const float master = _groupVolume[static_cast<int>(MixerGroup::Master)];
    for (Voice& v : _voices) {
        if (!v.active) continue;
        const ChannelSlot& ch = _channelSlots[v.channel];
        const bool streamed = v.stream >= 0;
        if (v.start >= blockEnd) {  // scheduled for later
            if (streamed) _streams.SetConsumer(v.stream, 0, v.isMain && ch.loop);
            continue;
        }
        int first = 0;
        if (!v.started) {
            // A start time already past begins now, from the clip's first sample.
            if (v.start > blockStart) first = static_cast<int>(v.start - blockStart);
            v.started = true;
        }
        int last = frames;  // exclusive
        if (v.end < blockEnd) last = static_cast<int>(std::max<std::int64_t>(v.end - blockStart, 0));
        if (last <= first) {
            if (v.end <= blockStart + first) v.active = false;
            continue;
        }

        float gain = v.scale * ch.volume * master;
        // A channel routed to Master already has that volume in its gain; multiplying again would
        // turn 0.5 into 0.25.
        if (ch.group != MixerGroup::Master) gain *= _groupVolume[static_cast<int>(ch.group)];
        // A new voice has no previous gain, so it starts at its target instead of ramping up from
        // silence.
        const float fromGain = v.lastGain < 0.0f ? gain : v.lastGain;
        v.lastGain = gain;
        // Spreads a volume change over the frames heard. Going from 1.0 to 0.5 over 256 frames
        // moves about -0.002 per frame, and the next block starts exactly on 0.5.
        const float gainStep = (gain - fromGain) / static_cast<float>(last - first);

        const float* s = v.clip->Samples();
        const std::int64_t length = v.clip->Frames();
        // Pitch is the number of clip frames advanced per output frame: 2.0 plays at double speed,
        // 0.5 at half.
        const double step = ch.pitch;
        const bool loop = v.isMain && ch.loop;
        // A streamed voice reads only what its ring holds; the rest of the block is silence.
        const std::int64_t decoded = streamed ? _streams.Decoded(v.stream) : 0;
        bool starved = false;
        double pos = v.position;
        bool finished = false;
        for (int i = first; i < last; ++i) {
            if (pos >= static_cast<double>(length)) {
                if (!loop) {
                    finished = true;
                    break;
                }
                const double wrapped = std::fmod(pos, static_cast<double>(length));
                // fmod can drop several passes at once, and the base must grow by all of them.
                // With length 100 and pos 250.5, wrapped is 50.5, two passes are counted and
                // streamBase grows by 200.
                if (streamed) v.streamBase += static_cast<std::int64_t>(std::llround((pos - wrapped) / static_cast<double>(length))) * length;
                pos = wrapped;
            }
            if constexpr (!kWrite) {
                // Counts the fade down as the mixing path does, so a stopped voice ends on the
                // same frame in either mode.
                if (v.stopping && --v.fade <= 0) {
                    finished = true;
                    break;
                }
                pos += step;
                continue;
            }
            const std::int64_t idx = static_cast<std::int64_t>(pos);
            const float frac = static_cast<float>(pos - static_cast<double>(idx));
            float l, r;
            if (streamed) {
                const std::int64_t f = v.streamBase + idx;
                if (f < decoded) {
                    const float* p = _streams.Frame(v.stream, f);
                    l = p[0];
                    r = p[1];
                } else {
                    // The position still advances over missing frames, so a late decoder causes a
                    // gap and does not shift the music against the clock.
                    l = r = 0.0f;
                    starved = true;
                }
                if (frac != 0.0f && (idx + 1 < length || loop)) {
                    // The ring runs on past the loop's end: the next frame is the wrap.
                    float nl = 0.0f, nr = 0.0f;
                    if (f + 1 < decoded) {
                        const float* p = _streams.Frame(v.stream, f + 1);
                        nl = p[0];
                        nr = p[1];
                    } else {
                        starved = true;
                    }
                    l += frac * (nl - l);
                    r += frac * (nr - r);
                } else if (frac != 0.0f) {
                    // Past the last frame of a clip that does not loop comes silence, so a
                    // fraction of 0.25 keeps 0.75 of the sample.
                    l -= frac * l;
                    r -= frac * r;
                }
            } else {
                l = s[idx * 2];
                r = s[idx * 2 + 1];
            }
            // At a constant pitch of 1 the position stays whole and samples pass through without
            // blending.
            if (frac != 0.0f && !streamed) {
                // Interpolating across the end of a loop reads its first frame: seamless wrap.
                const std::int64_t nextIdx = idx + 1 < length ? idx + 1 : (loop ? 0 : -1);
                const float nl = nextIdx >= 0 ? s[nextIdx * 2] : 0.0f;
                const float nr = nextIdx >= 0 ? s[nextIdx * 2 + 1] : 0.0f;
                l += frac * (nl - l);
                r += frac * (nr - r);
            }
            float g = fromGain + gainStep * static_cast<float>(i - first);
            if (v.stopping) {
                // The fade runs from 96/96 down to 1/96, and the voice finishes after that last
                // quiet frame.
                g *= static_cast<float>(v.fade) / kDeclickFrames;
                if (--v.fade <= 0) {
                    finished = true;
                    out[i * 2] += l * g;
                    out[i * 2 + 1] += r * g;
                    break;
                }
            }
            out[i * 2] += l * g;
            out[i * 2 + 1] += r * g;
            pos += step;
        }
        v.position = pos;
        if (streamed) {
            // Reports the unwrapped position, since the position within the clip jumps back at
            // each loop.
            _streams.SetConsumer(v.stream, v.streamBase + static_cast<std::int64_t>(pos), loop);
            if (starved) _streams.CountUnderrun();
        }
        // Catches a clip whose last frame fell at the end of this block, so its voice does not
        // stay active into the next.
        if (!finished && pos >= static_cast<double>(length) && !loop) finished = true;
        if (finished || v.end <= blockStart + last) v.active = false;
    }
}

}  // namespace quibo
