// Music at scene load and while it plays: opening a track for streaming (what a scene load
// does now: the files' bytes and headers) against decoding it whole (what it did before), in
// one run and alternating; and the decoding a streamed track costs while it plays, per second
// of music (offline rendering, the ring refilled by the mixer itself).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/SceneCost.h"
#include "engine/audio/AudioChannel.h"
#include "engine/audio/Mixer.h"
#include "engine/core/AssetPaths.h"

namespace quibo {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> TitleTrack() {
    const std::string index = AssetPaths::Resolve("audio/index.json");
    nlohmann::json j;
    std::ifstream(index) >> j;
    const std::string dir = std::filesystem::path(index).parent_path().string() + "/";
    return {dir + j["music"]["title"]["intro"].get<std::string>(), dir + j["music"]["title"]["loop"].get<std::string>()};
}

void BM_TitleTrackOpenStreamedVsDecodedWhole(benchmark::State& state) {
    const std::vector<std::string> files = TitleTrack();
    std::vector<double> streamed, whole, ratio;
    bool streamFirst = true;
    for (auto _ : state) {
        double s = 0, w = 0;
        for (int side = 0; side < 2; ++side) {
            const bool doStream = (side == 0) == streamFirst;
            const auto t0 = Clock::now();
            for (const std::string& f : files) benchmark::DoNotOptimize(doStream ? AudioClip::OpenStream(f) : AudioClip::Load(f));
            (doStream ? s : w) = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        streamFirst = !streamFirst;
        streamed.push_back(s);
        whole.push_back(w);
        ratio.push_back(s > 0 ? w / s : 0);
    }
    state.counters["streamed_ms"] = bench::Median(streamed) * 1e3;
    state.counters["decoded_whole_ms"] = bench::Median(whole) * 1e3;
    state.counters["whole_over_streamed"] = bench::Median(ratio);
}
BENCHMARK(BM_TitleTrackOpenStreamedVsDecodedWhole)->Unit(benchmark::kMillisecond);

void BM_StreamedLoopPlaying(benchmark::State& state) {
    auto loop = AudioClip::OpenStream(TitleTrack()[1]);
    Mixer mixer;
    AudioChannel ch(mixer);
    ch.SetClip(loop);
    ch.SetLoop(true);
    ch.Play();
    std::vector<float> out(1024 * 2);
    for (auto _ : state) mixer.Render(out.data(), 1024);
    // Items are seconds of music: the rate is how many times faster than real time it runs.
    state.SetItemsProcessed(state.iterations() * 1024 / Mixer::kSampleRate);
    state.counters["underruns"] = static_cast<double>(mixer.Streams().Underruns());
}
BENCHMARK(BM_StreamedLoopPlaying)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
