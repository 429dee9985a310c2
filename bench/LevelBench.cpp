// The forest level as a player runs it: the creature standing in each section in turn (a game
// brought back there after the break), its steady frames drawn as the game draws them (world,
// then HUD, presented), against the idle Playground drawn the same way in the same run; heap
// allocations per steady frame, the game's own apart from the GL driver's inside the present;
// and the level's first load against the bare parse and decode of what it needs (goal: at
// most 2x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/DrawnView.h"
#include "bench/SceneCost.h"
#include "engine/audio/AudioEngine.h"
#include "game/GameTypes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kLevel = "scenes/SampleScene.json";
constexpr int kSettle = 40;
int g_measured = 60;
// A smoke run (make test asks for a tiny --benchmark_min_time) only checks that it works:
// two sections, fewer frames, one load each.
bool g_quick = false;

struct Place {
    const char* name;
    float x, y;
};
// A point on the floor of each section (assets/scenes/SampleScene.md).
constexpr Place kPlaces[] = {{"canopy", 10, 1}, {"root_tunnel", 40, -8}, {"mossy_steps", 60, -4.5f}, {"ember_hollow", 80, -2.9f},
                             {"gallery", 125, -7}, {"wing_lake", 154, -4.5f}, {"legs_gate", 200, -7}, {"sky_climb", 215, -7}};

using View = test::DrawnView;

struct Steady {
    double frameSeconds = 0;
    double frameCpuSeconds = 0;  // of the thread that runs and draws the frame
    double allocationsPerFrame = 0;  // every heap allocation, the GL driver's included
    double driverPerFrame = 0;       // of those, made inside the present (the GL driver's)
    double newPerFrame = 0;          // operator new: the game's and the engine's own
    double GamePerFrame() const { return allocationsPerFrame - driverPerFrame; }
};

Steady Measure(PlaygroundSession& s, const View& view) {
    s.Steps(kSettle);
    std::vector<double> times, cpuTimes;
    times.reserve(static_cast<std::size_t>(g_measured));
    cpuTimes.reserve(static_cast<std::size_t>(g_measured));
    long heapAt = 0, heap = 0, newAt = 0, news = 0, driverAt = 0, driver = 0;
    Clock::time_point at;
    double cpuAt = 0;
    s.beforeFrame = [&] {
        heapAt = test::HeapAllocationCount();
        newAt = test::AllocationCount();
        driverAt = view.driver.Count();
        at = Clock::now();
        cpuAt = bench::ThreadCpuSeconds();
    };
    s.onFrame = [&] {
        times.push_back(std::chrono::duration<double>(Clock::now() - at).count());
        cpuTimes.push_back(bench::ThreadCpuSeconds() - cpuAt);
        heap += test::HeapAllocationCount() - heapAt;
        news += test::AllocationCount() - newAt;
        driver += view.driver.Count() - driverAt;
    };
    s.Steps(g_measured);
    s.beforeFrame = {};
    s.onFrame = {};
    return {bench::Median(times), bench::Median(cpuTimes), static_cast<double>(heap) / g_measured,
            static_cast<double>(driver) / g_measured, static_cast<double>(news) / g_measured};
}

void BM_LevelLoadVsBareParseAndDecode(benchmark::State& state) {
    RegisterGameTypes();
    if (g_quick) {
        // One round only.
        for (auto _ : state) benchmark::DoNotOptimize(bench::InFreshProcess([] {}));
        return;
    }
    bench::LoadVersusBare(state, kLevel, "SampleScene");
}

void BM_LevelSectionsVsIdlePlayground(benchmark::State& state) {
    RegisterGameTypes();
    AudioEngine::InitHeadless();
    TemporaryDataDir data("quibo-bench-level");
    PlaygroundSession s;
    View view;
    if (!view.open) return state.SkipWithError("no drawing target");
    std::vector<double> ratios;
    double busiest = 0, idle = 0, idleCpu = 0;
    Steady busiestSection;
    // The game's own allocations in the section that makes the most: the goal holds everywhere.
    double mostGame = 0;
    std::string busiestName, mostGameName = "none";
    for (auto _ : state) {
        data.Clear();
        if (!s.Load()) return state.SkipWithError("the Playground does not load");
        const Steady playground = Measure(s, view);
        Steady worst;
        for (const Place& p : kPlaces) {
            if (g_quick && std::string(p.name) != "canopy" && std::string(p.name) != "mossy_steps") continue;
            data.Clear();
            const bool loaded = s.Load(
                [&](nlohmann::json& d) {
                    d["firstHasBeenBroken"] = true;
                    d["playerPositionX"] = p.x;
                    d["playerPositionY"] = p.y;
                },
                kLevel);
            if (!loaded) return state.SkipWithError("the level does not load");
            const Steady m = Measure(s, view);
            state.counters[std::string(p.name) + "_us"] = m.frameSeconds * 1e6;
            if (m.GamePerFrame() > mostGame) {
                mostGame = m.GamePerFrame();
                mostGameName = p.name;
            }
            state.counters[std::string(p.name) + "_cpu_us"] = m.frameCpuSeconds * 1e6;
            if (m.frameSeconds > worst.frameSeconds) {
                worst = m;
                busiestName = p.name;
            }
        }
        idle = playground.frameSeconds;
        idleCpu = playground.frameCpuSeconds;
        busiest = worst.frameSeconds;
        busiestSection = worst;
        ratios.push_back(idle > 0 ? busiest / idle : 0);
    }
    s.Unload();
    state.counters["playground_idle_us"] = idle * 1e6;
    state.counters["playground_idle_cpu_us"] = idleCpu * 1e6;
    state.counters["busiest_us"] = busiest * 1e6;
    state.counters["busiest_over_idle_playground"] = bench::Median(ratios);
    state.counters["busiest_heap_allocs_per_frame"] = busiestSection.allocationsPerFrame;
    state.counters["busiest_game_allocs_per_frame"] = busiestSection.GamePerFrame();
    state.counters["busiest_driver_allocs_per_frame"] = busiestSection.driverPerFrame;
    state.counters["busiest_new_per_frame"] = busiestSection.newPerFrame;
    state.counters["most_game_allocs_per_frame"] = mostGame;
    state.SetLabel("busiest: " + busiestName + "; most game allocations: " + mostGameName);
}

// First: the children of a process that has loaded the level would find it cached.
BENCHMARK(BM_LevelLoadVsBareParseAndDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LevelSectionsVsIdlePlayground)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quibo

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("--benchmark_min_time=") && std::atof(a.c_str() + 21) < 0.1) quibo::g_quick = true;
    }
    if (quibo::g_quick) quibo::g_measured = 20;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
