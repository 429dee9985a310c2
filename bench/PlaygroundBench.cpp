// The game a player runs, measured as one: the Playground's frames while a person walks the
// creature by its feet (the test driver's real pointer path), with every heap allocation of
// those frames counted (operator new, and malloc/calloc/realloc of the libraries too); and
// the Playground's first load in a fresh process against the bare work it cannot avoid
// (parsing the JSON files it reads and decoding the pictures and sounds it needs at start).
//
// Ratios are printed as counters; each is the median over repetitions taken in one run,
// the two sides alternating so that drift of the machine falls on both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/assets/SceneFile.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Scene.h"
#include "engine/platform/DataDirectoryLock.h"
#include "engine/render/Image.h"
#include "game/GameTypes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PlaygroundSession.h"
#include "bench/SceneCost.h"

namespace quibo {
namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- walking frames

struct Walk {
    TemporaryDataDir data{"quibo-bench-playground"};
    PlaygroundSession s;
    std::vector<double> frameSeconds, frameCpuSeconds;
    long news = 0, heap = 0, frames = 0;

    Walk() {
        // The game takes its data directory when it starts, before any scene loads.
        DataDirectoryLock::Acquire(data.Path().string());
        AudioEngine::InitHeadless();
        s.Load([](nlohmann::json& d) {
            for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
        });
        s.Steps(60);  // the first second: settling, first contacts
        long newsAt = 0, heapAt = 0;
        Clock::time_point at;
        double cpuAt = 0;
        // Only the game's frame is measured: the driver's own work sits outside.
        s.beforeFrame = [&, this] {
            newsAt = test::AllocationCount();
            heapAt = test::HeapAllocationCount();
            at = Clock::now();
            cpuAt = bench::ThreadCpuSeconds();
        };
        s.onFrame = [&, this] {
            const double seconds = std::chrono::duration<double>(Clock::now() - at).count();
            const double cpu = bench::ThreadCpuSeconds() - cpuAt;
            // Counted before the figures are stored: the lists' own growth is not the game's.
            news += test::AllocationCount() - newsAt;
            heap += test::HeapAllocationCount() - heapAt;
            frameSeconds.push_back(seconds);
            frameCpuSeconds.push_back(cpu);
            ++frames;
        };
    }
    ~Walk() { DataDirectoryLock::Release(data.Path().string()); }
};

void BM_PlaygroundWalkingFrame(benchmark::State& state) {
    RegisterGameTypes();
    Walk walk;
    for (auto _ : state) {
        walk.s.Stride();
        // The whole game frame as a player's machine runs it: the audio clock with it.
        AudioEngine::AdvanceFrame(PlaygroundSession::kStep);
    }
    const double frames = std::max<long>(walk.frames, 1);
    state.counters["frames"] = static_cast<double>(walk.frames);
    state.counters["frame_us_median"] = bench::Median(walk.frameSeconds) * 1e6;
    state.counters["frame_cpu_us_median"] = bench::Median(walk.frameCpuSeconds) * 1e6;
    state.counters["new_per_frame"] = static_cast<double>(walk.news) / frames;
    state.counters["heap_allocs_per_frame"] = static_cast<double>(walk.heap) / frames;
}

// ---------------------------------------------------------------- first load

void BM_PlaygroundLoadVsBareParseAndDecode(benchmark::State& state) {
    RegisterGameTypes();
    bench::LoadVersusBare(state, PlaygroundSession::kPlayground, "Playground");
}
// First: the children of a process that has loaded the scene would find it cached.
BENCHMARK(BM_PlaygroundLoadVsBareParseAndDecode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlaygroundWalkingFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
