// Cost of one device callback's worth of mixing (1024 frames) with many voices playing:
// the audio thread's whole budget for it is 21 ms, and it must stay a small part of that.
#include "engine/audio/AudioChannel.h"
#include "engine/audio/Mixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace quibo;

std::shared_ptr<const AudioClip> Tone(int frames) {
    std::vector<float> s(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) s[i * 2] = s[i * 2 + 1] = 0.1f * std::sin(i * 0.05f);
    return AudioClip::FromSamples("tone", std::move(s), 2, Mixer::kSampleRate);
}

void BM_MixCallback(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const bool pitched = state.range(1) != 0;
    Mixer mixer;
    std::vector<std::unique_ptr<AudioChannel>> channels;
    auto clip = Tone(48000);
    for (int i = 0; i < voices; ++i) {
        auto ch = std::make_unique<AudioChannel>(mixer);
        ch->SetClip(clip);
        ch->SetLoop(true);
        if (pitched) ch->SetPitch(1.0f + 0.01f * i);
        ch->Play();
        channels.push_back(std::move(ch));
    }
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        mixer.Render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024 * voices);
}
BENCHMARK(BM_MixCallback)->Args({8, 0})->Args({32, 0})->Args({32, 1})->Args({128, 1});

}  // namespace

BENCHMARK_MAIN();
