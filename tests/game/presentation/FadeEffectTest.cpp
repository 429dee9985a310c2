// The fade overlay in game time: its stepped parameter, both directions with and without
// invert, the completion action, and the music fading out with the picture.
#include "game/presentation/FadeEffect.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/assets/SceneFile.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "game/GameTypes.h"
#include "game/presentation/LoopMusicPlayer.h"

namespace quibo {
namespace {

// 1/32 s frames land exactly on the quarter, half and whole second.
constexpr float kFrame = 1.0f / 32.0f;

// Each test calls Load itself, since invert has to be in the scene data before the component is
// built. The raw pointers belong to the scene and go stale when Load replaces it.
struct FadeEffectTest : ::testing::Test {
    std::unique_ptr<Scene> scene;
    FadeEffect* fade = nullptr;
    AudioSource* music = nullptr;

    void Load(bool invert) {
        RegisterGameTypes();
        Screen::SetSize(640, 360);
        nlohmann::json data = nlohmann::json::parse(R"({"objects": [
          {"name": "Music", "components": [{"type": "AudioSource", "volume": 0.8},
             {"type": "LoopMusicPlayer", "playDefault": false}]},
          {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 1000}], "children": [
             {"name": "Fade", "components": [
               {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               {"type": "RawImage", "material": "materials/Fade.json", "raycastTarget": false},
               {"type": "FadeEffect", "fadeTime": 1, "fadeStep": 24}]}]}]})");
        // The path counts positions in the JSON above: object 1 is Canvas, child 0 is Fade,
        // component 2 is FadeEffect. Reordering the text breaks it.
        data["objects"][1]["children"][0]["components"][2]["invert"] = invert;
        scene = SceneFile::Build(data, "fade-test.json", "FadeTest");
        Scene::SetActive(scene.get());
        SceneFile::Activate(*scene);
        // One frame passes before the test takes over, so components have started and fades are
        // measured from a running scene.
        scene->Frame(kFrame, kFrame);
        fade = scene->Find("Canvas/Fade")->GetComponent<FadeEffect>();
        music = scene->Find("Music")->GetComponent<AudioSource>();
    }
    void TearDown() override {
        // The active scene pointer is cleared first, so it never refers to a destroyed scene.
        Scene::SetActive(nullptr);
        scene.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(kFrame, kFrame);
    }
};

TEST_F(FadeEffectTest, StepsFromEndToEndAndCompletesOnce) {
    struct Case {
        const char* what;
        bool invert;
        bool out;
        float first, quarter, half, lastBefore, end;
    };
    // Values seen at 0, 0.25 s, 0.5 s, the last frame before 1 s, and from 1 s on.
    const Case cases[] = {
        {"fade-out", false, true, 0.0f, 6 / 24.0f, 0.5f, 23 / 24.0f, 1.0f},
        {"fade-in", false, false, 1.0f, 18 / 24.0f, 0.5f, 0.0f, 0.0f},
        {"inverted fade-out", true, true, 1.0f, 18 / 24.0f, 0.5f, 0.0f, 0.0f},
        {"inverted fade-in", true, false, 0.0f, 6 / 24.0f, 0.5f, 23 / 24.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.invert);
        int done = 0;
        // -1 lies outside the parameter's range, so an action that never ran can't pass for one
        // that saw 0.
        float atDone = -1;
        auto action = [&] {
            ++done;
            atDone = fade->AlphaClip();
        };
        if (c.out) fade->FadeOut(action);
        else fade->FadeIn(action);
        EXPECT_FLOAT_EQ(fade->AlphaClip(), c.first) << "set in the frame the fade starts";
        Frames(8);
        EXPECT_FLOAT_EQ(fade->AlphaClip(), c.quarter);
        Frames(8);
        EXPECT_FLOAT_EQ(fade->AlphaClip(), c.half);
        // 8 + 8 + 15 makes 31 frames, one short of the full second.
        Frames(15);
        EXPECT_FLOAT_EQ(fade->AlphaClip(), c.lastBefore);
        EXPECT_EQ(done, 0);
        Frames(1);
        EXPECT_EQ(done, 1);
        EXPECT_FLOAT_EQ(atDone, c.end) << "the end value is set before the action runs";
        Frames(10);
        EXPECT_EQ(done, 1) << "the action runs exactly once";
        EXPECT_FLOAT_EQ(fade->AlphaClip(), c.end);
        EXPECT_FALSE(fade->IsFading());
    }
}

TEST_F(FadeEffectTest, TheMusicFadesOutWithThePictureOnly) {
    Load(false);
    fade->FadeIn();
    Frames(16);
    EXPECT_FLOAT_EQ(music->Volume(), 0.8f) << "a fade-in leaves the music alone";
    // 36 frames in total take the fade-in past its 32, so the fade-out starts with nothing
    // running.
    Frames(20);
    fade->FadeOut();
    Frames(16);
    EXPECT_NEAR(music->Volume(), 0.4f, 1e-4f) << "half the fade, half the volume";
    Frames(16);
    // One frame of this fade is worth 0.8 / 32 = 0.025 of volume, so the tolerance accepts a last
    // step that was not applied.
    EXPECT_NEAR(music->Volume(), 0.0f, 0.03f);
}

TEST_F(FadeEffectTest, ANewFadeTakesOverFromTheRunningOne) {
    Load(false);
    int inDone = 0, outDone = 0;
    fade->FadeIn([&] { ++inDone; });
    Frames(8);
    fade->FadeOut([&] { ++outDone; });
    // 40 frames outlast the fade-out's 32 and also what was left of the fade-in, so a surviving
    // fade-in would have counted itself by now.
    Frames(40);
    EXPECT_EQ(inDone, 0) << "the interrupted fade never completes";
    EXPECT_EQ(outDone, 1);
    EXPECT_FLOAT_EQ(fade->AlphaClip(), 1.0f);
}

}  // namespace
}  // namespace quibo
