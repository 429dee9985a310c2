// The audio-source component: scene data reaching the mixer, silence when the source or its
// scene goes away, and clips named by file or through the audio index.
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/EngineTypes.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Log.h"
#include "engine/audio/OfflineAudio.h"

namespace quibo {
namespace {

using test::OfflineAudio;

// The fixture registers a 480-sample clip holding a constant 1.0 under an asset name, so scenes
// can refer to it without a file. With that clip a rendered sample is simply the product of the
// gains applied to it, and the tests can compare levels directly.
struct AudioSourceTest : ::testing::Test {
    OfflineAudio audio;
    void SetUp() override {
        RegisterEngineTypes();
        AssetRegistry::Add<AudioClip>("test/ones", test::ConstantClip("ones", 480, 1.0f).Shared());
    }
    // Wraps the component JSON in a scene with one object named Speaker, then builds and activates
    // it. Activation comes before the return, so a playOnAwake source is already playing when the
    // caller gets the scene. The caller owns the scene, and a build error reaches it as an
    // exception.
    std::unique_ptr<Scene> Load(const std::string& components) {
        auto scene = SceneFile::Build(nlohmann::json::parse(R"({"objects": [{"name": "Speaker", "components": [)" + components + "]}]}"),
                                      "test.json", "Test");
        SceneFile::Activate(*scene);
        return scene;
    }
};

TEST_F(AudioSourceTest, SceneDataReachesTheMixer) {
    auto scene = Load(R"({"type": "AudioSource", "clip": "test/ones", "volume": 0.5, "pitch": 1, "loop": true,
                          "mixerGroup": "Effects", "spatialBlend": 0.3, "playOnAwake": true})");
    auto* source = scene->Find("Speaker")->GetComponent<AudioSource>();
    EXPECT_TRUE(source->IsPlaying()) << "playOnAwake";
    EXPECT_EQ(source->Group(), MixerGroup::Effects);
    EXPECT_FLOAT_EQ(source->SpatialBlend(), 0.3f);
    AudioEngine::GetMixer().SetGroupVolume(MixerGroup::Effects, 0.5f);
    audio.Frame(*scene);
    // 1.0 from the clip, times 0.5 from the source, times 0.5 from the group.
    EXPECT_FLOAT_EQ(audio.Left(0), 0.25f) << "clip × volume × group";
    EXPECT_FLOAT_EQ(audio.Left(900), 0.25f) << "the 480-sample clip loops";
    AudioEngine::GetMixer().SetGroupVolume(MixerGroup::Effects, 1.0f);
    // The group goes back to full volume first, so the level read later depends on the source's
    // volume alone. One frame is 960 samples, exactly two passes of the clip, and these 100 bring
    // the clock to 1060.
    audio.Render(100);  // 100 samples into the clip's third time round

    // Setters reach what plays: volume live, loop on the playing clip.
    source->SetVolume(2.0f);
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f) << "clamped";
    source->SetLoop(false);
    audio.Frame(*scene);
    // The frame begins at sample 1060 with 380 samples of the third pass left, so 1439 is the last
    // one heard and 1440, which is 3 × 480, is silent.
    EXPECT_FLOAT_EQ(audio.Left(1060 + 379), 1.0f);
    EXPECT_EQ(audio.Left(1060 + 380), 0.0f) << "the clip ends at its next wrap";
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, GoesSilentWhenDisabledDeactivatedOrDestroyed) {
    struct Case {
        const char* name;
        std::function<void(Scene&, Object&, AudioSource&)> silence;
    };
    const Case cases[] = {
        {"component disabled", [](Scene&, Object&, AudioSource& s) { s.SetEnabled(false); }},
        {"object deactivated", [](Scene&, Object& o, AudioSource&) { o.SetActive(false); }},
        {"object destroyed", [](Scene& scene, Object& o, AudioSource&) { scene.Destroy(o); }},
    };
    // Each case gets a fresh scene, because the previous one was left disabled, deactivated or
    // without its object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = Load(R"({"type": "AudioSource", "clip": "test/ones", "loop": true, "playOnAwake": true})");
        Object& speaker = *scene->Find("Speaker");
        auto* source = speaker.GetComponent<AudioSource>();
        // The one-shot lasts 480 samples, half a frame, so the last sample of the frame reads 1.0
        // from the loop alone.
        source->PlayOneShot(AssetRegistry::Load<AudioClip>("test/ones"), 0.5f);
        audio.Frame(*scene);
        EXPECT_FLOAT_EQ(audio.Left(audio.Now() - 1), 1.0f);
        c.silence(*scene, speaker, *source);
        audio.Frame(*scene);
        // Only the last sample of the frame has to be silent, which leaves room for a short fade
        // at its start. The voice count then shows that the sound has ended and is not just
        // playing at zero.
        EXPECT_EQ(audio.Left(audio.Now() - 1), 0.0f);
        EXPECT_EQ(AudioEngine::GetMixer().ActiveVoiceCount(), 0);
    }
    // A whole scene going away takes its sound with it.
    auto scene = Load(R"({"type": "AudioSource", "clip": "test/ones", "loop": true, "playOnAwake": true})");
    audio.Frame(*scene);
    scene.reset();
    // With the scene gone there is nothing to run a frame on, so the mixer is rendered directly
    // for the same 960 samples.
    audio.Render(960);
    EXPECT_EQ(audio.Left(audio.Now() - 1), 0.0f);
    EXPECT_EQ(AudioEngine::GetMixer().ActiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, ADisabledSourceRefusesToPlayAndPlaysOnAwakeWhenEnabledAgain) {
    auto scene = Load(R"({"type": "AudioSource", "clip": "test/ones", "loop": true, "playOnAwake": true, "enabled": false})");
    auto* source = scene->Find("Speaker")->GetComponent<AudioSource>();
    LogCapture cap;
    // Both ways of playing must be refused while the source is disabled, and a refused call must
    // not leave it marked as playing.
    source->Play();
    source->PlayOneShot(source->Clip());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "AudioSource on Speaker: Play refused, the source is disabled"));
    // No Play call follows, so it is enabling that starts the sound: playOnAwake still applies to
    // a source that was disabled when its scene was activated.
    source->SetEnabled(true);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourceTest, ClipsByFileOrThroughTheAudioIndex) {
    std::string error;
    Asset<AudioClip> byFile = AssetRegistry::Load<AudioClip>("audio/intoWater.wav", &error);
    ASSERT_TRUE(byFile) << error;
    Asset<AudioClip> byId = AssetRegistry::Load<AudioClip>("intoWaterID", &error);
    ASSERT_TRUE(byId) << error;
    // The file name and the index id should lead to the same sound; equal lengths are the check
    // for that.
    EXPECT_EQ(byFile->Frames(), byId->Frames());
    Asset<AudioClip> intro = AssetRegistry::Load<AudioClip>("music/test/intro", &error);
    ASSERT_TRUE(intro) << error;
    // 4.5 s × 48000 is 216000 frames.
    EXPECT_EQ(intro->Frames(), 216000) << "the test track's intro is 4.5 s";
    EXPECT_TRUE(AssetRegistry::Load<AudioClip>("music/test/loop"));

    struct Bad {
        const char* name;
        const char* error;
    };
    LogCapture cap;
    // Each name fails for its own reason: an unknown sound id, a music name whose last part is
    // neither intro nor loop, and a well-formed music name with an unknown track.
    for (const Bad& b : {Bad{"noSuchID", "the audio index has no sound \"noSuchID\""},
                         Bad{"music/test/middle", "a music clip is named music/<track>/intro or music/<track>/loop"},
                         Bad{"music/nope/loop", "the audio index has no music track \"nope\""}}) {
        EXPECT_FALSE(AssetRegistry::Load<AudioClip>(b.name, &error)) << b.name;
        EXPECT_EQ(error, b.error);
    }
    EXPECT_FALSE(AssetRegistry::Load<AudioClip>("audio/missing.wav", &error));
    // Only the start of the message is compared; what follows it is shown if the check fails.
    EXPECT_TRUE(error.starts_with("no such file ")) << error;

    // In scene data a bad clip is refused with the file, object and field.
    try {
        Load(R"({"type": "AudioSource", "clip": "noSuchID"})");
        // Reached only if the load did not throw, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
        // The message runs from the outside in: scene file, object, component and field, asset
        // name, and last the same reason the registry gave for this id above.
        EXPECT_EQ(std::string(e.what()), "test.json: Speaker: AudioSource.clip: cannot load asset \"noSuchID\": the audio index has no sound \"noSuchID\"");
    }
}

}  // namespace
}  // namespace quibo
