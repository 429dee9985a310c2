// The game a player runs, measured as one: the Playground's frames while a person walks the
// creature by its feet (the test driver's real pointer path), with every heap allocation of
// those frames counted (operator new, and malloc/calloc/realloc of the libraries too); and
// the Playground's first load in a fresh process against the bare work it cannot avoid
// (parsing the JSON files it reads and decoding the pictures and sounds it needs at start).
// And the bag's road drawn as the game draws it: the glue taken through the bag onto a leg,
// the bag closed, a walk, the bag opened again, with the game's own allocations per frame
// after the first second (the GL driver's inside the present counted apart).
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
#include "engine/input/Pointer.h"
#include "engine/platform/DataDirectoryLock.h"
#include "engine/render/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/GameTypes.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/hud/Bag.h"
#include "game/hud/ItemGrid.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PlaygroundSession.h"
#include "tests/support/DrawnView.h"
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

// ---------------------------------------------------------------- the bag's road

// Where the frames of the road fall: each frame's allocations are put to the step it is in.
enum class Stage { FirstOpen, FitAndClose, Walk, Reopen, Count };
constexpr const char* kStageNames[] = {"first_open", "fit_and_close", "walk", "reopen"};

struct BagRoad {
    TemporaryDataDir data{"quibo-bench-bag"};
    PlaygroundSession s;
    test::DrawnView view;
    Bag* bag = nullptr;
    Stage at = Stage::FirstOpen;
    long game[static_cast<int>(Stage::Count)] = {};
    long frames = 0, worst = 0;
    Stage worstStage = Stage::FirstOpen;

    BagRoad() { DataDirectoryLock::Acquire(data.Path().string()); }
    ~BagRoad() {
        s.beforeFrame = {};
        s.onFrame = {};
        s.Unload();
        DataDirectoryLock::Release(data.Path().string());
    }

    Vec2 CentreOf(const std::string& path) {
        Object* o = s.GetScene().Find(path);
        return o ? ui::RectTransform::ScreenRectOf(*o).Center() : Vec2{-100, -100};
    }
    Vec2 SlotAt(const char* frame) { return CentreOf(std::string("BagHUD/Canvas/Panel/") + frame); }
    void Click(Vec2 p) {
        s.Frame([&] { Pointer::Move(p); });
        s.Frame([&] { Pointer::Press(Pointer::Primary, p); });
        s.Frame([&] { Pointer::Release(Pointer::Primary, p); });
    }
    // The button slides while the bag is open: like a person, wait for it to rest.
    void ClickBagButton() {
        Vec2 last = CentreOf("BagHUD/Canvas/BagButton");
        for (int i = 0; i < 200; ++i) {
            s.Steps(1);
            const Vec2 now = CentreOf("BagHUD/Canvas/BagButton");
            const bool resting = (now - last).Length() < 0.5f;
            last = now;
            if (resting) break;
        }
        Click(last);
    }
    void Drag(const char* from, const char* to) {
        const Vec2 a = SlotAt(from), b = SlotAt(to);
        s.Frame([&] { Pointer::Move(a); });
        s.Frame([&] { Pointer::Press(Pointer::Primary, a); });
        s.Frame([&] { Pointer::Move((a + b) * 0.5f); });
        s.Frame([&] { Pointer::Move(b); });
        s.Frame([&] { Pointer::Release(Pointer::Primary, b); });
    }
    ItemType Holds(const char* frame) {
        Object* o = s.GetScene().Find(std::string("BagHUD/Canvas/Panel/") + frame + "/Holder/Grid");
        return o ? o->GetComponent<ItemGrid>()->CurrentItemType() : ItemType::None;
    }

    /// Plays the road; an empty string when it went as a player's would, else what went wrong.
    std::string Play() {
        Pointer::Move({-100, -100});
        // A creature with its second left leg grown, standing at the glue picker.
        if (!s.Load([](nlohmann::json& d) {
                d["legStates"][LegIndex(BodyType::L2)] = true;
                d["playerPositionX"] = 15;
                d["playerPositionY"] = 1.2;
            }))
            return "the Playground does not load";
        bag = s.GetScene().FindObjectOfType<Bag>();
        if (!bag) return "no bag";
        s.Steps(60);  // the first second: settling, first contacts, the first drawing states
        long heapAt = 0, driverAt = 0;
        s.beforeFrame = [&] {
            heapAt = test::HeapAllocationCount();
            driverAt = view.driver.Count();
        };
        s.onFrame = [&] {
            const long own = test::HeapAllocationCount() - heapAt - (view.driver.Count() - driverAt);
            game[static_cast<int>(at)] += own;
            if (own > worst) {
                worst = own;
                worstStage = at;
            }
            ++frames;
        };
        at = Stage::FirstOpen;
        ClickBagButton();
        s.Steps(20);
        if (!bag->IsBagOpened()) return "the bag did not open";
        if (Holds("Temp") != ItemType::Glue) return "the bag does not hold the glue";
        at = Stage::FitAndClose;
        Drag("Temp", "L2");
        if (Holds("L2") != ItemType::Glue) return "the glue did not go onto L2";
        ClickBagButton();
        s.Steps(50);
        if (bag->IsBagOpened()) return "the bag did not close";
        Leg* l2 = s.GetQuibo()->GetLeg(LegIndex(BodyType::L2));
        if (!l2 || l2->CurrentItemType() != ItemType::Glue) return "the glue is not on L2";
        at = Stage::Walk;
        for (int i = 0; i < 3; ++i) s.Stride();
        at = Stage::Reopen;
        ClickBagButton();
        s.Steps(20);
        if (!bag->IsBagOpened()) return "the bag did not open again";
        ClickBagButton();
        s.Steps(20);
        if (bag->IsBagOpened()) return "the bag did not close again";
        return {};
    }
};

void BM_PlaygroundBagRoad(benchmark::State& state) {
    RegisterGameTypes();
    AudioEngine::InitHeadless();
    for (auto _ : state) {
        BagRoad road;
        if (!road.view.open) return state.SkipWithError("no drawing target");
        if (const std::string fault = road.Play(); !fault.empty()) return state.SkipWithError(fault.c_str());
        long total = 0;
        for (int i = 0; i < static_cast<int>(Stage::Count); ++i) {
            state.counters[std::string(kStageNames[i]) + "_game_allocs"] = static_cast<double>(road.game[i]);
            total += road.game[i];
        }
        state.counters["frames"] = static_cast<double>(road.frames);
        state.counters["game_allocs_per_frame"] = static_cast<double>(total) / static_cast<double>(std::max<long>(road.frames, 1));
        state.counters["worst_frame_game_allocs"] = static_cast<double>(road.worst);
        state.counters["driver_allocs_per_frame"] =
            static_cast<double>(road.view.driver.Count()) / static_cast<double>(std::max<long>(road.frames, 1));
        state.SetLabel(std::string("worst frame in ") + kStageNames[static_cast<int>(road.worstStage)]);
    }
}

// ---------------------------------------------------------------- first load

void BM_PlaygroundLoadVsBareParseAndDecode(benchmark::State& state) {
    RegisterGameTypes();
    bench::LoadVersusBare(state, PlaygroundSession::kPlayground, "Playground");
}
// First: the children of a process that has loaded the scene would find it cached.
BENCHMARK(BM_PlaygroundLoadVsBareParseAndDecode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlaygroundWalkingFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaygroundBagRoad)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
