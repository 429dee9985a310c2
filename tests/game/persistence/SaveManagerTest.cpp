// The live record: start-up from defaults or the slot file, repairs of older records, submitted
// changes and the dirty flag, forbidden saving, and the accessor across scenes.
#include "game/persistence/SaveManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/SceneFile.h"
#include "engine/core/Log.h"
#include "engine/platform/DataPaths.h"
#include "game/GameTypes.h"
#include "game/persistence/SaveSystem.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;

struct SaveManagerTest : ::testing::Test {
    fs::path dir;
    std::unique_ptr<Scene> scene;
    void SetUp() override {
        RegisterGameTypes();
        // The process id in the name keeps test programs running at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("quibo-savemanager-" + std::to_string(::getpid()));
        // A crashed earlier run with the same process id could have left a slot here, which would
        // then be loaded in place of the defaults.
        fs::remove_all(dir);
        DataPaths::SetDataDirOverride(dir.string());
        // SaveSystem keeps the paths it first worked out, so the override counts only once they
        // are reset; TearDown repeats the pair for the same reason.
        SaveSystem::ResetPaths();
    }
    void TearDown() override {
        // Cleared before the scene is freed, so that the active pointer does not outlive the
        // object.
        Scene::SetActive(nullptr);
        scene.reset();
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
        fs::remove_all(dir);
    }
    // A scene whose manager has 12 pickers, an empty mark mask and picker positions by default.
    SaveManager* Start() {
        // Build returns before the assignment frees an earlier scene, so a test may call Start
        // twice; pointers to the earlier manager dangle from then on.
        scene = SceneFile::Build(nlohmann::json::parse(R"({"objects": [{"name": "Save", "components": [
            {"type": "SaveManager", "defaultSaveData": {"playerPositionX": 1.5, "wingState": 1,
             "itemPickerStates": {"fill": false, "count": 12}, "markMask": [],
             "itemPickerPositionsX": {"fill": 2.5, "count": 12}, "itemPickerPositionsY": {"fill": -1, "count": 12}}}]}]})"),
                                 "save.json", "Save");
        Scene::SetActive(scene.get());
        SceneFile::Activate(*scene);
        // One 0.02 s frame lets the manager finish starting up before a test looks at it.
        scene->Frame(0.02f, 0.02f);
        return SaveManager::GetSaveManager();
    }
    // Call this before Start, which is when the slot is read. A failed assertion ends only this
    // helper, not the calling test.
    void WriteSlot(const SaveData& d) { ASSERT_TRUE(SaveSystem::SavePlayer(d, 0, "")); }
};

TEST_F(SaveManagerTest, ANewGameStartsFromTheDefaultsAndIsClean) {
    SaveManager* m = Start();
    ASSERT_NE(m, nullptr);
    const SaveData& live = m->GetSaveData();
    EXPECT_FLOAT_EQ(live.playerPositionX, 1.5f);
    EXPECT_EQ(live.wingState, 1);
    ASSERT_TRUE(live.itemPickerPositionsX);
    EXPECT_EQ(live.itemPickerPositionsX, m->defaultSaveData.itemPickerPositionsX) << "positions come from the defaults";
    EXPECT_FALSE(m->IsDirty());
    EXPECT_FALSE(fs::exists(SaveSystem::SlotPath(0, ""))) << "start-up writes nothing";
}

TEST_F(SaveManagerTest, AShorterPickerListGrowsAndForgetsTheShells) {
    struct Case {
        size_t pickers;
        int expectedShells;
    };
    // With 10 saved pickers against 12 in the defaults, the list gains two false entries and the 3
    // shells drop to 0. With 12 nothing grows and the 3 shells stay.
    for (Case c : {Case{10, 0}, Case{12, 3}}) {
        SaveData saved;
        saved.itemPickerStates = std::vector<bool>(c.pickers, true);
        saved.shellCount = 3;
        WriteSlot(saved);
        SaveManager* m = Start();
        const SaveData& live = m->GetSaveData();
        ASSERT_EQ(live.itemPickerStates->size(), 12u);
        for (size_t i = 0; i < 12; ++i) EXPECT_EQ((*live.itemPickerStates)[i], i < c.pickers) << i;
        EXPECT_EQ(live.shellCount, c.expectedShells) << c.pickers << " pickers";
        EXPECT_TRUE(live.markMask && live.markMask->empty()) << "a missing mark mask takes the defaults' one";
        EXPECT_EQ(live.itemPickerPositionsY, m->defaultSaveData.itemPickerPositionsY);
        EXPECT_FALSE(m->IsDirty()) << "repairs do not dirty the state";
    }
}

TEST_F(SaveManagerTest, SubmittedChangesApplyAtOnceAndSaveWritesThem) {
    SaveManager* m = Start();
    m->SubmitSaveData([](SaveData& d) { d.flagID = 4; });
    EXPECT_EQ(m->GetSaveData().flagID, 4);
    EXPECT_TRUE(m->IsDirty());
    // The pointer refers to the mask inside the live record, not to a duplicate, and still does
    // after a submitted change.
    EXPECT_EQ(m->copy, &*m->GetSaveData().markMask);
    LogCapture log;
    m->Save();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Save Success!"));
    EXPECT_FALSE(m->IsDirty());
    // Read straight from disk, past the manager, so that only a real write can pass.
    auto reloaded = SaveSystem::LoadPlayer(0, "");
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->flagID, 4);
}

TEST_F(SaveManagerTest, ForbiddenSavingWritesNothingButChangesStillApply) {
    SaveManager* m = Start();
    m->ForbidSaving();
    m->SubmitSaveData([](SaveData& d) { d.firstHasBeenBroken = true; });
    EXPECT_TRUE(m->GetSaveData().firstHasBeenBroken);
    m->Save();
    // The change has not reached the disk, so the flag must stay set.
    EXPECT_TRUE(m->IsDirty());
    EXPECT_FALSE(fs::exists(SaveSystem::SlotPath(0, "")));
}

TEST_F(SaveManagerTest, TheAccessorFindsTheNewScenesManager) {
    SaveManager* first = Start();
    ASSERT_NE(first, nullptr);
    SaveManager* second = Start();  // the first scene is destroyed with its manager
    // Compared by scene, because the second manager may be allocated at the address the first one
    // had.
    EXPECT_EQ(&second->GetScene(), scene.get());
}

}  // namespace
}  // namespace quibo
