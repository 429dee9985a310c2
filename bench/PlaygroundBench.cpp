// The game a player runs, measured as one: the Playground's frames while a person walks the
// creature by its feet (the test driver's real pointer path), with every heap allocation of
// those frames counted (operator new, and malloc/calloc/realloc of the libraries too); and
// the Playground's first load in a fresh process against the bare work it cannot avoid
// (parsing the JSON files it reads and decoding the pictures and sounds it needs at start).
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
#include "engine/render/Image.h"
#include "game/GameTypes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------- walking frames

// One stride of the walk the steady-allocation test takes: the rear foot lifted past the
// front one (or the creature picked up by its front foot when it sat down), then a rest.
void Stride(PlaygroundSession& s) {
    const int rear = PlaygroundSession::At(s.Foot(0)).x < PlaygroundSession::At(s.Foot(1)).x ? 0 : 1;
    const Vec2 foot = PlaygroundSession::At(s.Foot(rear));
    const Vec2 front = PlaygroundSession::At(s.Foot(1 - rear));
    if (s.HeadDown())
        s.Drag(s.Foot(1 - rear), front + Vec2{0.2f, 1.2f}, front + Vec2{0.4f, 0.6f}, 10, 10);
    else
        s.Drag(s.Foot(rear), foot + Vec2{0.3f, 0.5f}, Vec2{front.x + 0.3f, front.y}, 10, 40);
    s.Steps(8);
}

struct Walk {
    TemporaryDataDir data{"quibo-bench-playground"};
    PlaygroundSession s;
    std::vector<double> frameSeconds;
    long news = 0, heap = 0, frames = 0;

    Walk() {
        AudioEngine::InitHeadless();
        s.Load([](nlohmann::json& d) {
            for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
        });
        s.Steps(60);  // the first second: settling, first contacts
        long newsAt = 0, heapAt = 0;
        Clock::time_point at;
        // Only the game's frame is measured: the driver's own work sits outside.
        s.beforeFrame = [&, this] {
            newsAt = test::AllocationCount();
            heapAt = test::HeapAllocationCount();
            at = Clock::now();
        };
        s.onFrame = [&, this] {
            frameSeconds.push_back(std::chrono::duration<double>(Clock::now() - at).count());
            news += test::AllocationCount() - newsAt;
            heap += test::HeapAllocationCount() - heapAt;
            ++frames;
        };
    }
};

void BM_PlaygroundWalkingFrame(benchmark::State& state) {
    RegisterGameTypes();
    Walk walk;
    for (auto _ : state) {
        Stride(walk.s);
        // The whole game frame as a player's machine runs it: the audio clock with it.
        AudioEngine::AdvanceFrame(PlaygroundSession::kStep);
    }
    const double frames = std::max<long>(walk.frames, 1);
    state.counters["frames"] = static_cast<double>(walk.frames);
    state.counters["frame_us_median"] = Median(walk.frameSeconds) * 1e6;
    state.counters["new_per_frame"] = static_cast<double>(walk.news) / frames;
    state.counters["heap_allocs_per_frame"] = static_cast<double>(walk.heap) / frames;
}

// ---------------------------------------------------------------- first load

// Every file the scene names at start, found the way the loader follows them: templates
// (.json, recursively), sound ids of the audio index, music tracks, and the sprite atlas.
struct Needs {
    std::vector<std::string> json;     // asset paths, parsed
    std::vector<std::string> effects;  // files of the audio index, decoded whole
    std::vector<std::string> music;    // files of the audio index, headers read
    std::vector<std::string> pictures; // atlas pages, decoded
};

Needs Collect(const std::string& scene) {
    Needs n;
    const std::string audioDir = std::filesystem::path(AssetPaths::Resolve("audio/index.json")).parent_path().string() + "/";
    nlohmann::json audio;
    std::ifstream(AssetPaths::Resolve("audio/index.json")) >> audio;
    std::set<std::string> seen;
    std::function<void(const nlohmann::json&)> walk;
    std::function<void(const std::string&)> file = [&](const std::string& path) {
        if (!seen.insert(path).second) return;
        n.json.push_back(path);
        walk(SceneFile::ReadJson(AssetPaths::Resolve(path)));
    };
    walk = [&](const nlohmann::json& j) {
        if (j.is_object() || j.is_array()) {
            for (const auto& v : j) walk(v);
            return;
        }
        if (!j.is_string()) return;
        const std::string s = j.get<std::string>();
        if (s.ends_with(".json") && std::filesystem::exists(AssetPaths::Resolve(s))) {
            file(s);
        } else if (audio["sounds"].contains(s) && seen.insert("sound:" + s).second) {
            n.effects.push_back(audioDir + audio["sounds"][s]["file"].get<std::string>());
        } else if (s.starts_with("music/") && seen.insert(s).second) {
            const std::string track = s.substr(6, s.find('/', 6) - 6);
            const std::string part = s.substr(s.rfind('/') + 1);
            if (audio["music"].contains(track) && audio["music"][track][part].is_string())
                n.music.push_back(audioDir + audio["music"][track][part].get<std::string>());
        }
    };
    file(scene);
    nlohmann::json atlas;
    const std::string atlasPath = AssetPaths::Resolve("art/sprites.json");
    std::ifstream(atlasPath) >> atlas;
    for (const auto& page : atlas["pages"])
        n.pictures.push_back(std::filesystem::path(atlasPath).parent_path().string() + "/" + page["file"].get<std::string>());
    return n;
}

void Bare(const Needs& n) {
    for (const std::string& path : n.json) benchmark::DoNotOptimize(SceneFile::ReadJson(AssetPaths::Resolve(path)));
    for (const std::string& path : n.pictures) {
        Image image;
        benchmark::DoNotOptimize(image.LoadPNG(path));
    }
    for (const std::string& path : n.effects) benchmark::DoNotOptimize(AudioClip::Load(path));
    for (const std::string& path : n.music) benchmark::DoNotOptimize(AudioClip::OpenStream(path));
}

// Runs `work` in a fresh child process (nothing cached yet, as on a player's first load) and
// returns its CPU seconds, measured inside the child.
double InFreshProcess(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return 0.0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        work();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        const double seconds = static_cast<double>(b.tv_sec - a.tv_sec) + 1e-9 * static_cast<double>(b.tv_nsec - a.tv_nsec);
        if (write(fds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double seconds = 0.0;
    if (read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = 0.0;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

void BM_PlaygroundLoadVsBareParseAndDecode(benchmark::State& state) {
    RegisterGameTypes();
    const std::string scene = PlaygroundSession::kPlayground;
    const Needs needs = Collect(scene);
    std::vector<double> load, bare, ratio;
    bool loadFirst = true;
    for (auto _ : state) {
        const auto loadOnce = [&] {
            return InFreshProcess([&] {
                auto s = SceneFile::Load(AssetPaths::Resolve(scene), "Playground");
                benchmark::DoNotOptimize(s.get());
            });
        };
        const auto bareOnce = [&] { return InFreshProcess([&] { Bare(needs); }); };
        double l, b;
        if (loadFirst) {
            l = loadOnce();
            b = bareOnce();
        } else {
            b = bareOnce();
            l = loadOnce();
        }
        loadFirst = !loadFirst;
        load.push_back(l);
        bare.push_back(b);
        ratio.push_back(b > 0 ? l / b : 0.0);
    }
    state.counters["load_ms"] = Median(load) * 1e3;
    state.counters["bare_ms"] = Median(bare) * 1e3;
    state.counters["load_over_bare"] = Median(ratio);
    state.counters["files_parsed"] = static_cast<double>(needs.json.size());
    state.counters["pictures"] = static_cast<double>(needs.pictures.size());
    state.counters["sounds"] = static_cast<double>(needs.effects.size() + needs.music.size());
}
// First: the children of a process that has loaded the scene would find it cached.
BENCHMARK(BM_PlaygroundLoadVsBareParseAndDecode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlaygroundWalkingFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
