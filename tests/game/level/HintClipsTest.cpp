// The level's hint clips: every page a board in the level unlocks has a clip that decodes, with
// the input script and save defaults it was made from kept beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/AssetPaths.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/video/TheoraDecoder.h"
#include "engine/video/VideoClip.h"
#include "game/hud/Hints.h"
#include "game/world/HintBoard.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

constexpr const char* kLevel = "scenes/SampleScene.json";

TEST(LevelHintClips, EveryBoardsPageHasAClipThatDecodesAndItsScript) {
    TemporaryDataDir data("quibo-hint-clips");
    PlaygroundSession s;
    ASSERT_TRUE(s.Load({}, kLevel));
    const Hints* hints = s.GetScene().Find("HintsHUD")->GetComponent<Hints>();
    ASSERT_NE(hints, nullptr);

    std::vector<HintBoard*> boards;
    s.GetScene().FindObjectsOfType(boards, true);
    int pages = 0;
    for (const HintBoard* board : boards) {
        if (board->GetObject().Tag() != "Hints") continue;
        ++pages;
        SCOPED_TRACE(board->GetObject().Path() + " page " + std::to_string(board->page));
        ASSERT_GE(board->page, 0);
        ASSERT_LT(board->page, static_cast<int>(hints->hintVideoClips.size()));
        const Asset<VideoClip>& clip = hints->hintVideoClips[static_cast<std::size_t>(board->page)];
        ASSERT_TRUE(clip);
        SCOPED_TRACE(clip.Name());

        // A few frames are enough to know the file is a whole, playable clip: a short loop a
        // player takes in at a glance, and small, since the game ships it.
        TheoraDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(clip->path, error)) << error;
        EXPECT_GE(decoder.Duration(), 2.0) << "too short to show a solution";
        EXPECT_LE(decoder.Duration(), 16.0) << "too long for a hint";
        EXPECT_LE(std::filesystem::file_size(clip->path), 400u * 1024u) << "too big to ship";
        for (int f = 0; f < 5; ++f) ASSERT_TRUE(decoder.DecodeNext(&error)) << "frame " << f << ": " << error;

        // Its input script and the save defaults it starts from are kept beside it, and it was
        // played in this level where its board stands.
        std::filesystem::path setupPath = clip->path;
        setupPath.replace_extension(".setup.json");
        std::filesystem::path inputPath = clip->path;
        inputPath.replace_extension(".input");
        EXPECT_TRUE(std::filesystem::exists(inputPath)) << inputPath;
        std::ifstream in(setupPath);
        ASSERT_TRUE(in) << setupPath;
        const nlohmann::json setup = nlohmann::json::parse(in);
        ASSERT_TRUE(setup.contains("scene") && setup.contains("frames") && setup.contains("defaults"));
        EXPECT_EQ(setup["scene"], kLevel) << "made in a test room, not in this level";
        const float boardX = board->GetTransform().Position().x;
        EXPECT_NEAR(setup["defaults"].value("playerPositionX", -1000.0f), boardX, 4.0f) << "played away from its board";
    }
    // walk, bag and glue, torch, gun, hammer, flying
    EXPECT_EQ(pages, 6);
}

}  // namespace
}  // namespace quibo
