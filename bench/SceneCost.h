#pragma once
// What the scene benchmarks share: a scene's first load in a fresh process against the bare
// work it cannot avoid (parsing the JSON files it reads, decoding the pictures and sounds it
// needs at start), and medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/assets/SceneFile.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/AssetPaths.h"
#include "engine/render/Texture.h"

namespace quibo::bench {

/// CPU seconds of the calling thread: on a shared machine a frame's wall time also holds
/// whatever else ran meanwhile.
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every file the scene names at start, found the way the loader follows them: templates
// (.json, recursively), sound ids of the audio index, music tracks, and the atlas pages that
// hold the sprites it names.
struct Needs {
    std::vector<std::string> json;     // asset paths, parsed
    std::vector<std::string> effects;  // files of the audio index, decoded whole
    std::vector<std::string> music;    // files of the audio index, headers read
    std::vector<std::string> pictures; // atlas pages, decoded
};

inline Needs Collect(const std::string& scene) {
    Needs n;
    const std::string audioDir = std::filesystem::path(AssetPaths::Resolve("audio/index.json")).parent_path().string() + "/";
    nlohmann::json audio;
    std::ifstream(AssetPaths::Resolve("audio/index.json")) >> audio;
    nlohmann::json atlas;
    const std::string atlasPath = AssetPaths::Resolve("art/sprites.json");
    std::ifstream(atlasPath) >> atlas;
    std::map<std::string, int> pageOfSprite;
    for (const auto& sprite : atlas["sprites"]) pageOfSprite[sprite["name"].get<std::string>()] = sprite.value("page", 0);
    std::set<int> pages;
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
        if (const auto sprite = pageOfSprite.find(s); sprite != pageOfSprite.end()) pages.insert(sprite->second);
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
    for (const int page : pages)
        n.pictures.push_back(std::filesystem::path(atlasPath).parent_path().string() + "/" +
                             atlas["pages"][static_cast<std::size_t>(page)]["file"].get<std::string>());
    return n;
}

// The bare side decodes each page with the game's own decoder, one after another on this
// thread, into a texture that is never uploaded.
inline void Bare(const Needs& n) {
    for (const std::string& path : n.json) benchmark::DoNotOptimize(SceneFile::ReadJson(AssetPaths::Resolve(path)));
    for (const std::string& path : n.pictures) benchmark::DoNotOptimize(Texture::LoadPNG(path));
    for (const std::string& path : n.effects) benchmark::DoNotOptimize(AudioClip::Load(path));
    for (const std::string& path : n.music) benchmark::DoNotOptimize(AudioClip::OpenStream(path));
}

struct Seconds {
    double cpu = 0.0;   // every thread of the process
    double wall = 0.0;
};

// Runs `work` in a fresh child process (nothing cached yet, as on a player's first load) and
// returns its CPU seconds (all its threads) and wall seconds, measured inside the child.
inline Seconds InFreshProcess(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        timespec a{}, b{}, wa{}, wb{};
        clock_gettime(CLOCK_MONOTONIC, &wa);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        work();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        clock_gettime(CLOCK_MONOTONIC, &wb);
        auto span = [](const timespec& from, const timespec& to) {
            return static_cast<double>(to.tv_sec - from.tv_sec) + 1e-9 * static_cast<double>(to.tv_nsec - from.tv_nsec);
        };
        const Seconds seconds{span(a, b), span(wa, wb)};
        if (write(fds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Seconds seconds;
    if (read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = {};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

/// A scene's first load against the bare parse and decode of what it needs, each in a fresh
/// process, alternating which goes first; the ratio is the median of the rounds' ratios.
/// The load is the one of a game that draws: its atlas pages decode on background threads
/// while the scene is built, and the load counts as done once they are decoded; its CPU time
/// is that of all its threads, so the ratio compares work with work, and the wall times show
/// what the parallel decode gains.
inline void LoadVersusBare(benchmark::State& state, const std::string& scene, const std::string& name) {
    const Needs needs = Collect(scene);
    std::vector<double> load, bare, ratio, loadWall, bareWall;
    bool loadFirst = true;
    for (auto _ : state) {
        const auto loadOnce = [&] {
            return InFreshProcess([&] {
                Texture::decodeAhead = true;
                auto s = SceneFile::Load(AssetPaths::Resolve(scene), name);
                Texture::WaitForDecodesAhead();
                benchmark::DoNotOptimize(s.get());
            });
        };
        const auto bareOnce = [&] { return InFreshProcess([&] { Bare(needs); }); };
        Seconds l, b;
        if (loadFirst) {
            l = loadOnce();
            b = bareOnce();
        } else {
            b = bareOnce();
            l = loadOnce();
        }
        loadFirst = !loadFirst;
        load.push_back(l.cpu);
        bare.push_back(b.cpu);
        loadWall.push_back(l.wall);
        bareWall.push_back(b.wall);
        ratio.push_back(b.cpu > 0 ? l.cpu / b.cpu : 0.0);
    }
    state.counters["load_ms"] = Median(load) * 1e3;
    state.counters["bare_ms"] = Median(bare) * 1e3;
    state.counters["load_wall_ms"] = Median(loadWall) * 1e3;
    state.counters["bare_wall_ms"] = Median(bareWall) * 1e3;
    state.counters["load_over_bare"] = Median(ratio);
    state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
    state.counters["files_parsed"] = static_cast<double>(needs.json.size());
    state.counters["pictures"] = static_cast<double>(needs.pictures.size());
    state.counters["sounds"] = static_cast<double>(needs.effects.size() + needs.music.size());
}

}  // namespace quibo::bench
