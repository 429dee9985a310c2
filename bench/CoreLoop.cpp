// The frame loop's own cost: 1,000 components with no-op updates and 200 routines waiting on
// frames, and the heap allocations of a steady-state frame (goal: none).
#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {
namespace {

class Idle : public Component {
public:
    void Update() override {}
    void FixedUpdate() override {}
    void LateUpdate() override {}
};

class Waiter : public Component {
public:
    Routine Loop() {
        for (;;) co_await NextFrame();
    }
    void Start() override { StartRoutine(Loop()); }
};

std::unique_ptr<Scene> MakeScene() {
    auto scene = std::make_unique<Scene>("Bench");
    for (int i = 0; i < 1000; ++i) scene->CreateObject("Idle").AddComponent<Idle>();
    for (int i = 0; i < 200; ++i) scene->CreateObject("Waiter").AddComponent<Waiter>();
    for (int i = 0; i < 3; ++i) scene->Frame(1.0f / 60.0f, 1.0f / 60.0f);  // past every Start
    return scene;
}

void BM_FrameLoop(benchmark::State& state) {
    auto scene = MakeScene();
    long allocations = 0;
    long frames = 0;
    for (auto _ : state) {
        long before = test::AllocationCount();
        scene->Frame(1.0f / 60.0f, 1.0f / 60.0f);
        allocations += test::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_FrameLoop);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
