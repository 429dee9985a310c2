// Whole headless runs of the app shell on a tiny scene that saves: where the save goes, and
// that a save that fails fails the run.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SaveTestData.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/App.h"
#include "engine/platform/DataPaths.h"
#include "game/GameTypes.h"
#include "game/persistence/SaveManager.h"
#include "game/persistence/SaveSystem.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;

// Saves in its first frame, as a checkpoint would, and remembers where the save went.
class SaveOnFirstFrame : public Component {
public:
    static inline std::string savedTo;
    void Update() override {
        if (_done) return;
        _done = true;
        savedTo = SaveSystem::PlayerPath();
        SaveManager::GetSaveManager()->Save();
    }

private:
    bool _done = false;
};

class HeadlessRunTest : public ::testing::Test {
protected:
    test::TempDir temp;
    std::string scene = temp.Path() + "/Saving.json";
    LogCapture log;

    void SetUp() override {
        RegisterGameTypes();
        TypeRegistry::Register<SaveOnFirstFrame>("SaveOnFirstFrame");
        std::ofstream(scene) << R"({"objects": [{"name": "Save", "components": [{"type": "SaveManager"}]},
                                               {"name": "Flag", "components": [{"type": "SaveOnFirstFrame"}]}]})";
        SaveOnFirstFrame::savedTo.clear();
        SaveSystem::ResetPaths();
    }
    void TearDown() override {
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
    }
    int Run(const std::string& dataDir = "", const std::string& input = "") {
        AppOptions options;
        options.headless = true;
        options.frames = 3;
        options.scene = scene;
        options.dataDir = dataDir;
        options.inputFile = input;
        return App::Run(options);
    }
};

TEST_F(HeadlessRunTest, WithoutADataDirectoryItSavesIntoAFreshTemporaryOneAndRemovesIt) {
    const std::string home = temp.Path() + "/home";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    EXPECT_EQ(Run(), 0);
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Save Success!"));
    ASSERT_FALSE(SaveOnFirstFrame::savedTo.empty());
    EXPECT_FALSE(SaveOnFirstFrame::savedTo.starts_with(home)) << SaveOnFirstFrame::savedTo;
    EXPECT_FALSE(fs::exists(SaveOnFirstFrame::savedTo)) << "the temporary directory is removed after the run";
    EXPECT_FALSE(fs::exists(home)) << "the player's own directory is never touched";
}

TEST_F(HeadlessRunTest, ASaveRefusedBecauseAnotherInstanceHoldsTheDirectoryFailsTheRun) {
    const std::string dir = temp.Path() + "/data";
    fs::create_directories(dir);
    // Another instance: a process that holds the directory until told to go.
    int go[2];
    int ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Only the parent may hold the write end of `go`: should the test die before telling
        // this process to go, the read below then ends instead of holding the directory forever.
        close(go[1]);
        close(ready[0]);
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        const char ok = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(go[0], &c, 1);
        _exit(0);
    }
    close(go[0]);
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);

    EXPECT_EQ(Run(dir), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "another instance of the game is using the data directory " + dir +
                                                    "; this one will not save"));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Save failed: another instance of the game is using the data directory " + dir));
    EXPECT_FALSE(fs::exists(dir + "/Quibo0.sav"));

    (void)!write(go[1], "x", 1);
    int status = 0;
    waitpid(other, &status, 0);
    for (int fd : {go[1], ready[0]}) close(fd);
}

TEST_F(HeadlessRunTest, ADataDirectoryOrInputThatIsNotWhatItSaysIsRefused) {
    const std::string file = temp.Path() + "/not-a-dir";
    std::ofstream(file) << "x";
    EXPECT_EQ(Run(file), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "--data-dir " + file + " is not a directory"));
    EXPECT_EQ(Run("", temp.Path()), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, temp.Path() + " is a directory, not an input script"));
    EXPECT_TRUE(SaveOnFirstFrame::savedTo.empty()) << "neither run got as far as a frame";
}

}  // namespace
}  // namespace quibo
