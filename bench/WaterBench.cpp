// A 40-unit water surface (401 samples) under a steady stream of bodies, and the same surface
// asleep: the surface's own cost per physics step (asleep it should cost nothing) and heap
// allocations per steady frame (goal 0).
#include <benchmark/benchmark.h>

#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/core/Layers.h"
#include "game/GameTypes.h"
#include "game/world/SimpleWaterSurface.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {
namespace {

// The scene a benchmark runs in. The constructor makes it the active scene and the destructor
// clears that again, so two pools must not overlap. The scene owns the objects behind water and
// stones.
struct Pool {
    Scene scene;
    SimpleWaterSurface* water = nullptr;
    std::vector<Rigidbody2D*> stones;

    explicit Pool(int stoneCount) {
        RegisterGameTypes();
        Scene::SetActive(&scene);
        Object& o = scene.CreateObject("Pool");
        o.SetLayer(Layers::NameToLayer("Water"));
        o.GetTransform().SetPosition(Vec2{0, -1});
        // Centred at y = -1 and 2 high, the trigger reaches from -2 to 0, so its top edge lies
        // level with the surface line set below.
        auto* box = o.AddComponent<BoxCollider2D>();
        box->size = {40, 2};
        box->isTrigger = true;
        o.AddComponent<LineRenderer>();
        water = o.AddComponent<SimpleWaterSurface>();
        water->startPoint = {-20, 0};
        water->endPoint = {20, 0};
        for (int i = 0; i < stoneCount; ++i) {
            Object& s = scene.CreateObject("Stone");
            s.SetLayer(Layers::NameToLayer("Obstacle"));
            s.SetTag("Slippy");
            auto* body = s.AddComponent<Rigidbody2D>();
            // Without gravity the stones keep the speeds that Stream gives them.
            body->gravityScale = 0;
            s.AddComponent<CircleCollider2D>()->radius = 0.2f;
            stones.push_back(body);
        }
        // Places the stones before the first step, which runs here so that the scene's start-up
        // work stays out of the measured loop.
        Stream(0);
        scene.Frame(0.02f, 0.02f);
    }
    ~Pool() { Scene::SetActive(nullptr); }
    /// Every stone bobs through the surface at its own place: a steady stream of pushes.
    void Stream(long frame) {
        for (size_t i = 0; i < stones.size(); ++i) {
            // With 8 stones the spacing is 38 / 8 = 4.75, so they stand from x = -19 to 14.25,
            // inside the surface's ends at ±20. With no stones the loop never divides.
            const float x = -19.0f + 38.0f * static_cast<float>(i) / static_cast<float>(stones.size());
            // The direction flips every 25 frames, half a second at 0.02 s a step, and neighbours
            // move oppositely: at frame 0 stone 0 goes down and stone 1 up, at frame 25 the
            // reverse.
            const bool down = ((frame / 25) + static_cast<long>(i)) % 2 == 0;
            // Put back on each call, so a stone's movement never adds up over a long run.
            stones[i]->SetPosition({x, -0.3f});
            stones[i]->SetVelocity({0.5f, down ? -2.0f : 2.0f});
        }
    }
};

void BM_WaterAwake(benchmark::State& state) {
    Pool p(8);
    long allocations = 0, frames = 0;
    for (auto _ : state) {
        p.Stream(frames);
        // Counted from here so that moving the stones adds no allocations to the figure, though
        // their time is still measured.
        const long before = test::AllocationCount();
        p.scene.Frame(0.02f, 0.02f);
        allocations += test::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
    state.counters["awake"] = p.water->IsSleeping() ? 0 : 1;
}
BENCHMARK(BM_WaterAwake)->Unit(benchmark::kMicrosecond);

void BM_WaterAsleep(benchmark::State& state) {
    Pool p(0);
    long allocations = 0, frames = 0;
    // Taken after the constructor's own frame, so the counter below shows only steps simulated
    // during the loop; 0 means the surface slept throughout.
    const int simulated = p.water->SimulatedFrames();
    for (auto _ : state) {
        const long before = test::AllocationCount();
        p.scene.Frame(0.02f, 0.02f);
        allocations += test::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
    state.counters["simulated_frames"] = p.water->SimulatedFrames() - simulated;
}
BENCHMARK(BM_WaterAsleep)->Unit(benchmark::kMicrosecond);

/// The surface's own step alone, awake, without physics or the rest of the frame.
void BM_WaterSurfaceStepOnly(benchmark::State& state) {
    Pool p(0);
    for (auto _ : state) {
        // A fresh wave before each update keeps the surface from settling; its cost is part of the
        // measured time.
        p.water->CreateWaveAtPosition({0, 0}, {0, -1});
        p.water->Update();
    }
}
BENCHMARK(BM_WaterSurfaceStepOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
