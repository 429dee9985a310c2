/*
 * Checks slot saving, loading, backup and deletion against real files in a temporary directory,
 * together with the settings file, the choice of language from the locale and the rules for the
 * data directory. The fixture points DataPaths at its own directory and then resets SaveSystem's
 * remembered paths; a test that moves the directory must do both, in that order. Results are
 * judged on three sides: the returned record, the bytes on disk compared with SaveDataSerializer's
 * output, and the captured log. Log counts add up over a test until it clears them.
 */
#include "game/persistence/SaveSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SaveTestData.h"
#include "engine/core/Log.h"
#include "engine/platform/DataDirectoryLock.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/SystemLanguage.h"
#include "game/persistence/SaveDataSerializer.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;

// Uses EXPECT because ASSERT cannot return from a function with a result; after a failed read the
// caller carries on with whatever bytes there are.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(FileSystem::ReadBinary(path, bytes)) << path;
    return bytes;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(FileSystem::WriteBinary(path, bytes));
}

// Sets one environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before the variable changes, since setenv may
    // invalidate what getenv returned. A null value unsets the variable, which is not the same as
    // setting it empty. The name is kept as a bare pointer, so pass a literal.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A variable that did not exist is removed again rather than left empty. Nested scopes unwind
    // from the inside out, so each one puts back what it found.
    ~ScopedEnv() {
        if (_old) setenv(_name, _old->c_str(), 1);
        else unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

class SaveSystemTest : public ::testing::Test {
protected:
    // Must stay declared before the directory string, whose initialiser reads the temporary path.
    test::TempDir temp;
    std::string dir = temp.Path() + "/data/quibo";  // does not exist yet
    LogCapture log;

    void SetUp() override {
        DataPaths::SetDataDirOverride(dir);
        SaveSystem::ResetPaths();
    }
    void TearDown() override {
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
    }
    std::string Slot() const { return dir + "/Quibo0.sav"; }
    // Sorted because directory iteration has no fixed order. The iterator throws if the directory
    // does not exist, so a save or CreateDirectories has to come first.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SaveSystemTest, PathsFollowTheSlotAndPostfix) {
    EXPECT_EQ(SaveSystem::PlayerPath(), dir);
    EXPECT_EQ(SaveSystem::SlotPath(0, ""), dir + "/Quibo0.sav");
    // The postfix goes between the base name and the slot number.
    EXPECT_EQ(SaveSystem::SlotPath(3, "B"), dir + "/QuiboB3.sav");
    EXPECT_EQ(SaveSystem::BackupPath(0, ""), dir + "/Quibo0.sav.bak");
    EXPECT_EQ(SaveSystem::SettingsPath(), dir + "/QuiboSettings.json");
    // Fixed on first use: a later override only counts after ResetPaths.
    DataPaths::SetDataDirOverride(temp.Path() + "/elsewhere/");
    EXPECT_EQ(SaveSystem::PlayerPath(), dir);
    SaveSystem::ResetPaths();
    // The trailing slash of the override is dropped, so joined paths do not get a double one.
    EXPECT_EQ(SaveSystem::PlayerPath(), temp.Path() + "/elsewhere");
}

TEST_F(SaveSystemTest, SaveCreatesTheDirectoryAndLoadReadsTheRecordBack) {
    const SaveData record = test::FullRecord();
    ASSERT_TRUE(SaveSystem::SavePlayer(record, 0, ""));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Save Success!"));
    EXPECT_TRUE(SaveSystem::HasSaveData(0, ""));
    // The exact listing also shows that no temporary file stays behind and that a first save makes
    // no backup, having nothing to keep.
    EXPECT_EQ(Files(), std::vector<std::string>{"Quibo0.sav"});
    EXPECT_EQ(ReadAll(Slot()), SaveDataSerializer::Serialize(record));
    const std::optional<SaveData> loaded = SaveSystem::LoadPlayer(0, "");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, record);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

TEST_F(SaveSystemTest, MissingSlotsAndDeletesOnlyLog) {
    EXPECT_FALSE(SaveSystem::HasSaveData(0, ""));
    EXPECT_FALSE(SaveSystem::LoadPlayer(0, ""));
    // The two spaces are right: the empty postfix stands between them, where "X" stands in the
    // message below.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "No  save data"));
    EXPECT_FALSE(SaveSystem::LoadPlayer(2, "X"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "No X save data"));
    SaveSystem::DeleteSave(0, "");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "No  save data to delete. Path: " + Slot()));
}

TEST_F(SaveSystemTest, DeleteRemovesTheSlotAndItsBackup) {
    ASSERT_TRUE(SaveSystem::SavePlayer(test::FullRecord(), 0, ""));
    // The second save is what creates the backup that the deletion must also remove.
    ASSERT_TRUE(SaveSystem::SavePlayer(SaveData{}, 0, ""));
    ASSERT_TRUE(FileSystem::Exists(SaveSystem::BackupPath(0, "")));
    SaveSystem::DeleteSave(0, "");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Delete Success! Path: " + Slot()));
    EXPECT_TRUE(Files().empty());
    EXPECT_FALSE(SaveSystem::HasSaveData(0, ""));
}

TEST_F(SaveSystemTest, EachSaveKeepsThePreviousGoodSlotAsBackup) {
    SaveData first = test::FullRecord();
    SaveData second = first;
    second.flagID = 99;
    ASSERT_TRUE(SaveSystem::SavePlayer(first, 0, ""));
    ASSERT_TRUE(SaveSystem::SavePlayer(second, 0, ""));
    EXPECT_EQ(Files(), (std::vector<std::string>{"Quibo0.sav", "Quibo0.sav.bak"}));
    EXPECT_EQ(ReadAll(SaveSystem::BackupPath(0, "")), SaveDataSerializer::Serialize(first));
    EXPECT_EQ(ReadAll(Slot()), SaveDataSerializer::Serialize(second));
}

TEST_F(SaveSystemTest, AWriteCutShortLeavesTheSlotAsItWas) {
    const SaveData record = test::FullRecord();
    ASSERT_TRUE(SaveSystem::SavePlayer(record, 0, ""));
    // What a process that died while writing leaves behind: a partial temporary file.
    const std::vector<uint8_t> full = SaveDataSerializer::Serialize(SaveData{});
    WriteAll(Slot() + ".tmp", std::vector<uint8_t>(full.begin(), full.begin() + 100));
    // The leftover temporary file is neither read nor warned about; only the finished slot counts.
    EXPECT_EQ(*SaveSystem::LoadPlayer(0, ""), record);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
    // The next save goes through despite the leftover, and the listing below shows that the
    // temporary file is gone afterwards.
    ASSERT_TRUE(SaveSystem::SavePlayer(SaveData{}, 0, ""));
    EXPECT_EQ(Files(), (std::vector<std::string>{"Quibo0.sav", "Quibo0.sav.bak"}));
    EXPECT_EQ(*SaveSystem::LoadPlayer(0, ""), SaveData{});
}

TEST_F(SaveSystemTest, ADamagedSlotFallsBackToTheBackupAndIsKeptWhenOverwritten) {
    SaveData first = test::FullRecord();
    SaveData second = first;
    second.flagID = 2;
    ASSERT_TRUE(SaveSystem::SavePlayer(first, 0, ""));
    ASSERT_TRUE(SaveSystem::SavePlayer(second, 0, ""));
    std::vector<uint8_t> damaged = ReadAll(Slot());
    damaged.resize(damaged.size() / 2);  // as after a torn write by another program
    WriteAll(Slot(), damaged);

    const std::optional<SaveData> loaded = SaveSystem::LoadPlayer(0, "");
    ASSERT_TRUE(loaded);
    // The backup is one save older, so the flag is 7 from the first record, not 2 from the second.
    EXPECT_EQ(*loaded, first);
    // One warning for the damaged slot and one for falling back to the backup.
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Loaded the backup save data. Path: " + SaveSystem::BackupPath(0, "")));
    EXPECT_EQ(ReadAll(Slot()), damaged) << "loading never changes the damaged file";

    SaveData third = first;
    third.flagID = 3;
    ASSERT_TRUE(SaveSystem::SavePlayer(third, 0, ""));
    // Overwriting a damaged slot sets its bytes aside under a new name. The backup stays at the
    // first record, since the usual step of turning the slot into the backup would replace the
    // last readable copy.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Quibo0.sav", "Quibo0.sav.bak", "Quibo0.sav.damaged"}));
    EXPECT_EQ(ReadAll(Slot() + ".damaged"), damaged);
    EXPECT_EQ(ReadAll(SaveSystem::BackupPath(0, "")), SaveDataSerializer::Serialize(first))
        << "a damaged slot never becomes the backup";
    EXPECT_EQ(*SaveSystem::LoadPlayer(0, ""), third);

    // A second damaged file gets a copy of its own.
    WriteAll(Slot(), {1, 2, 3});
    // The name ending in ".damaged" is already taken, so the copy gets a number, starting at 2,
    // and the earlier one survives.
    ASSERT_TRUE(SaveSystem::SavePlayer(third, 0, ""));
    EXPECT_EQ(ReadAll(Slot() + ".damaged-2"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(SaveSystemTest, ADamagedSlotWithoutGoodBackupGivesNothing) {
    ASSERT_TRUE(FileSystem::CreateDirectories(dir));
    WriteAll(Slot(), {0, 1, 2});
    EXPECT_FALSE(SaveSystem::LoadPlayer(0, ""));
    // Without a backup file there is only the warning about the slot itself.
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
    WriteAll(SaveSystem::BackupPath(0, ""), {9});
    EXPECT_FALSE(SaveSystem::LoadPlayer(0, ""));
    // The count runs on from the first load: 1 before, plus 2 now that both the slot and the
    // backup are unreadable.
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 3);
    // Deleting keeps the damaged file aside instead of destroying it.
    SaveSystem::DeleteSave(0, "");
    EXPECT_FALSE(SaveSystem::HasSaveData(0, ""));
    EXPECT_EQ(ReadAll(Slot() + ".damaged"), (std::vector<uint8_t>{0, 1, 2}));
}

TEST_F(SaveSystemTest, ASlotHoldingAnotherObjectGivesNothingSilently) {
    ASSERT_TRUE(FileSystem::CreateDirectories(dir));
    test::StreamBuilder other;
    // A complete stream whose object is named "Other". Unlike damaged bytes, it gives no record
    // and no warning.
    other.Header(1).Library(2).U8(5).I32(1).Str("Other").I32(0).I32(2).End();
    WriteAll(Slot(), other.bytes);
    EXPECT_FALSE(SaveSystem::LoadPlayer(0, ""));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SaveSystemTest, AFailedSaveReportsAnErrorAndLeavesTheOldFile) {
    ASSERT_TRUE(SaveSystem::SavePlayer(test::FullRecord(), 0, ""));
    const std::vector<uint8_t> before = ReadAll(Slot());
    // Drops the success message of the first save, which would otherwise fail the check below.
    log.Clear();
    // A data "directory" that is a file cannot be saved into.
    DataPaths::SetDataDirOverride(Slot());
    SaveSystem::ResetPaths();
    EXPECT_FALSE(SaveSystem::SavePlayer(SaveData{}, 0, ""));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Save Success!"));
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
    EXPECT_EQ(ReadAll(Slot()), before);

    // Nor can a directory without write permission (unless running with rights that ignore it).
    DataPaths::SetDataDirOverride(dir);
    SaveSystem::ResetPaths();
    // Mode 0500 still allows listing and reading but not creating or renaming files. Until the
    // mode is restored only EXPECT may be used: an ASSERT would leave the test early, with a
    // directory that cannot be cleaned up.
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
    // For root, access reports the directory as writable and the save would succeed, so the checks
    // are skipped.
    const bool enforced = access(dir.c_str(), W_OK) != 0;
    if (enforced) {
        EXPECT_FALSE(SaveSystem::SavePlayer(SaveData{}, 0, ""));
    }
    chmod(dir.c_str(), 0700);
    if (enforced) {
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
        EXPECT_EQ(ReadAll(Slot()), before);
        // The failed save left neither a temporary file nor a backup.
        EXPECT_EQ(Files(), std::vector<std::string>{"Quibo0.sav"});
    }
}

TEST_F(SaveSystemTest, ARecordTooBigToReadBackIsNeverWrittenAndNeverBecomesTheBackup) {
    // One picker id in the millions grows the picker arrays past what a slot file may hold.
    const SaveData first = test::FullRecord();
    SaveData second = first;
    second.flagID = 2;
    ASSERT_TRUE(SaveSystem::SavePlayer(first, 0, ""));
    ASSERT_TRUE(SaveSystem::SavePlayer(second, 0, ""));
    const std::vector<uint8_t> slot = ReadAll(Slot()), backup = ReadAll(Slot() + ".bak");
    SaveData huge = second;
    // One more picker state than a slot may have bytes, so this array alone breaks the limit.
    huge.itemPickerStates->resize(SaveSystem::maxSlotBytes + 1);
    log.Clear();
    // Tried twice because one failure could hide a loss: if a refused save still moved the slot
    // into the backup, the first record would be gone after these tries.
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(SaveSystem::SavePlayer(huge, 0, ""));
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Save Success!"));
    EXPECT_EQ(ReadAll(Slot()), slot);
    EXPECT_EQ(ReadAll(Slot() + ".bak"), backup);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Quibo0.sav", "Quibo0.sav.bak"}));
    EXPECT_EQ(*SaveSystem::LoadPlayer(0, ""), second);
}

TEST_F(SaveSystemTest, SettingsRoundTripAsOneLineOfJson) {
    SettingsData settings;
    settings.isFullScreen = false;
    settings.windowSize = 3;
    settings.musicVolume = 40;
    settings.soundVolume = 0;
    settings.language = "TZH";
    // The data directory does not exist yet, so saving settings has to create it, as saving a slot
    // does.
    ASSERT_TRUE(SaveSystem::SaveSettings(settings));
    std::string text;
    ASSERT_TRUE(FileSystem::ReadText(SaveSystem::SettingsPath(), text));
    // Compares the whole text, which pins the key order and the absence of spaces as well as the
    // values.
    EXPECT_EQ(text, R"({"isFullScreen":false,"windowSize":3,"musicVolume":40,"soundVolume":0,"language":"TZH"})");
    EXPECT_EQ(SaveSystem::LoadSettings(), settings);
    // Settings are saved and loaded without a log line, whereas a slot save reports success.
    EXPECT_TRUE(log.Lines().empty());

    // Keys are taken by name; missing ones keep their defaults.
    ASSERT_TRUE(FileSystem::WriteText(SaveSystem::SettingsPath(), R"({"language":"KO","musicVolume":7})"));
    SettingsData expected;
    expected.language = "KO";
    expected.musicVolume = 7;
    EXPECT_EQ(SaveSystem::LoadSettings(), expected);
}

TEST_F(SaveSystemTest, MissingOrDamagedSettingsGiveDefaultsInTheSystemLanguage) {
    // Both take precedence over LANG, so they must be unset for the cases below to decide the
    // language.
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    // The default is only ever "ZH" or "EN" here: any Chinese locale gives the first, and
    // Japanese, German, "C" or no locale the second.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"zh_TW.UTF-8", "ZH"}, {"zh_CN.UTF-8", "ZH"}, {"zh_HK", "ZH"}, {"zh", "ZH"},
        {"de_DE.UTF-8", "EN"}, {"ja_JP.UTF-8", "EN"}, {"C", "EN"}, {nullptr, "EN"}};
    for (const auto& [locale, language] : cases) {
        ScopedEnv lang("LANG", locale);
        log.Clear();
        const SettingsData settings = SaveSystem::LoadSettings();
        EXPECT_EQ(settings.language, language) << (locale ? locale : "(unset)");
        EXPECT_TRUE(settings.isFullScreen);
        EXPECT_EQ(settings.windowSize, 1);
        EXPECT_EQ(settings.musicVolume, 100);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "No data and initialize one"));
    }
    EXPECT_FALSE(FileSystem::Exists(SaveSystem::SettingsPath())) << "loading never creates the file";

    ASSERT_TRUE(FileSystem::CreateDirectories(dir));
    // Broken syntax, valid JSON that is not an object, a string where a number belongs, and a
    // number where a bool belongs. Each ends in a default language taken from LANG and exactly one
    // warning.
    for (const char* bad : {"{not json", "[1,2]", R"({"windowSize":"big"})", R"({"isFullScreen":1})"}) {
        ASSERT_TRUE(FileSystem::WriteText(SaveSystem::SettingsPath(), bad));
        ScopedEnv lang("LANG", "zh_CN.UTF-8");
        log.Clear();
        EXPECT_EQ(SaveSystem::LoadSettings().language, "ZH") << bad;
        EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1) << bad;
        std::string text;
        ASSERT_TRUE(FileSystem::ReadText(SaveSystem::SettingsPath(), text));
        EXPECT_EQ(text, bad) << "a damaged settings file is left alone";
    }
}

// A flag touched or an item picked up saves in the middle of play: a slot readied at the
// scene's load is written, its backup kept and renamed, without asking the heap for anything,
// from the first save on, so a save never adds an allocation to the frame it happens in.
TEST(SaveSystemSteady, SavesMadeInPlayAskTheHeapForNothing) {
    test::TempDir temp;
    const std::string dir = temp.Path() + "/quibo";
    DataPaths::SetDataDirOverride(dir);
    SaveSystem::ResetPaths();
    // As the game starts: its data directory made and taken, then the scene's load.
    ASSERT_TRUE(FileSystem::CreateDirectories(dir));
    ASSERT_TRUE(DataDirectoryLock::Acquire(dir));
    SaveData record = test::FullRecord();
    // Has to come before the first measured save: the loop counts from its first round, with no
    // warm-up save to hide allocations.
    SaveSystem::PrepareSlot(record, 0, "");
    long allocations = 0;
    for (int i = 0; i < 5; ++i) {
        record.flagID = i;
        // The counter is read directly around the save, and the result is asserted only
        // afterwards, so that the test's own work is not counted.
        const long before = test::HeapAllocationCount();
        const bool saved = SaveSystem::SavePlayer(record, 0, "");
        allocations += test::HeapAllocationCount() - before;
        ASSERT_TRUE(saved);
    }
    EXPECT_EQ(allocations, 0);
    // Still the whole crash-safe replace: the last record in the slot, the one before as backup.
    EXPECT_EQ(SaveSystem::LoadPlayer(0, "")->flagID, 4);
    // The loop saves flags 0 to 4, so the slot ends with 4 and the backup with 3.
    SaveData previous = record;
    previous.flagID = 3;
    EXPECT_EQ(ReadAll(SaveSystem::BackupPath(0, "")), SaveDataSerializer::Serialize(previous));
    // This test has no fixture, so it gives back the lock and the override itself, before the
    // temporary directory is removed at the end of the scope.
    DataDirectoryLock::Release(dir);
    DataPaths::SetDataDirOverride("");
    SaveSystem::ResetPaths();
}

TEST(SystemLanguage, ReadsTheLocaleEnvironmentInPosixOrder) {
    // All three variables name different languages, so the answer shows which one was used: LC_ALL
    // first, then LC_MESSAGES, then LANG.
    ScopedEnv all("LC_ALL", "fr_FR.UTF-8"), messages("LC_MESSAGES", "ko_KR"), lang("LANG", "it_IT");
    EXPECT_EQ(SystemLanguage::Current(), Language::French);
    {
        // An empty value counts as unset, so the search moves on to LC_MESSAGES.
        ScopedEnv emptyAll("LC_ALL", "");
        EXPECT_EQ(SystemLanguage::Current(), Language::Korean);
        ScopedEnv noMessages("LC_MESSAGES", nullptr);
        EXPECT_EQ(SystemLanguage::Current(), Language::Italian);
    }
    // Either "_" or "-" may separate the parts, and an encoding or "@" suffix does not matter. A
    // region outranks a script: "zh-Hans-HK" is Traditional because of HK. "zh" alone stays plain
    // Chinese, a real language without its own value is Other, and "C", "POSIX" or nothing is
    // Unknown.
    const std::vector<std::pair<const char*, Language>> cases = {
        {"zh_TW.UTF-8", Language::ChineseTraditional}, {"zh-Hant", Language::ChineseTraditional},
        {"zh_CN.GB2312", Language::ChineseSimplified}, {"zh-Hans-HK", Language::ChineseTraditional},
        {"zh_SG", Language::ChineseSimplified}, {"zh", Language::Chinese}, {"en_GB", Language::English},
        {"de_DE@euro", Language::German}, {"es", Language::Spanish}, {"ja_JP.eucJP", Language::Japanese},
        {"pt_BR", Language::Other}, {"C.UTF-8", Language::Unknown}, {"POSIX", Language::Unknown},
        {"", Language::Unknown}};
    for (const auto& [locale, language] : cases) EXPECT_EQ(SystemLanguage::FromLocale(locale), language) << locale;
}

TEST(DataPaths, UserDirectoryFollowsXdgThenHomeAndTheOverride) {
    EXPECT_EQ(DataPaths::UserDataDirFrom("/x/share", "/home/a"), "/x/share/quibo");
    EXPECT_EQ(DataPaths::UserDataDirFrom("/x/share/", "/home/a"), "/x/share/quibo");
    // A relative XDG path is ignored, as the XDG rules require, and the home directory is used; an
    // empty or null one is treated the same way.
    EXPECT_EQ(DataPaths::UserDataDirFrom("relative", "/home/a"), "/home/a/.local/share/quibo");
    EXPECT_EQ(DataPaths::UserDataDirFrom("", "/home/a/"), "/home/a/.local/share/quibo");
    EXPECT_EQ(DataPaths::UserDataDirFrom(nullptr, "/"), "/.local/share/quibo");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg");
        EXPECT_EQ(DataPaths::UserDataDir(), "/tmp/xdg/quibo");
        DataPaths::SetDataDirOverride("/tmp/mine/");
        // The override is the data directory itself: no "quibo" is appended, only the trailing
        // slash is dropped. An empty override hands the choice back to the environment.
        EXPECT_EQ(DataPaths::UserDataDir(), "/tmp/mine");
        DataPaths::SetDataDirOverride("");
        EXPECT_EQ(DataPaths::UserDataDir(), "/tmp/xdg/quibo");
    }
}

TEST(SaveSystemProjectPath, DropsATrailingAssetsFolderOnly) {
    // Only a last component spelled exactly "Assets" is removed; one in the middle of the path or
    // in lower case stays.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/opt/game/Assets", "/opt/game"}, {"/opt/Assets/game", "/opt/Assets/game"}, {"/opt/game/assets", "/opt/game/assets"}};
    for (const auto& [dir, project] : cases) {
        DataPaths::SetApplicationDataDirOverride(dir);
        EXPECT_EQ(SaveSystem::ProjectPath(), project);
    }
    DataPaths::SetApplicationDataDirOverride("");
}

TEST(SaveData, FromDefaultsLeavesThePickerPositionsAbsent) {
    const SaveData defaults = test::FullRecord();
    const SaveData live = SaveData::FromDefaults(defaults);
    // Absent, not merely empty. SaveManagerTest expects these positions to be filled from the
    // defaults by the time start-up is over.
    EXPECT_FALSE(live.itemPickerPositionsX);
    EXPECT_FALSE(live.itemPickerPositionsY);
    SaveData expected = defaults;
    expected.itemPickerPositionsX.reset();
    expected.itemPickerPositionsY.reset();
    // Comparing whole records shows that nothing but the two position arrays differs from the
    // defaults.
    EXPECT_EQ(live, expected);
}

}  // namespace
}  // namespace quibo
