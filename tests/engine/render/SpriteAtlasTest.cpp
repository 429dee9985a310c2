/*
 * Checks the sprite atlas from two sides: the real one made by the build, and small indexes
 * written by the tests. The first group loads the built index once and compares it with the source
 * drawings, its own page limits and known metadata. The second group writes a page and an index
 * into a temporary folder and checks which entries load, which are skipped with a warning, and
 * which faults make the whole load fail with an error.
 */
#include "engine/render/SpriteAtlas.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;

const std::string BuiltIndex = std::string(QUIBO_BUILD_DIR) + "/assets/art/sprites.json";

// The atlas is loaded once for the whole suite and shared by its tests, which only read from it.
class BuiltAtlas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        atlas = new SpriteAtlas;
        ASSERT_TRUE(atlas->Load(BuiltIndex));
    }
    static void TearDownTestSuite() { delete atlas; }
    static SpriteAtlas* atlas;
};
SpriteAtlas* BuiltAtlas::atlas = nullptr;

TEST_F(BuiltAtlas, EverySvgBecameASprite) {
    // The set merges equal names, so the final count also fails if two drawings in different
    // folders share a file name, or if a sprite has no drawing.
    std::set<std::string> names;
    for (const Sprite& s : atlas->Sprites()) names.insert(s.name);
    int svgs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUIBO_SOURCE_ASSET_DIR) / "art")) {
        if (entry.path().extension() != ".svg") continue;
        ++svgs;
        EXPECT_TRUE(names.count(entry.path().stem().string())) << entry.path();
    }
    EXPECT_EQ(static_cast<int>(names.size()), svgs);
}

// Compares each pair of sprites once, and only pairs on the same page, since rects on different
// pages cannot collide.
TEST_F(BuiltAtlas, RectsStayInsideTheirPagesAndApart) {
    const auto sprites = atlas->Sprites();
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const Sprite& a = sprites[i];
        ASSERT_NE(a.texture, nullptr);
        // One free texel is also required along each page border, so filtering at a sprite's edge
        // does not reach past the page.
        EXPECT_GE(a.rect.x, 1) << a.name;
        EXPECT_GE(a.rect.y, 1) << a.name;
        EXPECT_LE(a.rect.x + a.rect.width, a.texture->Width() - 1) << a.name;
        EXPECT_LE(a.rect.y + a.rect.height, a.texture->Height() - 1) << a.name;
        EXPECT_GT(a.pixelsPerUnit, 0) << a.name;
        EXPECT_TRUE(a.pivot.x >= 0 && a.pivot.x <= 1 && a.pivot.y >= 0 && a.pivot.y <= 1) << a.name;
        for (std::size_t j = i + 1; j < sprites.size(); ++j) {
            const Sprite& b = sprites[j];
            if (a.texture != b.texture) continue;
            // At least one texel of padding between any two sprites.
            const bool apart = a.rect.x + a.rect.width < b.rect.x || b.rect.x + b.rect.width < a.rect.x ||
                               a.rect.y + a.rect.height < b.rect.y || b.rect.y + b.rect.height < a.rect.y;
            // The comparisons are strict because x + width is already the first texel after a
            // sprite: one ending at 10 needs its neighbour to start at 11 or later.
            EXPECT_TRUE(apart) << a.name << " touches " << b.name;
        }
    }
}

TEST_F(BuiltAtlas, MetadataFromTheDrawings) {
    // data-pivot-px="22 19" on a 44 × 104 drawing: centre, 19 px below the top.
    const Sprite* leg = atlas->Get("quibo_leg_upper");
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->rect.width, 44);
    EXPECT_EQ(leg->rect.height, 104);
    EXPECT_NEAR(leg->pivot.x, 0.5f, 1e-4f);
    // The drawing measures its pivot from the top and the sprite from the bottom, hence 1 -
    // 19/104, about 0.817.
    EXPECT_NEAR(leg->pivot.y, 1.0f - 19.0f / 104.0f, 1e-4f);
    EXPECT_FLOAT_EQ(leg->pixelsPerUnit, 128);

    const Sprite* picker = atlas->Get("world_picker_base");
    ASSERT_NE(picker, nullptr);
    EXPECT_NEAR(picker->pivot.y, 0.12f, 1e-4f);
    const Sprite* forest = atlas->Get("bg_forest");
    ASSERT_NE(forest, nullptr);
    EXPECT_FLOAT_EQ(forest->pixelsPerUnit, 64);
    // Size is in world units: 16 units at 64 pixels per unit is a rect 1024 texels wide.
    EXPECT_NEAR(forest->Size().x, 16, 1e-4f);

    const Sprite* head = atlas->Get("quibo_head");
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->pivot.y, 0.47f, 1e-4f);
}

TEST_F(BuiltAtlas, FrameGroups) {
    struct Group {
        const char* prefix;
        // item_apple exists as a single sprite without a number, so it must not count as a frame
        // group.
        int frames;
    } groups[] = {{"quibo_energy", 6}, {"item_glue", 4}, {"item_gun", 8}, {"item_shell_stack", 4}, {"world_flag", 4}, {"item_apple", 0}};
    for (const Group& g : groups) {
        std::vector<const Sprite*> frames;
        EXPECT_EQ(atlas->FindFrames(g.prefix, frames), g.frames) << g.prefix;
        ASSERT_EQ(static_cast<int>(frames.size()), g.frames);
        // Frames must come back in number order starting at _0, as an animation would play them.
        for (int i = 0; i < g.frames; ++i) EXPECT_EQ(frames[static_cast<std::size_t>(i)]->name, g.prefix + ("_" + std::to_string(i)));
    }
}

TEST_F(BuiltAtlas, TransparentTexelsCarryTheirNeighboursColour) {
    // Otherwise bilinear filtering would pull black into every soft edge.
    const Sprite* apple = atlas->Get("item_apple");
    ASSERT_NE(apple, nullptr);
    const auto pixels = apple->texture->Pixels();
    const int w = apple->texture->Width();
    // Texels are stored row by row, 4 bytes each, with alpha at offset 3.
    auto at = [&](int x, int y) { return &pixels[(static_cast<std::size_t>(y) * w + x) * 4]; };
    int checked = 0;
    for (int y = apple->rect.y; y < apple->rect.y + apple->rect.height; ++y) {
        // Starts one column in, so the left neighbour is still inside the apple's rect.
        for (int x = apple->rect.x + 1; x < apple->rect.x + apple->rect.width; ++x) {
            const auto* here = at(x, y);
            const auto* left = at(x - 1, y);
            // Picks the places where a fully transparent texel meets a visible one on its right;
            // filtering mixes exactly these.
            if (here[3] > 0 && left[3] == 0) {
                EXPECT_GT(left[0] + left[1] + left[2], 30) << "texel left of (" << x << "," << y << ") is black";
                ++checked;
            }
        }
    }
    // Without this the test would pass on a picture where no such edge was found.
    EXPECT_GT(checked, 10);
}

TEST_F(BuiltAtlas, UnknownNamesAreReported) {
    LogCapture cap;
    // Find is the silent lookup and Get the one that warns, so the warning count is checked
    // between the two calls.
    EXPECT_EQ(atlas->Find("no_such_sprite"), nullptr);
    EXPECT_EQ(cap.CountLevel(LogLevel::Warning), 0);
    EXPECT_EQ(atlas->Get("no_such_sprite"), nullptr);
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "Sprite not found: no_such_sprite"));
}

class AtlasFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("quibo_atlas_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // The page is 16×8 texels, which decides which rects below fit.
        ASSERT_TRUE(Image(16, 8, {255, 0, 0, 255}).SavePNG((dir / "page.png").string()));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& text) {
        const std::string path = (dir / "index.json").string();
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the path is used. Each call overwrites the previous index.
        std::ofstream(path) << text;
        return path;
    }
    fs::path dir;
};

TEST_F(AtlasFiles, LoadsGoodEntriesAndSkipsBadOnes) {
    // One good entry and four bad ones: a rect ending at 10 + 8 = 18 on a 16-wide page, a page
    // index with no page, a missing name and a repeated name. Each bad one costs a warning, not
    // the load.
    const std::string path = Write(R"({"version":1,"pages":[{"file":"page.png"}],"sprites":[
        {"name":"ok","page":0,"rect":[0,0,8,8],"pivot":[0.25,0],"ppu":8},
        {"name":"outside","page":0,"rect":[10,0,8,8]},
        {"name":"nopage","page":3,"rect":[0,0,1,1]},
        {"rect":[0,0,1,1]},
        {"name":"ok","page":0,"rect":[8,0,8,8]}]})");
    LogCapture cap;
    SpriteAtlas atlas;
    ASSERT_TRUE(atlas.Load(path));
    ASSERT_EQ(atlas.Sprites().size(), 1u);
    const Sprite* ok = atlas.Find("ok");
    ASSERT_NE(ok, nullptr);
    // The first entry named ok wins; the duplicate would have put x at 8.
    EXPECT_EQ(ok->rect, (PixelRect{0, 0, 8, 8}));
    EXPECT_EQ(ok->pivot, (Vec2{0.25f, 0}));
    // 8 texels at 8 per unit is one unit.
    EXPECT_EQ(ok->Size(), (Vec2{1, 1}));
    EXPECT_EQ(cap.CountLevel(LogLevel::Warning), 4);
}

TEST_F(AtlasFiles, RefusesBrokenIndexes) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"not json", "{ nope"},
        {"no arrays", R"({"version":1})"},
        {"missing page file", R"({"pages":[{"file":"gone.png"}],"sprites":[]})"},
        {"page outside the folder", R"({"pages":[{"file":"../page.png"}],"sprites":[]})"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the error count starts from zero.
        LogCapture cap;
        SpriteAtlas atlas;
        EXPECT_FALSE(atlas.Load(Write(c.text))) << c.what;
        EXPECT_EQ(cap.CountLevel(LogLevel::Error), 1) << c.what;
        // A failed load must not leave a half-filled atlas.
        EXPECT_TRUE(atlas.Sprites().empty());
    }
    LogCapture cap;
    SpriteAtlas atlas;
    // SetUp writes only the page, and Write uses another name, so this index does not exist.
    EXPECT_FALSE(atlas.Load((dir / "absent.json").string()));
    EXPECT_EQ(cap.CountLevel(LogLevel::Error), 1);
}

}  // namespace
}  // namespace quibo
