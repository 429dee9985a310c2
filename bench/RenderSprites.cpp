// 5,000 atlas sprites in one frame through SpriteBatch, against a hand-batched
// SDL_RenderGeometry of the same quads (one call per run of sprites on one atlas page, the
// least a draw that keeps their order can make). Goal: the batcher costs at most 1.15× the
// raw calls in CPU time of the submitting thread.
// Both sides end with a one-pixel read-back so that the GPU work is inside the timing.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/render/Camera2D.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteBatch.h"

namespace quibo {
namespace {

constexpr int SpriteCount = 5000;

struct Scene {
    RenderDevice device;
    SpriteAtlas atlas;
    Camera2D camera;
    std::vector<const Sprite*> sprites;
    std::vector<SpriteDraw> draws;
    std::vector<SDL_Vertex> rawVertices;
    std::vector<int> rawIndices;
    // Where each run of quads on one atlas page starts (indices), and its page: the sprites
    // come from every page, so a raw draw that keeps their order binds each page in turn.
    std::vector<std::pair<int, const Texture*>> rawRuns;
    bool ok = false;

    Scene() {
        RenderDeviceSettings settings;
        settings.width = 1280;
        settings.height = 720;
        settings.hidden = true;
        settings.vsync = false;
        settings.highDpi = false;
        if (!device.Open(settings)) return;
        char* base = SDL_GetBasePath();
        const std::string index = std::string(base ? base : "./") + "../assets/art/sprites.json";
        SDL_free(base);
        if (!atlas.Load(index)) return;
        camera.SetViewport(device.PixelWidth(), device.PixelHeight());
        camera.orthographicSize = 5;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-8.5f, 8.5f), y(-4.8f, 4.8f), angle(0, 360), scale(0.4f, 1.0f);
        const auto all = atlas.Sprites();
        for (int i = 0; i < SpriteCount; ++i) {
            const Sprite& s = all[static_cast<std::size_t>(i) % all.size()];
            sprites.push_back(&s);
            const float k = scale(rng);
            draws.push_back(SpriteDraw{{x(rng), y(rng)}, angle(rng), {k, k}, (i & 1) != 0, false, Color::White()});
        }
        BuildRawQuads();
        ok = true;
    }

    // The raw side: the same quads in one buffer, transformed again every frame as any
    // renderer of moving sprites must.
    void BuildRawQuads() {
        rawVertices.clear();
        rawIndices.clear();
        rawRuns.clear();
        const Affine2D toPixels = camera.WorldToPixels();
        for (int i = 0; i < SpriteCount; ++i) {
            const Sprite& s = *sprites[static_cast<std::size_t>(i)];
            const SpriteDraw& d = draws[static_cast<std::size_t>(i)];
            const Affine2D m = toPixels * Affine2D::TRS(d.position, d.rotation, d.scale);
            const Vec2 size = s.Size();
            const float x0 = -s.pivot.x * size.x, y0 = -s.pivot.y * size.y, x1 = x0 + size.x, y1 = y0 + size.y;
            const float tw = static_cast<float>(s.texture->Width()), th = static_cast<float>(s.texture->Height());
            const float u0 = s.rect.x / tw, u1 = (s.rect.x + s.rect.width) / tw, v0 = s.rect.y / th, v1 = (s.rect.y + s.rect.height) / th;
            const Vec2 p[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}), m.Apply({x0, y1})};
            const Vec2 uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
            if (rawRuns.empty() || rawRuns.back().second != s.texture)
                rawRuns.emplace_back(static_cast<int>(rawIndices.size()), s.texture);
            const int b = static_cast<int>(rawVertices.size());
            for (int c = 0; c < 4; ++c) rawVertices.push_back({{p[c].x, p[c].y}, {255, 255, 255, 255}, {uv[c].x, uv[c].y}});
            for (int k : {b, b + 1, b + 2, b, b + 2, b + 3}) rawIndices.push_back(k);
        }
    }

    void BatchedFrame(SpriteBatch& batch) {
        device.BeginFrame({0.8f, 0.9f, 0.75f, 1});
        batch.Begin(camera);
        for (int i = 0; i < SpriteCount; ++i) batch.DrawSprite(*sprites[static_cast<std::size_t>(i)], draws[static_cast<std::size_t>(i)], {0, 0});
        batch.End();
        device.Finish();
    }
    void RawFrame() {
        device.BeginFrame({0.8f, 0.9f, 0.75f, 1});
        BuildRawQuads();
        // One call per run of a page, each handed only its own vertices (SDL walks every
        // vertex it is given), indices made relative to the run's first.
        for (std::size_t r = 0; r < rawRuns.size(); ++r) {
            const int from = rawRuns[r].first;
            const int to = r + 1 < rawRuns.size() ? rawRuns[r + 1].first : static_cast<int>(rawIndices.size());
            const int firstVertex = from / 6 * 4;
            for (int k = from; k < to; ++k) rawIndices[static_cast<std::size_t>(k)] -= firstVertex;
            SDL_RenderGeometry(device.Renderer(), rawRuns[r].second->GetHandle(device), rawVertices.data() + firstVertex,
                               (to - from) / 6 * 4, rawIndices.data() + from, to - from);
        }
        device.Finish();
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

void BM_SpriteBatch(benchmark::State& state) {
    Scene& scene = GetScene();
    if (!scene.ok) return state.SkipWithError("no renderer or atlas");
    SpriteBatch batch(scene.device);
    for (auto _ : state) scene.BatchedFrame(batch);
    state.counters["draw_calls"] = batch.LastStats().drawCalls;
    state.SetItemsProcessed(state.iterations() * SpriteCount);
    state.SetLabel(std::string(scene.device.RendererName()));
}
BENCHMARK(BM_SpriteBatch)->Unit(benchmark::kMillisecond);

void BM_RawGeometry(benchmark::State& state) {
    Scene& scene = GetScene();
    if (!scene.ok) return state.SkipWithError("no renderer or atlas");
    for (auto _ : state) scene.RawFrame();
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}
BENCHMARK(BM_RawGeometry)->Unit(benchmark::kMillisecond);

double ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Both sides alternately in the same run (each round in the other order), so the ratio is not
// skewed by drift. Beside wall time, the CPU time of the submitting thread: the rasteriser
// (llvmpipe's own threads) is the same on both sides and hides what the batcher costs.
void BM_BatchOverRaw(benchmark::State& state) {
    Scene& scene = GetScene();
    if (!scene.ok) return state.SkipWithError("no renderer or atlas");
    SpriteBatch batch(scene.device);
    scene.BatchedFrame(batch);
    scene.RawFrame();
    std::vector<double> wall, cpu, batchCpu, rawCpu;
    using Clock = std::chrono::steady_clock;
    bool batchFirst = true;
    for (auto _ : state) {
        double bw = 0, rw = 0, bc = 0, rc = 0;
        for (int side = 0; side < 2; ++side) {
            const bool doBatch = (side == 0) == batchFirst;
            const auto t0 = Clock::now();
            const double c0 = ThreadCpuMicros();
            if (doBatch) scene.BatchedFrame(batch);
            else scene.RawFrame();
            const double c = ThreadCpuMicros() - c0;
            const double w = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            (doBatch ? bw : rw) = w;
            (doBatch ? bc : rc) = c;
        }
        batchFirst = !batchFirst;
        wall.push_back(rw > 0 ? bw / rw : 0);
        cpu.push_back(rc > 0 ? bc / rc : 0);
        batchCpu.push_back(bc);
        rawCpu.push_back(rc);
    }
    state.counters["batch_cpu_us"] = Median(batchCpu);
    state.counters["raw_cpu_us"] = Median(rawCpu);
    state.counters["ratio_wall"] = Median(wall);
    state.counters["ratio_cpu"] = Median(cpu);
}
BENCHMARK(BM_BatchOverRaw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
