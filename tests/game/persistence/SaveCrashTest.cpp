// A process saving full-size records in a loop, killed at seeded random moments: after every
// kill the slot holds exactly the last record whose save returned or the one after it, and the
// backup is a good record too (one save older, or the same).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "SaveTestData.h"
#include "engine/core/Log.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/FileSystem.h"
#include "game/persistence/SaveDataSerializer.h"
#include "game/persistence/SaveSystem.h"

namespace quibo {
namespace {

// Record k differs from its neighbours in a field at each end of the file.
SaveData Record(int k) {
    SaveData d = test::FullRecord();
    d.flagID = k;
    d.playerPositionX = static_cast<float>(k);
    (*d.unlockedHints)[0] = k;
    return d;
}

// The k of a slot file that holds one of our records; -1 for anything else.
int Which(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadBinary(path, bytes, nullptr, SaveSystem::maxSlotBytes)) return -1;
    SaveDecodeResult decoded = SaveDataSerializer::Deserialize(bytes);
    if (decoded.status != SaveDecodeStatus::Ok) return -1;
    const int k = decoded.data->flagID;
    return *decoded.data == Record(k) ? k : -1;
}

TEST(SaveCrashTest, AKillAtAnyMomentLeavesTheOldOrTheNewRecordAndAGoodBackup) {
    test::TempDir temp;
    DataPaths::SetDataDirOverride(temp.Path());
    SaveSystem::ResetPaths();
    const std::string slot = SaveSystem::SlotPath(0, ""), backup = SaveSystem::BackupPath(0, "");
    // The kills fall within the time of a few saves: at least 3 ms, more where a save is slower
    // (a slow machine, a sanitizer build), so that every run makes progress and lands kills
    // inside saves.
    long saveMicros = 0;
    {
        LogCapture quiet;
        ASSERT_TRUE(SaveSystem::SavePlayer(Record(0), 0, ""));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(SaveSystem::SavePlayer(Record(1), 0, ""));
        saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() / 5;
    }
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<long> wait(0, std::max(3000l, 4 * saveMicros));
    int last = 1;
    int landedMidSave = 0;
    for (int round = 0; round < 250; ++round) {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            Log::SetConsole(false);
            for (int k = last + 1;; ++k) {
                if (!SaveSystem::SavePlayer(Record(k), 0, "")) _exit(3);
                if (write(progress[1], &k, sizeof k) != sizeof k) _exit(4);
            }
        }
        close(progress[1]);
        usleep(static_cast<useconds_t>(wait(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process stopped by itself with " << WEXITSTATUS(status);
        int done = last, k = 0;
        while (read(progress[0], &k, sizeof k) == sizeof k) done = k;
        close(progress[0]);

        const int inSlot = Which(slot), inBackup = Which(backup);
        ASSERT_TRUE(inSlot == done || inSlot == done + 1) << "kill " << round << ": slot holds " << inSlot << ", last saved " << done;
        ASSERT_TRUE(inBackup == inSlot - 1 || inBackup == inSlot) << "kill " << round << ": backup holds " << inBackup
                                                                   << " beside slot " << inSlot;
        if (inSlot == done + 1 || inBackup == inSlot) ++landedMidSave;
        last = inSlot;
    }
    EXPECT_GT(last, 10) << "the saves made progress";
    EXPECT_GT(landedMidSave, 0) << "no kill landed inside a save: the test proves little";
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;
    }
    DataPaths::SetDataDirOverride("");
    SaveSystem::ResetPaths();
}

}  // namespace
}  // namespace quibo
