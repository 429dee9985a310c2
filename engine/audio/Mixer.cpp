#include "engine/audio/Mixer.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quibo {

Mixer::Mixer() { _groupVolume.fill(1.0f); }

std::int64_t Mixer::ToFrame(double dspTime) {
    if (!std::isfinite(dspTime)) return dspTime > 0 ? kNever : 0;
    const double f = std::round(dspTime * kSampleRate);
    if (f >= 9.0e18) return kNever;
    if (f <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

void Mixer::SetGroupVolume(MixerGroup group, float volume) {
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

void Mixer::ReleaseFinished() {
    // Moved out under the lock, destroyed after it: freeing a large clip must not hold
    // up the audio thread.
    std::array<std::shared_ptr<const AudioClip>, kMaxVoices> released;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        for (int i = 0; i < kMaxVoices; ++i) {
            Voice& v = _voices[i];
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
        v = Voice{};
        v.active = true;
        v.isMain = isMain;
        v.channel = channel;
        v.scale = scale;
        v.clip = clip.get();
        v.hold = std::move(clip);
        v.start = startFrame;
        return i;
    }
    Log::Warning("Audio mixer: all " + std::to_string(kMaxVoices) + " voices are busy; a sound was dropped");
    return -1;
}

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
    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * kChannels);
    int done = 0;
    while (done < frames) {
        const int n = std::min(kBlockFrames, frames - done);
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        const std::int64_t blockStart = _clock.load(std::memory_order_relaxed);
        MixBlock<true>(out + static_cast<std::size_t>(done) * kChannels, n, blockStart);
        _clock.store(blockStart + n, std::memory_order_release);
        done += n;
    }
}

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

template <bool kWrite>
void Mixer::MixBlock(float* out, int frames, std::int64_t blockStart) {
    const std::int64_t blockEnd = blockStart + frames;
    const float master = _groupVolume[static_cast<int>(MixerGroup::Master)];
    for (Voice& v : _voices) {
        if (!v.active) continue;
        if (v.start >= blockEnd) continue;  // scheduled for later
        const ChannelSlot& ch = _channelSlots[v.channel];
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
        if (ch.group != MixerGroup::Master) gain *= _groupVolume[static_cast<int>(ch.group)];
        const float fromGain = v.lastGain < 0.0f ? gain : v.lastGain;
        v.lastGain = gain;
        const float gainStep = (gain - fromGain) / static_cast<float>(last - first);

        const float* s = v.clip->Samples();
        const std::int64_t length = v.clip->Frames();
        const double step = ch.pitch;
        const bool loop = v.isMain && ch.loop;
        double pos = v.position;
        bool finished = false;
        for (int i = first; i < last; ++i) {
            if (pos >= static_cast<double>(length)) {
                if (!loop) {
                    finished = true;
                    break;
                }
                pos = std::fmod(pos, static_cast<double>(length));
            }
            if constexpr (!kWrite) {
                if (v.stopping && --v.fade <= 0) {
                    finished = true;
                    break;
                }
                pos += step;
                continue;
            }
            const std::int64_t idx = static_cast<std::int64_t>(pos);
            const float frac = static_cast<float>(pos - static_cast<double>(idx));
            float l = s[idx * 2], r = s[idx * 2 + 1];
            if (frac != 0.0f) {
                // Interpolating across the end of a loop reads its first frame: seamless wrap.
                const std::int64_t nextIdx = idx + 1 < length ? idx + 1 : (loop ? 0 : -1);
                const float nl = nextIdx >= 0 ? s[nextIdx * 2] : 0.0f;
                const float nr = nextIdx >= 0 ? s[nextIdx * 2 + 1] : 0.0f;
                l += frac * (nl - l);
                r += frac * (nr - r);
            }
            float g = fromGain + gainStep * static_cast<float>(i - first);
            if (v.stopping) {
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
        if (!finished && pos >= static_cast<double>(length) && !loop) finished = true;
        if (finished || v.end <= blockStart + last) v.active = false;
    }
}

}  // namespace quibo
