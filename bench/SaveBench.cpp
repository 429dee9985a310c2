// Saving and loading the slot file. The save (temporary file, fsync, backup, rename,
// directory fsync) is measured against a plain write and fsync of the same bytes in the
// same run; the goal is a save at most 1.5 times the raw write. The files live in the
// working directory, so that fsync meets a real disk rather than tmpfs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/FileSystem.h"
#include "game/persistence/SaveDataSerializer.h"
#include "game/persistence/SaveSystem.h"

namespace quibo {
namespace {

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
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
        Log::SetConsole(true);
    }
    std::string path;
};

// Both kinds of write alternate in one loop, so that disk state and cache affect them alike.
void BM_SaveVersusRawWrite(benchmark::State& state) {
    BenchDir dir;
    const SaveData record = FullRecord();
    const std::vector<uint8_t> bytes = SaveDataSerializer::Serialize(record);
    const std::string raw = dir.path + "/raw.sav";
    SaveSystem::SavePlayer(record, 0, "");
    using Clock = std::chrono::steady_clock;
    double saveSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!SaveSystem::SavePlayer(record, 0, "")) state.SkipWithError("save failed");
        const auto t1 = Clock::now();
        if (!FileSystem::WriteDurably(raw, bytes)) state.SkipWithError("raw write failed");
        const auto t2 = Clock::now();
        saveSeconds += std::chrono::duration<double>(t1 - t0).count();
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_us"] = saveSeconds / n * 1e6;
    state.counters["raw_us"] = rawSeconds / n * 1e6;
    state.counters["ratio"] = rawSeconds > 0 ? saveSeconds / rawSeconds : 0;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveVersusRawWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
