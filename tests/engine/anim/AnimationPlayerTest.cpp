// Clips keying transforms and active flags, clip lengths and the default clip, and when
// animation events call their operations.
#include "engine/anim/AnimationPlayer.h"

#include <gtest/gtest.h>

#include "engine/EngineTypes.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"

namespace quibo {
namespace {

// Records the calls made by animation events, with the frame of each, so that tests can check
// timing, order and arguments together. Hit counts as amount 1, HitBy stores the argument it was
// given.
class EventSink : public Component {
public:
    std::vector<std::pair<uint64_t, int>> hits;  // frame, amount
    void Hit() { hits.emplace_back(Time().frameCount, 1); }
    void HitBy(int n) { hits.emplace_back(Time().frameCount, n); }
    // Events reach these methods by operation name, so the strings must match those used in the
    // clip data.
    static void Reflect(TypeBuilder<EventSink>& t) { t.Operation("Hit", &EventSink::Hit).Operation("HitBy", &EventSink::HitBy); }
};

struct AnimationPlayerTest : ::testing::Test {
    std::unique_ptr<Scene> scene;
    AnimationPlayer* player = nullptr;
    EventSink* sink = nullptr;
    // Runs once before the first SetUp. The types must be registered and the asset root known
    // before a scene naming them is built.
    static void SetUpTestSuite() {
        RegisterEngineTypes();
        TypeRegistry::Register<EventSink>("EventSink");
        AssetPaths::AddRoot(std::string(QUIBO_TEST_DIR) + "/scenarios");
    }
    void SetUp() override {
        // The sink sits on the same object as the player, and the children Arm and Flag are what
        // the tests see animated.
        scene = SceneFile::Build(nlohmann::json::parse(R"({"objects": [{"name": "Rig",
            "components": [{"type": "AnimationPlayer", "clips": ["anim/Wave", "anim/Spin"]}, {"type": "EventSink"}],
            "children": [{"name": "Arm"}, {"name": "Flag"}]}]})"),
                                 "test.json", "Anim");
        SceneFile::Activate(*scene);
        Object* rig = scene->Find("Rig");
        player = rig->GetComponent<AnimationPlayer>();
        sink = rig->GetComponent<EventSink>();
        // One frame passes before each test body, so frame numbers in the tests must be taken
        // relative to a count read there.
        scene->Frame(0.05f, 0.05f);
    }
};

TEST_F(AnimationPlayerTest, DefaultClipAndLengths) {
    ASSERT_NE(player->DefaultClip(), nullptr);
    EXPECT_EQ(player->DefaultClip()->name, "Wave");
    EXPECT_FLOAT_EQ(player->DefaultClipLength(), 0.5f);
    EXPECT_FLOAT_EQ(player->Length("Spin"), 0.1f);
    LogCapture log;
    // An unknown clip name is refused with false and exactly one warning, not an error or an
    // exception.
    EXPECT_FALSE(player->Play("Nope"));
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

TEST_F(AnimationPlayerTest, KeysDriveTransformsAndActiveFlags) {
    Object* arm = scene->Find("Rig/Arm");
    Object* flag = scene->Find("Rig/Flag");
    ASSERT_TRUE(player->Play());
    EXPECT_FALSE(flag->ActiveSelf()) << "sampled at once at time 0";
    // Three steps of 0.05 s reach 0.15 s, and slope 2 gives x = 0.3.
    for (int i = 0; i < 3; ++i) scene->Frame(0.05f, 0.05f);  // 0.15 s
    EXPECT_NEAR(arm->GetTransform().LocalPosition().x, 0.3f, 1e-4) << "a straight line with slope 2";
    EXPECT_FALSE(flag->ActiveSelf());
    for (int i = 0; i < 2; ++i) scene->Frame(0.05f, 0.05f);  // 0.25 s
    EXPECT_TRUE(flag->ActiveSelf());
    // Ten more frames bring the total to 0.75 s, well past the clip's 0.5 s, so the pose must hold
    // and playing must have stopped.
    for (int i = 0; i < 10; ++i) scene->Frame(0.05f, 0.05f);
    EXPECT_NEAR(arm->GetTransform().LocalRotation(), 90, 1e-4) << "held at the last key";
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(AnimationPlayerTest, EventsFireOnceInTheFrameThatReachesThem) {
    // Read before Play, so the first frame that advances the clip is start + 1.
    uint64_t start = scene->Time().frameCount;
    player->Play("Wave");
    // Twelve frames make 0.6 s, running past the 0.5 s end so that an event fired again afterwards
    // would appear as an extra entry.
    for (int i = 0; i < 12; ++i) scene->Frame(0.05f, 0.05f);
    // 0 s in the first frame, 0.2 s in the fourth (0.05 per frame), 0.5 s in the tenth.
    std::vector<std::pair<uint64_t, int>> expected = {{start + 1, 1}, {start + 4, 10}, {start + 10, 1}};
    EXPECT_EQ(sink->hits, expected);
}

TEST_F(AnimationPlayerTest, LoopingClipsWrapAndRepeatTheirEvents) {
    player->Play("Spin");
    // The step does not divide the 0.1 s cycle, so wraps fall inside frames: the fourth frame goes
    // from 0.09 s to 0.12 s. No event may be lost or doubled there.
    for (int i = 0; i < 10; ++i) scene->Frame(0.03f, 0.03f);  // 0.3 s: three cycles
    EXPECT_EQ(sink->hits.size(), 3u);
    EXPECT_TRUE(player->IsPlaying());
    float angle = scene->Find("Rig")->GetTransform().LocalRotation();
    EXPECT_NEAR(angle, 0.0f, 1e-2) << "0.3 s is a whole number of cycles";
}

TEST_F(AnimationPlayerTest, SpriteAndColourKeysReachTheRenderer) {
    Object& face = scene->CreateObject("Face", &scene->Find("Rig")->GetTransform());
    auto* renderer = face.AddComponent<SpriteRenderer>();
    std::string error;
    Asset<AnimationClip> blink = AssetRegistry::Load<AnimationClip>("anim/Blink", &error);
    ASSERT_TRUE(blink) << error;
    // Play looks clips up by name among the player's own, so the loaded clip has to be added
    // first.
    player->clips.push_back(blink);
    ASSERT_TRUE(player->Play("Blink"));
    // No frame has run since Play, so the sprite must already come from sampling at time 0.
    ASSERT_TRUE(renderer->sprite);
    EXPECT_EQ(renderer->sprite->name, "quibo_head");
    for (int i = 0; i < 3; ++i) scene->Frame(0.05f, 0.05f);  // 0.15 s
    EXPECT_EQ(renderer->sprite->name, "quibo_chest") << "stepped keys";
    // After 0.15 s of the 0.2 s fade, 1 - 0.15 / 0.2 = 0.25 remains.
    EXPECT_NEAR(renderer->color.a, 0.25f, 1e-4) << "a straight fade from 1 to 0 over 0.2 s";
}

TEST_F(AnimationPlayerTest, BadClipDataIsRefusedAtLoad) {
    std::string error;
    AnimationClip clip;
    EXPECT_FALSE(clip.FromJson(nlohmann::json::parse(R"({"tracks": [{"property": "wobble", "curve": []}]})"), error));
    EXPECT_NE(error.find("unknown property \"wobble\""), std::string::npos) << error;
}

}  // namespace
}  // namespace quibo
