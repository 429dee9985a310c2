// Where an installed game finds its data: the share/quibo folder beside its games/ folder,
// and nothing when it runs from a build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/AssetPaths.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;

class InstalledRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process: ctest runs these two tests side by side, and a name from the
        // test framework's seed (taken from the clock) came out the same for both.
        _root = fs::temp_directory_path() / ("quibo-installed-" + std::to_string(::getpid()));
        fs::remove_all(_root);
        fs::create_directories(_root / "usr/games");
        std::ofstream(_root / "usr/games/quibo") << "";
    }
    void TearDown() override { fs::remove_all(_root); }
    void Install() {
        fs::create_directories(_root / "usr/share/quibo");
        std::ofstream(_root / "usr/share/quibo/project.json") << "{}";
    }
    fs::path _root;
};

TEST_F(InstalledRootTest, FindsTheDataFolderBesideTheGamesFolder) {
    Install();
    EXPECT_EQ(AssetPaths::InstalledRootFor((_root / "usr/games/quibo").string()),
              fs::weakly_canonical(_root / "usr/share/quibo").string());
}

TEST_F(InstalledRootTest, AFolderWithoutTheProjectFileIsNotAnInstall) {
    fs::create_directories(_root / "usr/share/quibo/scenes");
    EXPECT_EQ(AssetPaths::InstalledRootFor((_root / "usr/games/quibo").string()), "");
    EXPECT_EQ(AssetPaths::InstalledRootFor(""), "");
}

TEST(AssetPathsTest, ABuildTreeRunReadsTheBuildAndSourceAssets) {
    // The test program runs from the build tree, so it must not take itself for an install.
    EXPECT_EQ(AssetPaths::InstalledRoot(), "");
    const auto& roots = AssetPaths::Roots();
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(roots[roots.size() - 2], AssetPaths::BuildRoot());
    EXPECT_EQ(roots.back(), AssetPaths::SourceRoot());
}

}  // namespace
}  // namespace quibo
