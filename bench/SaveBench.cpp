// Saving and loading the slot file. The save is measured against a raw durable replace of
// the same bytes written with bare system calls (a temporary file, write, fsync, rename over
// the old file, fsync of the directory): the least any crash-safe save can do. The two
// alternate, each round in the other order, and the ratio is the median of the rounds'
// ratios; goal: at most 1.2. The files live in the working directory, so that fsync meets
// a real disk rather than tmpfs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/FileSystem.h"
#include "game/persistence/SaveDataSerializer.h"
#include "game/persistence/SaveSystem.h"

namespace quibo {
namespace {

// Fixed contents, so every benchmark here saves, loads or codes the same record. The two masks
// repeat a short pattern rather than one value: every third bit of the map is set (1366 of 4096)
// and every seventh of the mark (9363 of 65536).
SaveData FullRecord() {
    SaveData d;
    d.playerPositionX = 10.5f;
    d.bodyStates = std::vector<bool>{true, true, true};
    d.legStates = std::vector<bool>(6, true);
    d.itemTypes = std::vector<ItemType>{ItemType::None, ItemType::Glue, ItemType::Torch, ItemType::Hammer,
                                        ItemType::Gun, ItemType::Wing, ItemType::Stick, ItemType::Apple, ItemType::Shell};
    d.wingState = 2;
    d.targetStates = std::vector<bool>(24, true);
    d.vineGroupStates = std::vector<bool>(12, false);
    d.stoneStates = std::vector<bool>(16, true);
    d.itemPickerStates = std::vector<bool>(40, false);
    d.itemPickerPositionsX = std::vector<float>(40, 1.25f);
    d.itemPickerPositionsY = std::vector<float>(40, -3.5f);
    std::vector<bool> map(4096), mark(65536);
    for (size_t i = 0; i < map.size(); ++i) map[i] = i % 3 == 0;
    for (size_t i = 0; i < mark.size(); ++i) mark[i] = i % 7 == 0;
    d.mapMask = map;
    d.markMask = mark;
    d.unlockedHints = std::vector<int32_t>{0, 1, 2, 3};
    return d;
}

// Points the process-wide data directory at a new directory for as long as the object lives. A
// benchmark declares it before its first save, and one must not overlap another, since the
// destructor clears the override for everyone. Both ends reset the save system's paths only after
// changing the override.
class BenchDir {
public:
    BenchDir() {
        std::string pattern = (std::filesystem::current_path() / "save-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
        Log::SetConsole(false);
        DataPaths::SetDataDirOverride(path);
        SaveSystem::ResetPaths();
    }
    ~BenchDir() {
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the process from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
        Log::SetConsole(true);
    }
    std::string path;
};

bool RawDurableReplace(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary file sits beside its target, so the rename stays within one file system and
    // replaces the old file in one step.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // The call stands before `&& ok` so that it runs even after a failed write; the close below is
    // written the same way, so the descriptor is always given back.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // Here `ok` comes first: after any failure the rename is skipped and the old file keeps its
    // name and contents. Renaming before the data is synced could leave the name on an incomplete
    // file after a crash.
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    const int dir = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    ok = ::fsync(dir) == 0 && ok;
    ::close(dir);
    return ok;
}

// Sorts its own copy, so the caller's rounds keep their order. An even count gives the upper of
// the two middle values: {1, 2, 3, 4} gives 3.
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_SaveVersusRawDurableReplace(benchmark::State& state) {
    BenchDir dir;
    const SaveData record = FullRecord();
    const std::vector<uint8_t> bytes = SaveDataSerializer::Serialize(record);
    const std::string raw = dir.path + "/raw.sav";
    // One untimed write on each side first, so that the timed rounds replace an existing file
    // rather than create one.
    SaveSystem::SavePlayer(record, 0, "");
    RawDurableReplace(raw, bytes);
    using Clock = std::chrono::steady_clock;
    std::vector<double> save, bare, ratio;
    bool saveFirst = true;
    for (auto _ : state) {
        double s = 0, r = 0;
        for (int side = 0; side < 2; ++side) {
            // With saveFirst true, side 0 saves and side 1 writes raw; with it false, side 0
            // writes raw and side 1 saves.
            const bool doSave = (side == 0) == saveFirst;
            const auto t0 = Clock::now();
            if (doSave ? !SaveSystem::SavePlayer(record, 0, "") : !RawDurableReplace(raw, bytes)) state.SkipWithError("write failed");
            (doSave ? s : r) = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        saveFirst = !saveFirst;
        save.push_back(s);
        bare.push_back(r);
        ratio.push_back(r > 0 ? s / r : 0);
    }
    state.counters["save_us"] = Median(save) * 1e6;
    state.counters["raw_us"] = Median(bare) * 1e6;
    state.counters["ratio"] = Median(ratio);
    std::vector<double> sorted = ratio;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        state.counters["ratio_p10"] = sorted[sorted.size() / 10];
        // Multiplying before dividing keeps the index below the size: 50 rounds read entries 5 and
        // 45, a single round reads entry 0 for both.
        state.counters["ratio_p90"] = sorted[sorted.size() * 9 / 10];
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
// Real time, because a thread waiting in fsync uses hardly any CPU. The reported time covers a
// whole round, both writes together.
BENCHMARK(BM_SaveVersusRawDurableReplace)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LoadFullRecord(benchmark::State& state) {
    BenchDir dir;
    SaveSystem::SavePlayer(FullRecord(), 0, "");
    for (auto _ : state) {
        std::optional<SaveData> loaded = SaveSystem::LoadPlayer(0, "");
        if (!loaded) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadFullRecord)->Unit(benchmark::kMicrosecond);

// Works on bytes already in memory, so set against the load above it shows what reaching the file
// adds.
void BM_DecodeFullRecord(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SaveDataSerializer::Serialize(FullRecord());
    for (auto _ : state) {
        SaveDecodeResult result = SaveDataSerializer::Deserialize(bytes);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeFullRecord)->Unit(benchmark::kMicrosecond);

void BM_EncodeFullRecord(benchmark::State& state) {
    const SaveData record = FullRecord();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = SaveDataSerializer::Serialize(record);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeFullRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quibo

BENCHMARK_MAIN();
