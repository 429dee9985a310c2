// A title → level → title round trip through the start button and the HUD's exit, as the
// app runs it: frames back to back, the scene switch polled after each. Measured:
//   to_level_ms   the start button's press to the level's first frame (fade-out included);
//   parse_ms, decode_ms  parsing the level's scene file and decoding the sprite pages it draws
//                 from, in the same run (goal: to_level_ms at most 2 × their sum, the "ratio";
//                 the pages are already loaded for the title, so the transfer only parses);
//   max_frame_ms  the longest main-thread frame during either transfer (goal: at most two
//                 frame times, 33 ms, since loading runs off the main thread).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/assets/SceneFile.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"
#include "engine/render/Image.h"
#include "engine/ui/EventSystem.h"
#include "game/GameTypes.h"
#include "game/hud/HUDFunction.h"
#include "game/hud/Menu.h"
#include "game/persistence/SaveSystem.h"
#include "game/presentation/SceneTransfer.h"

namespace quibo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Runner {
    std::unique_ptr<Scene> scene;
    double maxFrameMs = 0;

    double Frame() {
        const auto t0 = Clock::now();
        Pointer::BeginFrame();
        scene->Frame(kFrame, kFrame);
        SceneManager::PollSwitch(scene);
        const double ms = Ms(Clock::now() - t0);
        maxFrameMs = std::max(maxFrameMs, ms);
        return ms;
    }
    bool TakesInput() {
        ui::EventSystem* events = ui::EventSystem::Current();
        return events && events->Enabled();
    }
    /// Frames until `name` runs; the loader has its own thread, which the frames leave room for.
    bool RunUntil(const std::string& name) {
        for (int i = 0; i < 100000 && scene->Name() != name; ++i) {
            Frame();
            std::this_thread::yield();
        }
        return scene->Name() == name;
    }
    /// Frames until the scene takes input (at least one, so that its start steps have run).
    void Settle() {
        for (int i = 0; i < 600; ++i) {
            Frame();
            if (TakesInput()) return;
        }
    }
};

struct Bare {
    double parseMs = 0, decodeMs = 0;
};

Bare BareLevelCost() {
    Bare bare;
    const auto t0 = Clock::now();
    nlohmann::json data = SceneFile::ReadJson(SceneManager::PathFor("SampleScene"));
    benchmark::DoNotOptimize(data);
    const auto t1 = Clock::now();
    bare.parseMs = Ms(t1 - t0);
    for (int page = 0;; ++page) {
        const std::string path = AssetPaths::Resolve("art/sprites_" + std::to_string(page) + ".png");
        if (!std::filesystem::exists(path)) break;
        Image image;
        if (!image.LoadPNG(path)) break;
        benchmark::DoNotOptimize(image);
    }
    bare.decodeMs = Ms(Clock::now() - t1);
    return bare;
}

void BM_TitleLevelTitle(benchmark::State& state) {
    RegisterGameTypes();
    Log::SetConsole(false);
    Screen::SetSize(1280, 720);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quibo-transfer-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    DataPaths::SetDataDirOverride(dir.string());
    SaveSystem::ResetPaths();

    Runner run;
    run.scene = SceneManager::LoadNow("MainMenu");
    run.Settle();
    double toLevel = 0, parse = 0, decode = 0, roundTrip = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        run.scene->FindObjectOfType<Menu>()->StartGame();
        if (!run.RunUntil("SampleScene")) {
            state.SkipWithError("the level never came");
            break;
        }
        run.Frame();  // the level's first frame: its creature and input are live
        const double ms = Ms(Clock::now() - start);
        toLevel += ms;
        state.SetIterationTime(ms / 1000.0);
        run.Settle();
        run.scene->FindObjectOfType<HUDFunction>()->ExitToMainMenu();
        if (!run.RunUntil("MainMenu")) {
            state.SkipWithError("the title never came back");
            break;
        }
        run.Settle();
        roundTrip += Ms(Clock::now() - start);
        const Bare b = BareLevelCost();
        parse += b.parseMs;
        decode += b.decodeMs;
    }
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["to_level_ms"] = toLevel / n;
    state.counters["parse_ms"] = parse / n;
    state.counters["decode_ms"] = decode / n;
    state.counters["ratio"] = parse + decode > 0 ? toLevel / (parse + decode) : 0;
    state.counters["round_trip_ms"] = roundTrip / n;
    state.counters["max_frame_ms"] = run.maxFrameMs;

    SceneManager::WaitForPending();
    Scene::SetActive(nullptr);
    run.scene.reset();
    DataPaths::SetDataDirOverride("");
    SaveSystem::ResetPaths();
    std::filesystem::remove_all(dir);
    Log::SetConsole(true);
}
BENCHMARK(BM_TitleLevelTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
