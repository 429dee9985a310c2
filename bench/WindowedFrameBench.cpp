// The frame a player's window presents: the Playground walked by its feet, each frame whole
// (update, physics, drawing the world and the HUD, present) in a shown 1280×720 window,
// against the bare draw of the same frame: every batch of triangles that frame handed the
// renderer, replayed straight through SDL_RenderGeometry and presented. Both sides wait for
// the renderer at the end (a one-pixel read-back), so the drawing is inside each figure.
//
// Goal: the game's frame at most 1.5× its bare draw. The figure depends on the window
// system, so run it twice:
//   SDL_VIDEODRIVER=offscreen ./bench/bench_WindowedFrameBench
//   xvfb-run -a -s "-screen 0 1280x720x24" env SDL_VIDEODRIVER=x11 ./bench/bench_WindowedFrameBench
// (the label says which driver ran). The bare side is replayed right after each game frame,
// so the two sides of a pair see the same machine; the ratio is the median of the frames'.
// The game's side also pays for copying its triangles aside for the replay: the ratio
// errs against the game, never for it.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/SceneCost.h"
#include "engine/audio/AudioEngine.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRenderer.h"
#include "game/GameTypes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

using Clock = std::chrono::steady_clock;

// The triangles of one frame, as the renderer was handed them.
struct Capture {
    struct Call {
        SDL_Texture* texture;
        SDL_BlendMode blend;
        std::size_t firstVertex, vertexCount, firstIndex, indexCount;
    };
    std::vector<Call> calls;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    void Clear() {
        calls.clear();
        vertices.clear();
        indices.clear();
    }
    void Add(SDL_Texture* texture, int blend, const SDL_Vertex* v, int vertexCount, const int* i, int indexCount) {
        calls.push_back({texture, static_cast<SDL_BlendMode>(blend), vertices.size(), static_cast<std::size_t>(vertexCount), indices.size(),
                         static_cast<std::size_t>(indexCount)});
        vertices.insert(vertices.end(), v, v + vertexCount);
        indices.insert(indices.end(), i, i + indexCount);
    }
    // The least any renderer of these triangles does: set each call's state, hand it over.
    void Replay(RenderDevice& device) const {
        SDL_Renderer* r = device.Renderer();
        for (const Call& c : calls) {
            if (c.texture) SDL_SetTextureBlendMode(c.texture, c.blend);
            else SDL_SetRenderDrawBlendMode(r, c.blend);
            SDL_RenderGeometry(r, c.texture, vertices.data() + c.firstVertex, static_cast<int>(c.vertexCount), indices.data() + c.firstIndex,
                               static_cast<int>(c.indexCount));
        }
    }
};

struct Window {
    RenderDevice device;
    ui::UiRenderer ui;
    Capture capture;
    // What the GL driver allocates inside the present and the wait for the renderer (where
    // SDL hands it the frame's draws), apart from the game's own.
    test::AllocationsInside driver;
    bool open = false;
    Window() {
        RenderDeviceSettings settings;
        settings.width = 1280;
        settings.height = 720;
        settings.resizable = false;
        settings.vsync = false;  // a frame's own cost, not the display's rate
        settings.highDpi = false;
        open = device.Open(settings);
        capture.vertices.reserve(1 << 16);
        capture.indices.reserve(1 << 17);
        capture.calls.reserve(1 << 10);
        device.SetGeometryTap([this](SDL_Texture* t, int blend, const SDL_Vertex* v, int nv, const int* i, int ni) {
            capture.Add(t, blend, v, nv, i, ni);
        });
        RenderSystem::SetDevice(&device);
        RenderSystem::SetOverlay([this](Scene& scene, RenderDevice& d) {
            ui.Draw(d, scene);
            driver.Inside([&] { d.EndFrame(); });
        });
    }
    ~Window() {
        RenderSystem::SetOverlay(nullptr);
        RenderSystem::SetDevice(nullptr);
        device.SetGeometryTap({});
    }
};

void BM_WindowedFrameVsBareDraw(benchmark::State& state) {
    RegisterGameTypes();
    AudioEngine::InitHeadless();
    TemporaryDataDir data("quibo-bench-windowed");
    Window window;
    if (!window.open) return state.SkipWithError("no window");
    PlaygroundSession s;
    if (!s.Load([](nlohmann::json& d) {
            for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
        }))
        return state.SkipWithError("the Playground does not load");
    s.Steps(60);  // the first second: settling, first contacts

    std::vector<double> game, bare, gameCpu, bareCpu, ratio, ratioCpu;
    long heap = 0, heapAt = 0, driver = 0, driverAt = 0, frames = 0;
    Clock::time_point at;
    double cpuAt = 0;
    s.beforeFrame = [&] {
        window.capture.Clear();
        heapAt = test::HeapAllocationCount();
        driverAt = window.driver.Count();
        at = Clock::now();
        cpuAt = bench::ThreadCpuSeconds();
    };
    s.onFrame = [&] {
        window.driver.Inside([&] { window.device.Finish(); });
        const double g = std::chrono::duration<double>(Clock::now() - at).count();
        const double gc = bench::ThreadCpuSeconds() - cpuAt;
        heap += test::HeapAllocationCount() - heapAt;
        driver += window.driver.Count() - driverAt;
        ++frames;
        const auto b0 = Clock::now();
        const double bc0 = bench::ThreadCpuSeconds();
        window.device.BeginFrame({0, 0, 0, 1});
        window.capture.Replay(window.device);
        window.device.EndFrame();
        window.device.Finish();
        const double b = std::chrono::duration<double>(Clock::now() - b0).count();
        const double bc = bench::ThreadCpuSeconds() - bc0;
        game.push_back(g);
        bare.push_back(b);
        gameCpu.push_back(gc);
        bareCpu.push_back(bc);
        if (b > 0) ratio.push_back(g / b);
        if (bc > 0) ratioCpu.push_back(gc / bc);
    };
    for (auto _ : state) s.Stride();
    s.beforeFrame = {};
    s.onFrame = {};
    s.Unload();

    state.counters["frames"] = static_cast<double>(frames);
    state.counters["draw_calls"] = static_cast<double>(window.capture.calls.size());
    state.counters["game_frame_us"] = bench::Median(game) * 1e6;
    state.counters["bare_draw_us"] = bench::Median(bare) * 1e6;
    state.counters["game_cpu_us"] = bench::Median(gameCpu) * 1e6;
    state.counters["bare_cpu_us"] = bench::Median(bareCpu) * 1e6;
    state.counters["frame_over_bare"] = bench::Median(ratio);
    state.counters["frame_over_bare_cpu"] = bench::Median(ratioCpu);
    const double perFrame = frames ? 1.0 / static_cast<double>(frames) : 0.0;
    state.counters["heap_allocs_per_frame"] = static_cast<double>(heap) * perFrame;
    state.counters["game_allocs_per_frame"] = static_cast<double>(heap - driver) * perFrame;
    state.counters["driver_allocs_per_frame"] = static_cast<double>(driver) * perFrame;
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?") + " " +
                   std::string(window.device.RendererName()) + " " + std::to_string(window.device.PixelWidth()) + "x" +
                   std::to_string(window.device.PixelHeight()));
}
BENCHMARK(BM_WindowedFrameVsBareDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
