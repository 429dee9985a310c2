// The test scenes as a player sees them, drawn headless: wherever the camera may go, the
// background layers fill the whole view, and the ground reads as ground (an edge unlike its
// fill; the slippery wall dark and wet beside a mossy glue wall).
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/presentation/CameraFollow.h"
#include "tests/support/HeadlessView.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

struct SceneLook : ::testing::TestWithParam<const char*> {
    TemporaryDataDir data{"quibo-scene-look"};
    PlaygroundSession session{960, 540};
    std::unique_ptr<testing::HeadlessView> view;
    Camera* camera = nullptr;

    void SetUp() override {
        ASSERT_TRUE(session.Load({}, GetParam()));
        view = std::make_unique<testing::HeadlessView>();
        ASSERT_TRUE(view->IsOpen());
        camera = Camera::Main();
        ASSERT_NE(camera, nullptr);
        // The camera is placed by hand from here on.
        if (auto* follow = camera->GetComponent<CameraFollow>()) follow->SetEnabled(false);
    }
    void TearDown() override { view.reset(); }
    void LookAt(Vec2 p) {
        camera->GetTransform().SetPosition(Vec3{p.x, p.y, camera->GetTransform().Position().z});
        session.Frame();
    }
};

TEST_P(SceneLook, TheBackgroundCoversTheWholeViewAtEveryCornerOfTheCameraClamp) {
    auto* follow = camera->GetComponent<CameraFollow>();
    ASSERT_NE(follow, nullptr);
    const Rect clamp = follow->clampRect;
    const float h = camera->orthographicSize, w = h * 960.0f / 540.0f;
    // Any pixel left in the clear colour is a hole in the background.
    const Color32 hole{255, 0, 255, 255};
    camera->backgroundColor = Color{1, 0, 1, 1};
    for (float x : {clamp.x + w, clamp.x + clamp.width - w}) {
        for (float y : {clamp.y + h, clamp.y + clamp.height - h}) {
            SCOPED_TRACE("camera at " + std::to_string(x) + ", " + std::to_string(y));
            LookAt({x, y});
            int holes = 0;
            for (int py = 0; py < view->Height(); py += 6)
                for (int px = 0; px < view->Width(); px += 6) {
                    const Color32 c = view->At({static_cast<float>(px), static_cast<float>(py)});
                    holes += c.r == hole.r && c.g == hole.g && c.b == hole.b;
                }
            EXPECT_EQ(holes, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLook, ::testing::Values("scenes/Playground.json", "scenes/Workshop.json", "scenes/SampleScene.json",
                                                               QUIBO_TEST_DIR "/scenarios/art/LevelArt.json"));

// The playground's own pieces: the ground's grass edge against its soil, and the two walls a
// glue foot must tell apart.
struct PlaygroundLook : SceneLook {};

TEST_P(PlaygroundLook, GroundHasAnEdgeUnlikeItsFillAndTheSlipperyWallLooksWet) {
    LookAt({0, 0.5f});
    const Color32 edge = view->AtWorld({0, -2.12f}), fill = view->AtWorld({0, -4.5f});
    EXPECT_GT(edge.g, edge.r) << "grass along the top: " << testing::Str(edge);
    EXPECT_GT(fill.r, fill.g) << "soil below it: " << testing::Str(fill);

    // Means over a patch inside each wall, so one pebble or drip does not decide.
    auto patch = [&](Vec2 centre, Vec2 half) {
        int r = 0, g = 0, b = 0, n = 0;
        for (float dx = -1; dx <= 1; dx += 0.5f)
            for (float dy = -1; dy <= 1; dy += 0.5f, ++n) {
                const Color32 c = view->AtWorld(centre + Vec2{dx * half.x, dy * half.y});
                r += c.r, g += c.g, b += c.b;
            }
        return Color32{static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n), 255};
    };
    LookAt({-7, 0.5f});
    const Color32 wet = patch({-11, 0}, {0.15f, 1.5f});
    LookAt({43, 0.5f});
    const Color32 glue = patch({47, 1.5f}, {0.3f, 2});
    auto sum = [](Color32 c) { return c.r + c.g + c.b; };
    EXPECT_LT(sum(wet) + 40, sum(glue)) << "the slippery wall is darker: " << testing::Str(wet) << " vs " << testing::Str(glue);
    EXPECT_GE(wet.b, wet.r) << "and cold, like wet stone";
    EXPECT_GT(glue.r, glue.b) << "the glue wall is earth";
}

INSTANTIATE_TEST_SUITE_P(Playground, PlaygroundLook, ::testing::Values("scenes/Playground.json"));

// The good ending's coins burst from the chest and fall: in the air they show, and once they
// fall past the plateau's top they go behind its soil, never over it.
struct OfferingLook : SceneLook {};

TEST_P(OfferingLook, TheCoinsFlyInTheAirAndFallBehindTheSoil) {
    Object* place = Scene::Active()->Find("OfferingPlace");
    ASSERT_NE(place, nullptr);
    auto* coins = Scene::Active()->Find("OfferingPlace/Chest/Coins")->GetComponent<ParticleSystem>();
    ASSERT_NE(coins, nullptr);
    const Vec2 chest = Scene::Active()->Find("OfferingPlace/Chest")->GetTransform().Position().XY();
    const float top = place->GetTransform().Position().y;  // the plateau's surface
    session.Steps(60);  // the level's fade-in
    camera->orthographicSize = 3;
    LookAt(chest + Vec2{0, 1});
    ASSERT_NEAR(camera->GetTransform().Position().x, chest.x, 1e-3f);
    // Probe points a coin may cross: the air above the chest, and the soil under the grass.
    std::vector<Vec2> air, soil;
    for (float dx = -2.5f; dx <= 2.5f; dx += 0.1f) {
        for (float y = top + 1.2f; y <= top + 3.5f; y += 0.1f) air.push_back({chest.x + dx, y});
        for (float y = top - 2.5f; y <= top - 0.5f; y += 0.1f) soil.push_back({chest.x + dx, y});
    }
    auto look = [&](const std::vector<Vec2>& at) {
        std::vector<Color32> out;
        for (Vec2 p : at) out.push_back(view->AtWorld(p));
        return out;
    };
    const std::vector<Color32> airBefore = look(air), soilBefore = look(soil);
    auto changed = [](const std::vector<Color32>& a, const std::vector<Color32>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b;
        return n;
    };
    coins->Play();
    int inAir = 0, overSoil = 0;
    for (int frame = 0; frame < 110; ++frame) {  // the whole burst, to the last coin's end
        session.Frame();
        if (frame % 5) continue;
        inAir = std::max(inAir, changed(airBefore, look(air)));
        overSoil = std::max(overSoil, changed(soilBefore, look(soil)));
    }
    EXPECT_GT(inAir, 0) << "the coins show above the ground";
    EXPECT_EQ(overSoil, 0) << "no coin is drawn over the soil";
}

INSTANTIATE_TEST_SUITE_P(Level, OfferingLook, ::testing::Values("scenes/SampleScene.json"));

}  // namespace
}  // namespace quibo
