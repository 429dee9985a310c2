// The hint panel and the panels' rule in the playground, through the real pointer: hint
// boards unlock pages once each in the order met; previous and next walk the unlocked pages;
// the loading picture shows until the clip is prepared; a bad clip leaves it there with one
// log line; closing stops the video. The bag, the map and the hints exclude one another and
// keep the creature's input off while any is open.
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/video/TheoraDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "game/world/HintBoard.h"
#include "tests/game/hud/HudFixture.h"

namespace quibo::testing {
namespace {

const std::string kProbeClip = std::string(QUIBO_TEST_DIR) + "/engine/video/data/probe.ogv";

struct HintsTest : HudWorld {
    VideoPlayer* player = nullptr;

    /// Every page's clip is the small probe clip, except `broken` (a path that is not a clip).
    void UseClips(const std::string& broken = "") {
        for (const char* name : {"video/hint_walk.ogv", "video/hint_bag_glue.ogv", "video/hint_torch.ogv", "video/hint_gun.ogv"}) {
            auto clip = std::make_shared<VideoClip>();
            clip->name = name;
            clip->path = broken == name ? std::string(QUIBO_TEST_DIR) + "/engine/video/data/damaged.ogv" : kProbeClip;
            AssetRegistry::Add<VideoClip>(name, clip);
        }
    }
    /// The playground with `unlocked` pages saved and the creature standing at `at`.
    void LoadAt(Vec2 at, std::vector<int> unlocked) {
        Load([&](nlohmann::json& d) {
            d["playerPositionX"] = at.x;
            d["playerPositionY"] = at.y;
            d["unlockedHints"] = unlocked;
            for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
        });
        player = scene->Find("HintsHUD")->GetComponent<VideoPlayer>();
        ASSERT_NE(player, nullptr);
        Steps(10);
    }
    bool Shown(const char* path) const { return scene->Find(std::string("HintsHUD/Canvas/Panel/") + path)->ActiveInHierarchy(); }
    bool Loading() const { return Shown("Frame/Loading"); }
    bool Video() const { return Shown("Frame/Video"); }
    void Prepared() {
        player->FinishPreparing();
        Steps(1);
    }
};

TEST_F(HintsTest, BoardsUnlockPagesOnceInOrderAndThePanelWalksThemWithTheLoadingPictureFirst) {
    UseClips();
    LoadAt({28, -0.5f}, {3, 1});  // at the torch board, page 2
    EXPECT_EQ(hints->UnlockedHints(), (std::vector<int>{3, 1, 2})) << "standing at a board unlocks its page at once";
    EXPECT_EQ(*save->GetSaveData().unlockedHints, (std::vector<int32_t>{3, 1, 2}));
    Steps(20);
    EXPECT_EQ(hints->UnlockedHints().size(), 3u) << "once";

    ClickHints();
    ASSERT_TRUE(hints->IsHintsOpen());
    EXPECT_FALSE(input->isActive);
    EXPECT_EQ(hints->CurrentPage(), 2) << "opened at a board: its page";
    EXPECT_TRUE(Loading());
    EXPECT_FALSE(Video());
    Prepared();
    EXPECT_FALSE(Loading());
    EXPECT_TRUE(Video());
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->clip.Name(), "video/hint_torch.ogv");
    EXPECT_FALSE(Shown("Next")) << "page 2 is the last unlocked";
    EXPECT_TRUE(Shown("Previous"));

    struct Step {
        const char* button;
        int page;
        bool previous, next;
    };
    for (Step s : {Step{"Previous", 1, true, true}, Step{"Previous", 3, false, true}, Step{"Next", 1, true, true},
                   Step{"Next", 2, true, false}}) {
        SCOPED_TRACE(std::string(s.button) + " to page " + std::to_string(s.page));
        Click(CentreOf(std::string("HintsHUD/Canvas/Panel/") + s.button));
        EXPECT_EQ(hints->CurrentPage(), s.page);
        EXPECT_TRUE(Loading()) << "a new page prepares its clip";
        Prepared();
        EXPECT_TRUE(Video());
        EXPECT_EQ(Shown("Previous"), s.previous);
        EXPECT_EQ(Shown("Next"), s.next);
    }
    hints->NextPage();  // the operation itself wraps, though no button offers it here
    EXPECT_EQ(hints->CurrentPage(), 3);

    ClickHints();
    EXPECT_FALSE(hints->IsHintsOpen());
    EXPECT_TRUE(input->isActive);
    EXPECT_FALSE(player->IsPlaying()) << "closing stops the video";
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_FALSE(scene->Find("HintsHUD/Canvas/Panel")->ActiveSelf());
}

TEST_F(HintsTest, ABadClipLeavesTheLoadingPictureAndOneLogLine) {
    UseClips("video/hint_torch.ogv");
    LoadAt({28, -0.5f}, {});
    LogCapture log;
    ClickHints();
    Prepared();
    Steps(30);
    EXPECT_TRUE(Loading());
    EXPECT_FALSE(Video());
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
    ClickHints();
    ClickHints();  // opened again: still the picture, and no second line
    Prepared();
    Steps(5);
    EXPECT_TRUE(Loading());
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

TEST_F(HintsTest, ABoardMetWhileTheMapIsOpenUnlocksNothingUntilItCloses) {
    UseClips();
    LoadAt({0, -0.4f}, {});
    EXPECT_TRUE(hints->UnlockedHints().empty());
    ClickMap();
    ASSERT_TRUE(map->IsMapOpen());
    // The gun board brought to where the creature stands.
    Object* board = scene->Find("HintGun");
    board->GetTransform().SetPosition(Body() + Vec2{0, -0.8f});
    Steps(5);
    ASSERT_NE(quibo->CurrentHintBoard(), nullptr) << "the creature stands at the board";
    EXPECT_TRUE(hints->UnlockedHints().empty());
    ClickMap();
    EXPECT_EQ(hints->UnlockedHints(), std::vector<int>{3});
    // Opening the hints there, with no page ever shown before, shows the board's page.
    ClickHints();
    EXPECT_EQ(hints->CurrentPage(), 3);
    EXPECT_FALSE(Shown("Previous"));
    EXPECT_FALSE(Shown("Next")) << "one page: neither button";
}

enum class Panel { Bag, Map, Hints };
const char* NameOf(Panel p) { return p == Panel::Bag ? "bag" : p == Panel::Map ? "map" : "hints"; }

TEST_F(HintsTest, TheBagTheMapAndTheHintsExcludeOneAnotherWhicheverOpensFirst) {
    UseClips();
    LoadAt({0, -0.4f}, {});
    auto open = [&](Panel p) {
        if (p == Panel::Bag) ClickBag();
        else if (p == Panel::Map) ClickMap();
        else ClickHints();
    };
    auto isOpen = [&](Panel p) {
        return p == Panel::Bag ? bag->IsBagOpened() : p == Panel::Map ? map->IsMapOpen() : hints->IsHintsOpen();
    };
    for (Panel first : {Panel::Bag, Panel::Map, Panel::Hints})
        for (Panel second : {Panel::Bag, Panel::Map, Panel::Hints}) {
            if (first == second) continue;
            SCOPED_TRACE(std::string(NameOf(first)) + " then " + NameOf(second));
            open(first);
            ASSERT_TRUE(isOpen(first));
            EXPECT_FALSE(input->isActive);
            // The second button is still reachable above the first panel's dimmed world.
            open(second);
            EXPECT_FALSE(isOpen(first));
            EXPECT_TRUE(isOpen(second));
            EXPECT_FALSE(input->isActive) << "input stays off while one is open";
            open(second);
            EXPECT_FALSE(isOpen(second));
            EXPECT_TRUE(input->isActive) << "and comes back once all are closed";
        }
}

}  // namespace
}  // namespace quibo::testing

namespace quibo::testing {
namespace {

TEST_F(HintsTest, EveryPageOfThePlaygroundHasAClipThatDecodes) {
    Load();
    ASSERT_FALSE(hints->hintVideoClips.empty());
    for (const Asset<VideoClip>& clip : hints->hintVideoClips) {
        ASSERT_TRUE(clip);
        TheoraDecoder decoder;
        std::string error;
        // By name: other tests here stand the probe clip in for the pages' clips.
        EXPECT_TRUE(decoder.Open(AssetPaths::Resolve(clip.Name()), error)) << error;
        EXPECT_GT(decoder.FrameCount(), 25) << clip.Name();
        EXPECT_TRUE(decoder.DecodeNext(&error)) << clip.Name() << ": " << error;
    }
}

}  // namespace
}  // namespace quibo::testing

namespace quibo::testing {
namespace {

// Both test rooms carry the three panels, a map board and hint boards whose pages have clips.
TEST_F(HintsTest, ThePlaygroundAndTheWorkshopHaveTheirBoardsAndPanels) {
    for (const char* room : {"scenes/Playground.json", "scenes/Workshop.json"}) {
        SCOPED_TRACE(room);
        Load({}, {}, room);
        int mapBoards = 0, hintBoards = 0;
        scene->ForEachObject([&](Object& o) {
            const HintBoard* board = o.GetComponent<HintBoard>();
            if (!board) return;
            if (o.CompareTag("Map")) ++mapBoards;
            if (o.CompareTag("Hints")) {
                ++hintBoards;
                EXPECT_GE(board->page, 0) << o.Name();
                EXPECT_LT(board->page, static_cast<int>(hints->hintVideoClips.size())) << o.Name();
            }
        });
        EXPECT_EQ(mapBoards, 1);
        EXPECT_GE(hintBoards, 3);
        EXPECT_TRUE(map->FogTexture() && map->MarkTexture());
        ClickMap();
        EXPECT_TRUE(map->IsMapOpen());
        ClickBag();
        EXPECT_TRUE(bag->IsBagOpened());
        EXPECT_FALSE(map->IsMapOpen());
    }
}

}  // namespace
}  // namespace quibo::testing
