#pragma once
// Test helper: runs a scene and the engine's mixer together on the frame clock, as the
// headless app does (the scene's frame, then that frame's samples), and keeps every sample
// mixed so tests can assert on the output, sample by sample.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Scene.h"

namespace quibo::test {

class OfflineAudio {
public:
    static constexpr int kRate = Mixer::kSampleRate;
    /// A 50 Hz frame: exactly 960 samples.
    static constexpr int kFrameSamples = 960;

    OfflineAudio() { AudioEngine::InitHeadless(); }

    /// One scene frame of `samples` samples of game time, then those samples of sound.
    void Frame(Scene& scene, int samples = kFrameSamples) {
        const float dt = static_cast<float>(samples) / kRate;
        scene.Frame(dt, dt);
        Render(samples);
    }
    void Frames(Scene& scene, int count) {
        for (int i = 0; i < count; ++i) Frame(scene);
    }
    /// Mixes `samples` more samples without running the scene.
    void Render(int samples) {
        const std::size_t at = _out.size();
        _out.resize(at + static_cast<std::size_t>(samples) * 2);
        AudioEngine::GetMixer().Render(_out.data() + at, samples);
        AudioEngine::GetMixer().ReleaseFinished();
    }
    /// Samples mixed so far: the index the next sound started now will begin on.
    std::int64_t Now() const { return static_cast<std::int64_t>(_out.size() / 2); }
    float Left(std::int64_t sample) const { return _out.at(static_cast<std::size_t>(sample) * 2); }

private:
    std::vector<float> _out;
};

/// A mono clip of `samples` samples whose value at i is f(i), as a named asset.
template <class F>
Asset<AudioClip> MakeClip(const std::string& name, int samples, F f) {
    std::vector<float> s(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) s[static_cast<std::size_t>(i)] = f(i);
    auto clip = AudioClip::FromSamples(name, std::move(s), 1, Mixer::kSampleRate);
    return Asset<AudioClip>(std::const_pointer_cast<AudioClip>(clip), name);
}

inline Asset<AudioClip> ConstantClip(const std::string& name, int samples, float value) {
    return MakeClip(name, samples, [value](int) { return value; });
}

}  // namespace quibo::test
