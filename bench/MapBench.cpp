// The map's own work in one frame of the playground: the fog following the creature (a new fog
// pixel every frame, its texture uploaded), and a pen stroke held across the open map (a line
// segment each frame, the mark texture uploaded), with the eraser's widening for comparison.
// Goal: small beside a physics step (~100 µs), and no heap allocation per frame.
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Pointer.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "game/GameTypes.h"
#include "game/creature/Quibo.h"
#include "game/hud/Map.h"
#include "game/persistence/SaveSystem.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {
namespace {

struct Playground {
    std::filesystem::path dir;
    std::unique_ptr<Scene> scene;
    Map* map = nullptr;

    Playground() {
        RegisterGameTypes();
        dir = std::filesystem::temp_directory_path() / ("quibo-mapbench-" + std::to_string(::getpid()));
        DataPaths::SetDataDirOverride(dir.string());
        SaveSystem::ResetPaths();
        Screen::SetSize(1280, 720);
        Load();
    }
    ~Playground() {
        Scene::SetActive(nullptr);
        scene.reset();
        DataPaths::SetDataDirOverride("");
        std::filesystem::remove_all(dir);
    }
    void Load() {
        Scene::SetActive(nullptr);
        scene.reset();
        const std::string path = AssetPaths::Resolve("scenes/Playground.json");
        scene = SceneFile::Build(SceneFile::ReadJson(path), path, "Playground");
        Scene::SetActive(scene.get());
        SceneFile::Activate(*scene);
        map = scene->FindObjectOfType<Map>();
        Pointer::Reset();
        scene->Frame(0.02f, 0.02f);
    }
};

void Report(benchmark::State& state, long allocations, long frames) {
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
}

void BM_MapFogFrame(benchmark::State& state) {
    Playground p;
    Quibo* quibo = p.scene->FindObjectOfType<Quibo>();
    const float step = Map::FogPixelUnits / p.map->scale;  // one fog pixel in world units
    long allocations = 0, frames = 0;
    int x = 0, y = 0;
    for (auto _ : state) {
        // A new pixel every frame, row after row; once the whole fog is lifted, a fresh level.
        if (++x == Map::MapSize) {
            x = 0;
            if (++y == Map::MapSize) {
                state.PauseTiming();
                p.Load();
                quibo = p.scene->FindObjectOfType<Quibo>();
                y = 0;
                state.ResumeTiming();
            }
        }
        const Vec2 world{((x + 0.5f) * Map::FogPixelUnits - p.map->offset.x) / p.map->scale,
                         ((y + 0.5f) * Map::FogPixelUnits - p.map->offset.y) / p.map->scale};
        quibo->GetTransform().SetPosition(world);
        const long before = test::AllocationCount();
        p.map->Update();
        allocations += test::AllocationCount() - before;
        ++frames;
        benchmark::DoNotOptimize(step);
    }
    Report(state, allocations, frames);
}
BENCHMARK(BM_MapFogFrame)->Unit(benchmark::kMicrosecond);

// state.range(0): 1 pen, 0 eraser.
void BM_MapStrokeFrame(benchmark::State& state) {
    Playground p;
    p.map->OpenMap();
    p.map->SetPenUI(state.range(0) == 1);
    const ui::UiRect area = ui::RectTransform::ScreenRectOf(p.map->markImage->GetObject());
    auto at = [&](float u, float v) { return Vec2{area.min.x + u * area.Width(), area.min.y + v * area.Height()}; };
    Pointer::BeginFrame();
    Pointer::Press(Pointer::Primary, at(0.05f, 0.5f));
    p.map->Update();
    long allocations = 0, frames = 0;
    int i = 0;
    for (auto _ : state) {
        // A zigzag across the whole drawing area, about 14 mark pixels per frame.
        const float u = 0.05f + 0.9f * static_cast<float>(i % 64) / 64.0f;
        const float v = (i / 64) % 2 ? 0.3f + 0.4f * static_cast<float>(i % 8) / 8.0f : 0.7f - 0.4f * static_cast<float>(i % 8) / 8.0f;
        ++i;
        Pointer::BeginFrame();
        Pointer::Move(at(u, v));
        const long before = test::AllocationCount();
        p.map->Update();
        allocations += test::AllocationCount() - before;
        ++frames;
    }
    Pointer::Reset();
    Report(state, allocations, frames);
    state.SetLabel(state.range(0) == 1 ? "pen" : "eraser");
}
BENCHMARK(BM_MapStrokeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
