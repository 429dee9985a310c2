// The Workshop at its busiest against the Workshop at rest, in one run: 20 vine groups
// burning, 200 bullets in flight and every door opening and closing, with the heap
// allocations of a steady frame (goal: none; bullets and flames come from pools).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets/Asset.h"
#include "engine/assets/SceneFile.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/DataPaths.h"
#include "game/GameTypes.h"
#include "game/items/Bullet.h"
#include "game/persistence/SaveSystem.h"
#include "game/world/ForestDoor.h"
#include "game/world/ObjectPool.h"
#include "game/world/VineGroup.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kVineGroups = 20;
constexpr int kBullets = 200;

struct Workshop {
    std::filesystem::path data;
    std::unique_ptr<Scene> scene;
    std::vector<ForestDoor*> doors;

    Workshop() {
        RegisterGameTypes();
        // The mixer on the frame clock, as in a headless run, so one-shots end and free their voices.
        AudioEngine::InitHeadless();
        data = std::filesystem::temp_directory_path() / ("quibo-bench-workshop-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        DataPaths::SetDataDirOverride(data.string());
        SaveSystem::ResetPaths();
        scene = SceneFile::Load(AssetPaths::Resolve("scenes/Workshop.json"), "Workshop");
        Scene::SetActive(scene.get());
        Frames(5);
        scene->FindObjectsOfType(doors);
    }
    ~Workshop() {
        scene.reset();
        Scene::SetActive(nullptr);
        DataPaths::SetDataDirOverride("");
        std::filesystem::remove_all(data);
    }
    void Frame() {
        scene->Frame(kFrame, kFrame);
        AudioEngine::AdvanceFrame(kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    void MakeBusy() {
        // Twenty groups, slowed so they burn for the whole measurement.
        Object* original = scene->Find("Vines0");
        std::vector<VineGroup*> groups{original->GetComponent<VineGroup>(), scene->Find("Vines1")->GetComponent<VineGroup>()};
        for (int i = 2; i < kVineGroups; ++i) {
            const float dx = -40.0f + 2.0f * static_cast<float>(i);
            Object& copy = Instantiate(*scene, *original, original->GetTransform().Position() + Vec3{dx, 0, 0}, 0);
            VineGroup* g = copy.GetComponent<VineGroup>();
            for (Vec2& p : g->burnPath.points) p.x += dx;
            g->id = 10 + i;
            groups.push_back(g);
        }
        Frames(1);
        for (VineGroup* g : groups) {
            g->burnSpeed = 0.02f;
            g->BurnVine(g->burnPath.points[2]);
        }
        // Bullets above the ceiling, where nothing stops them.
        Asset<Prefab> bullet = AssetRegistry::Load<Prefab>("prefabs/Bullet.json");
        ObjectPool* pool = ObjectPool::GetObjectPool();
        pool->Prewarm(bullet, kBullets);
        for (int i = 0; i < kBullets; ++i) {
            Object& b = pool->Take(bullet, Vec3{-8.0f + 0.3f * static_cast<float>(i % 200), 12.0f + 0.4f * static_cast<float>(i % 10), 0}, -90);
            b.GetComponent<Bullet>()->maxLifetime = 1e9f;
            Rigidbody2D* body = b.GetComponent<Rigidbody2D>();
            body->gravityScale = 0;
            b.GetComponent<Bullet>()->Shoot({0, 0});
            (void)body;
        }
        Frames(3);
    }
    /// Every door is sent the other way every half second.
    void MoveDoors(long frame) {
        if (frame % 30 != 0) return;
        for (ForestDoor* d : doors) {
            if (d->IsOpen()) d->Close();
            else d->Open();
        }
    }
};

void Run(benchmark::State& state, bool busy) {
    Workshop w;
    if (busy) w.MakeBusy();
    long allocations = 0, frames = 0;
    for (auto _ : state) {
        if (busy) w.MoveDoors(frames);
        const long before = test::AllocationCount();
        w.Frame();
        allocations += test::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
}

void BM_WorkshopIdle(benchmark::State& state) { Run(state, false); }
void BM_WorkshopBusy(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_WorkshopIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkshopBusy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
