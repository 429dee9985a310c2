// The level's pieces as a player sees them, drawn headless from a fixture scene that holds
// one of each (tests/scenarios/art/LevelArt.json): it loads without a warning, each surface
// reads as what it is (the glue wall warm bark, the wet wall dark and cold, a tunnel's or a
// hollow's back darker than solid soil, stone grey), and the light is warmer at the end than at
// the start.
// Each view is also written to build/scenario-out/level-art-*.png to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/SceneFile.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "game/presentation/CameraFollow.h"
#include "tests/support/HeadlessView.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

constexpr const char* kFixture = QUIBO_TEST_DIR "/scenarios/art/LevelArt.json";

struct LevelArtLook : ::testing::Test {
    TemporaryDataDir data{"quibo-level-art"};
    LogCapture log;
    PlaygroundSession session{960, 540};
    std::unique_ptr<testing::HeadlessView> view;
    Camera* camera = nullptr;

    void SetUp() override {
        ASSERT_TRUE(session.Load({}, kFixture));
        view = std::make_unique<testing::HeadlessView>();
        ASSERT_TRUE(view->IsOpen());
        camera = Camera::Main();
        ASSERT_NE(camera, nullptr);
        if (auto* follow = camera->GetComponent<CameraFollow>()) follow->SetEnabled(false);
    }
    void TearDown() override { view.reset(); }
    void LookAt(Vec2 p, const char* shot = nullptr) {
        camera->GetTransform().SetPosition(Vec3{p.x, p.y, camera->GetTransform().Position().z});
        session.Frame();
        session.Frame();  // the light follows the camera after the step that moved it
        if (shot) {
            const std::filesystem::path dir = std::filesystem::path(QUIBO_BUILD_DIR) / "scenario-out";
            std::filesystem::create_directories(dir);
            view->Save((dir / (std::string("level-art-") + shot + ".png")).string());
        }
    }
    // The mean over a patch, so one pebble or drip does not decide.
    Color32 Patch(Vec2 centre, Vec2 half) const {
        int r = 0, g = 0, b = 0, n = 0;
        for (float dx = -1; dx <= 1; dx += 0.25f)
            for (float dy = -1; dy <= 1; dy += 0.25f, ++n) {
                const Color32 c = view->AtWorld(centre + Vec2{dx * half.x, dy * half.y});
                r += c.r, g += c.g, b += c.b;
            }
        return Color32{static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n), 255};
    }
    static int Sum(Color32 c) { return c.r + c.g + c.b; }
};

TEST_F(LevelArtLook, LoadsCleanAndEverySurfaceReadsAsWhatItIs) {
    LookAt({7.5f, 0.5f}, "walls");
    const Color32 glue = Patch({6, 0}, {0.3f, 1.5f}), wet = Patch({9, 0}, {0.15f, 1.5f});
    EXPECT_LT(Sum(wet) + 40, Sum(glue)) << "the wet wall is darker: " << testing::Str(wet) << " vs " << testing::Str(glue);
    EXPECT_GE(wet.b, wet.r) << "and cold";
    EXPECT_GT(glue.r, glue.b + 40) << "the glue wall is warm bark and sap: " << testing::Str(glue);

    LookAt({20, -1}, "tunnel");
    const Color32 back = Patch({18, -0.6f}, {2, 0.6f}), soil = Patch({18, -4.5f}, {3, 0.8f});
    EXPECT_LT(Sum(back) + 60, Sum(soil)) << "the tunnel's back is darker than the solid soil: " << testing::Str(back) << " vs "
                                         << testing::Str(soil);
    LookAt({30.5f, 1});
    const Color32 cave = Patch({30.5f, 1.5f}, {1.5f, 1});
    EXPECT_LT(Sum(cave) + 60, Sum(soil)) << "so is a hollow's back: " << testing::Str(cave);
    const Color32 stone = Patch({26.5f, 0}, {0.5f, 1.2f});
    EXPECT_LT(std::abs(stone.r - stone.b), 30) << "stone is grey: " << testing::Str(stone);
    EXPECT_GT(Sum(stone), Sum(soil)) << "and lighter than soil";

    LookAt({38, 0.5f}, "ledges");
    LookAt({54, 1}, "clearing");
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

TEST_F(LevelArtLook, TheLightIsWarmerAtTheEndThanAtTheStart) {
    // Red over blue along a row high in the sky, where no piece of the level stands (a hanging
    // frond or two does not decide it).
    auto warmth = [&](float x) {
        LookAt({x, 3});
        int sum = 0, n = 0;
        for (int px = 0; px < view->Width(); px += 8, ++n) {
            const Color32 c = view->At({static_cast<float>(px), static_cast<float>(view->Height() - 80)});
            sum += static_cast<int>(c.r) - static_cast<int>(c.b);
        }
        return sum / n;
    };
    const int start = warmth(0), end = warmth(56);
    EXPECT_GT(end, start + 15) << "red over blue at the start " << start << ", at the end " << end;
}

}  // namespace
}  // namespace quibo

namespace quibo {
namespace {

// The level itself, section by section, as a player passing through sees it: drawn without a
// warning, the canopy's hanging fronds never over solid ground (underground they would hang
// out of the soil), and written to build/scenario-out/level-section-*.png to look at.
TEST(LevelSections, EverySectionIsDrawnWithoutAWarningAndNoFrondHangsOverSolidGround) {
    TemporaryDataDir data{"quibo-level-sections"};
    LogCapture log;
    PlaygroundSession session{960, 540};
    ASSERT_TRUE(session.Load({}, "scenes/SampleScene.json"));
    testing::HeadlessView view;
    ASSERT_TRUE(view.IsOpen());
    Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    if (auto* follow = camera->GetComponent<CameraFollow>()) follow->SetEnabled(false);
    const std::filesystem::path dir = std::filesystem::path(QUIBO_BUILD_DIR) / "scenario-out";
    std::filesystem::create_directories(dir);
    struct Shot {
        const char* name;
        Vec2 at;
    } shots[] = {
        {"00-canopy", {10, 3}},    {"01-gate", {28, 2}},     {"02-break", {28, -5}},  {"03-tunnel", {39, -5.5f}},
        {"04-mossy", {59, -1.5f}}, {"05-ember", {82, -1}},   {"05b-pit", {92, -1}},    {"06-stone", {102, -1}}, {"06b-nook", {106, -5}},
        {"07-gallery", {124, -4}}, {"07b-doors", {142, -4}}, {"08-lake", {167, -4}},  {"09-legs", {200, -4}},
        {"10-sky", {225, 0}},      {"11-thinker", {250, 7}},
    };
    Object* fronds = session.GetScene().Find("Backdrop/Fronds");
    ASSERT_NE(fronds, nullptr);
    const LayerMask solid = Layers::GetMask({"Ground"});
    for (int i = 0; i < 50; ++i) session.Frame();  // past the scene's fade-in
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        camera->GetTransform().SetPosition(Vec3{s.at.x, s.at.y, camera->GetTransform().Position().z});
        session.Frame();
        session.Frame();
        view.Save((dir / (std::string("level-section-") + s.name + ".png")).string());
        // The upper part of the view, where the fronds hang, drawn again without them: over
        // solid ground not a pixel may differ.
        std::vector<std::pair<Vec2, Color32>> overSoil;
        for (int py = view.Height() / 2; py < view.Height(); py += 12)
            for (int px = 4; px < view.Width(); px += 12) {
                const Vec2 at{static_cast<float>(px), static_cast<float>(py)};
                const Vec2 world = camera->View().ScreenToWorld(at);
                // Well inside the soil: its outline's moss and roots may overhang the sky.
                bool inside = true;
                for (Vec2 d : {Vec2{0, 0}, Vec2{0.4f, 0}, Vec2{-0.4f, 0}, Vec2{0, 0.4f}, Vec2{0, -0.4f}})
                    inside = inside && Physics2D::OverlapPointSingle(session.GetScene(), world + d, solid) != nullptr;
                if (inside) overSoil.push_back({at, view.At(at)});
            }
        fronds->SetActive(false);
        session.Frame();
        int differ = 0;
        for (const auto& [at, withFronds] : overSoil) {
            const Color32 c = view.At(at);
            if (c.r != withFronds.r || c.g != withFronds.g || c.b != withFronds.b) ++differ;
        }
        EXPECT_EQ(differ, 0) << "of " << overSoil.size() << " points over solid ground";
        fronds->SetActive(true);
    }
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

// Every prop of the level's art stands on the ground line, or hangs from a ceiling, where the
// ground is now: a fern inside the soil or a mushroom floating in the air reads as a fault, and
// the level's ground keeps being moved under its props.
TEST(LevelSections, EveryPropStandsOnTheGroundOrHangsFromACeiling) {
    TemporaryDataDir data{"quibo-level-props"};
    PlaygroundSession session{320, 180};
    ASSERT_TRUE(session.Load({}, "scenes/SampleScene.json"));
    const nlohmann::json scene = SceneFile::ReadJson(QUIBO_TEST_DIR "/../assets/scenes/SampleScene.json");
    const LayerMask solid = Layers::GetMask({"Ground"});
    auto solidAt = [&](Vec2 p) { return Physics2D::OverlapPointSingle(session.GetScene(), p, solid) != nullptr; };
    int props = 0;
    for (const nlohmann::json& o : scene["objects"]) {
        const std::string name = o.value("name", ""), prefab = o.value("prefab", "");
        if (!name.starts_with("Art/") || !o.contains("position")) continue;
        const Vec2 p{o["position"][0].get<float>(), o["position"][1].get<float>()};
        SCOPED_TRACE(name + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
        if (prefab.ends_with("/Roots.json")) {
            ++props;
            EXPECT_TRUE(solidAt(p + Vec2{0, 0.4f})) << "roots hang from solid ground";
            EXPECT_FALSE(solidAt(p - Vec2{0, 0.1f})) << "into the open";
        } else if (!prefab.ends_with("/Branch.json") && !prefab.ends_with("/CaveBack.json") && !prefab.ends_with("/TunnelBack.json")) {
            ++props;
            EXPECT_TRUE(solidAt(p - Vec2{0, 0.4f})) << "a prop stands on solid ground";
            EXPECT_FALSE(solidAt(p + Vec2{0, 0.1f})) << "not inside it";
        }
    }
    EXPECT_GT(props, 10);
}

}  // namespace
}  // namespace quibo
