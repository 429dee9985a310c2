// One hint clip's frames decoded and uploaded at its own size, as the hint panel plays it:
// Theora decode, RGBA conversion, the texture upload and the device copy. Goal: at most 10%
// of a 60 fps frame (1.67 ms) per frame on one core, and no heap allocation per frame.
#include <string>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/video/TheoraDecoder.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {
namespace {

void BM_HintClipFrame(benchmark::State& state) {
    const std::string path = std::string(QUIBO_SOURCE_ASSET_DIR) + "/video/hint_walk.ogv";
    TheoraDecoder decoder;
    std::string error;
    if (!decoder.Open(path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RenderDevice device;
    RenderDeviceSettings settings;
    settings.hidden = true;
    settings.vsync = false;
    settings.highDpi = false;
    const bool drawn = device.Open(settings);
    auto texture = Texture::Create(decoder.Width(), decoder.Height(), TextureFormat::RGBA32, FilterMode::Bilinear);
    long allocations = 0, frames = 0;
    for (auto _ : state) {
        const long before = test::AllocationCount();
        if (!decoder.DecodeNext()) {
            decoder.Rewind();
            decoder.DecodeNext();
        }
        texture->UploadRGBA(decoder.Pixels());
        if (drawn) benchmark::DoNotOptimize(texture->GetHandle(device));
        allocations += test::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
    // The share of a 60 fps frame one clip frame takes (0.1 is the goal).
    state.counters["budget_share"] = benchmark::Counter(static_cast<double>(frames) / 60.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(decoder.Width()) + "x" + std::to_string(decoder.Height()) + (drawn ? "" : ", no device"));
}
BENCHMARK(BM_HintClipFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
