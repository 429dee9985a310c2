// The music player through the real mixer and frame loop: the intro-to-loop seam on the
// sample clock, the default track, and the fades in game time.
#include "game/presentation/LoopMusicPlayer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/OfflineAudio.h"
#include "engine/core/Log.h"
#include "game/GameTypes.h"

namespace quibo {
namespace {

using test::OfflineAudio;

constexpr float kFull = 0.8f;  // the music source's volume in the scene
constexpr int kIntroSamples = 216000;  // 4.5 s
constexpr int kLoopSamples = 24000;
// Left sample values: the intro is 0.25 with a last sample of 0.125; track 0's loop is 0.5
// with a first sample of 0.75; track 1 (no intro) is 0.375 with a first sample of 0.625.
// A gap at the seam shows as 0, an overlap as a sum.
float Intro(int i) { return i == kIntroSamples - 1 ? 0.125f : 0.25f; }
float Loop0(int i) { return i == 0 ? 0.75f : 0.5f; }
float Loop1(int i) { return i == 0 ? 0.625f : 0.375f; }

struct LoopMusicPlayerTest : ::testing::Test {
    Scene scene;
    OfflineAudio audio;
    AudioSource* source = nullptr;
    LoopMusicPlayer* music = nullptr;

    void SetUp() override {
        RegisterGameTypes();
        Scene::SetActive(&scene);
        Object& o = scene.CreateObject("Music");
        source = o.AddComponent<AudioSource>();
        source->SetGroup(MixerGroup::Music);
        source->SetVolume(kFull);
        music = o.AddComponent<LoopMusicPlayer>();
        music->intros = {test::MakeClip("intro0", kIntroSamples, Intro), {}};
        music->loops = {test::MakeClip("loop0", kLoopSamples, Loop0), test::MakeClip("loop1", kLoopSamples, Loop1)};
        music->playDefault = false;
    }
    void TearDown() override { Scene::SetActive(nullptr); }

    double Now() const { return scene.Time().time; }
    float Last() const { return audio.Left(audio.Now() - 1); }
    // Runs frames until `seconds` of game time have passed, calling `each` after every frame.
    template <class F>
    void RunFor(double seconds, F each) {
        const double end = Now() + seconds - 1e-6;
        while (Now() < end) {
            audio.Frame(scene);
            each();
        }
    }
    void RunFor(double seconds) {
        RunFor(seconds, [] {});
    }
    // Runs frames (at most two) until `done()`; returns the game time of that frame.
    template <class F>
    double FrameWhen(F done) {
        for (int i = 0; i < 2 && !done(); ++i) audio.Frame(scene);
        EXPECT_TRUE(done());
        return Now();
    }
};

TEST_F(LoopMusicPlayerTest, TheLoopFollowsTheIntroOnTheVerySampleItEnds) {
    audio.Frame(scene);
    audio.Render(1000);  // off the mixer's block grid
    const std::int64_t start = audio.Now();
    music->PlayMusic(0);
    RunFor(4.5 + 1.1);
    EXPECT_FLOAT_EQ(audio.Left(start), 0.25f * kFull) << "the intro starts at once";
    EXPECT_FLOAT_EQ(audio.Left(start + kIntroSamples - 1), 0.125f * kFull) << "the intro's last sample";
    EXPECT_FLOAT_EQ(audio.Left(start + kIntroSamples), 0.75f * kFull) << "the loop's first sample, 4.5 s × 48000 later";
    EXPECT_FLOAT_EQ(audio.Left(start + kIntroSamples + kLoopSamples), 0.75f * kFull) << "and it loops";
    for (std::int64_t i = start; i < start + kIntroSamples + 2 * kLoopSamples; ++i) {
        const float v = audio.Left(i) / kFull;
        if (v != 0.25f && v != 0.125f && v != 0.5f && v != 0.75f) {
            ADD_FAILURE() << "sample " << i - start << " after the start is " << v << ": a gap or an overlap";
            break;
        }
    }
    EXPECT_EQ(music->CurrentMusicID(), 0);

    // A track without intro starts its loop at once, and switching stops the old track.
    const std::int64_t second = audio.Now();
    music->PlayMusic(1);
    RunFor(0.1);
    EXPECT_GE(audio.Left(second), 0.625f * kFull) << "at once (the old loop fades out over 2 ms)";
    EXPECT_FLOAT_EQ(audio.Left(second + 200), 0.375f * kFull);
    EXPECT_EQ(music->CurrentMusicID(), 1);
}

TEST_F(LoopMusicPlayerTest, SwitchingDuringAnIntroLeavesNothingOfTheOldTrack) {
    audio.Frame(scene);
    music->PlayMusic(0);
    RunFor(1.0);
    music->PlayMusic(1);
    RunFor(5.0);
    EXPECT_FLOAT_EQ(Last(), 0.375f * kFull) << "neither the old intro nor its scheduled loop";
}

TEST_F(LoopMusicPlayerTest, TheDefaultTrackStartsAfterItsDelayAndIsCurrentFromTheStart) {
    music->playDefault = true;
    audio.Frame(scene);
    EXPECT_EQ(music->CurrentMusicID(), 0);
    EXPECT_FLOAT_EQ(music->OriginalVolume(), kFull);
    RunFor(0.5);
    // A music area for track 0 entered during the delay only restores the volume.
    source->SetVolume(0.3f);
    music->PlayNextMusic(0);
    EXPECT_FLOAT_EQ(source->Volume(), kFull);
    double startedAt = -1;
    RunFor(1.0, [&] {
        if (startedAt < 0 && source->IsPlaying()) startedAt = Now();
    });
    EXPECT_GE(startedAt, 1.0 - 1e-6);
    EXPECT_LE(startedAt, 1.0 + 0.02 + 1e-6) << "within the frame the delay ends";
    EXPECT_FLOAT_EQ(source->Volume(), kFull) << "no fade ran";
    EXPECT_FLOAT_EQ(Last(), 0.25f * kFull);
}

TEST_F(LoopMusicPlayerTest, ASwitchFadesLinearlyOverFiveSecondsThenStartsTheNextTrackAtFullVolume) {
    audio.Frame(scene);
    music->PlayMusic(1);
    audio.Frame(scene);
    const double t0 = Now();
    music->PlayNextMusic(0);
    bool linear = true, stayedOld = true;
    RunFor(5.0 - 0.02, [&] {
        const double expected = (1.0 - (Now() - t0) / 5.0) * kFull;
        linear = linear && std::fabs(source->Volume() - expected) < 1e-4;
        stayedOld = stayedOld && music->CurrentMusicID() == 1;
    });
    EXPECT_TRUE(linear);
    EXPECT_TRUE(stayedOld) << "the old track stays current while it fades";
    EXPECT_NEAR(Last(), 0.375f * source->Volume(), 1e-4) << "track 1 fading";
    // The switch comes in the frame the fade reaches its end (the frame after, when a frame's
    // game time adds up to a hair under it).
    const double switchedAt = FrameWhen([&] { return music->CurrentMusicID() == 0; }) - t0;
    EXPECT_GE(switchedAt, 5.0 - 1e-4);
    EXPECT_LE(switchedAt, 5.0 + 0.02 + 1e-4);
    const std::int64_t intro = audio.Now() - OfflineAudio::kFrameSamples;
    EXPECT_FLOAT_EQ(source->Volume(), kFull);
    EXPECT_FLOAT_EQ(audio.Left(intro + 200), 0.25f * kFull) << "track 0's intro at full volume";
}

TEST_F(LoopMusicPlayerTest, SwitchingBackToTheCurrentTrackCancelsTheFade) {
    audio.Frame(scene);
    music->PlayMusic(1);
    audio.Frame(scene);
    music->PlayNextMusic(0);
    RunFor(2.0);
    EXPECT_NEAR(source->Volume(), 0.6f * kFull, 1e-3);
    music->PlayNextMusic(1);
    EXPECT_FLOAT_EQ(source->Volume(), kFull) << "back to full at once";
    RunFor(6.0);
    EXPECT_EQ(music->CurrentMusicID(), 1);
    EXPECT_FLOAT_EQ(source->Volume(), kFull);
    EXPECT_FLOAT_EQ(Last(), 0.375f * kFull) << "track 1 went on";
}

TEST_F(LoopMusicPlayerTest, FadingToNoTrackLeavesThePlayerSilent) {
    audio.Frame(scene);
    music->PlayMusic(1);
    audio.Frame(scene);
    music->PlayNextMusic(-1);
    RunFor(5.0 + 0.04);
    EXPECT_EQ(music->CurrentMusicID(), -1);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->Volume(), kFull);
    EXPECT_EQ(Last(), 0.0f);
    // From silence the next track starts at once.
    music->PlayNextMusic(1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(music->CurrentMusicID(), 1);
}

TEST_F(LoopMusicPlayerTest, ExitStopFadesFromTheCurrentVolumeAndKeepsTheLast) {
    audio.Frame(scene);
    music->PlayMusic(1);
    source->SetVolume(0.6f);  // the fade starts from the volume now, not the full one
    audio.Frame(scene);
    const double t0 = Now();
    music->ExitStopMusic(0.5f);
    bool linear = true;
    RunFor(0.5 - 0.02, [&] { linear = linear && std::fabs(source->Volume() - (1.0 - (Now() - t0) / 0.5) * 0.6) < 1e-4; });
    EXPECT_TRUE(linear);
    EXPECT_TRUE(source->IsPlaying());
    const double stoppedAt = FrameWhen([&] { return !source->IsPlaying(); }) - t0;
    EXPECT_GE(stoppedAt, 0.5 - 1e-4);
    EXPECT_LE(stoppedAt, 0.5 + 0.02 + 1e-4);
    EXPECT_GT(source->Volume(), 0.0f);
    EXPECT_LT(source->Volume(), 0.02 / 0.5 * 0.6 + 1e-4) << "the volume is not restored";
    audio.Frame(scene);
    EXPECT_EQ(Last(), 0.0f);
}

TEST_F(LoopMusicPlayerTest, ExitStopCancelsTheDefaultTrackAndAnyFade) {
    struct Case {
        const char* what;
        float exitTime;
    };
    for (const Case c : {Case{"a fade", 0.5f}, Case{"no time", 0.0f}, Case{"a negative time", -1.0f}}) {
        SCOPED_TRACE(c.what);
        Scene s;
        Scene::SetActive(&s);
        Object& o = s.CreateObject("Music");
        AudioSource* src = o.AddComponent<AudioSource>();
        auto* m = o.AddComponent<LoopMusicPlayer>();
        m->loops = music->loops;
        m->intros = {{}, {}};
        audio.Frame(s);
        m->PlayMusic(1);
        m->PlayNextMusic(0);  // a fade toward track 0 begins while the default track waits
        m->ExitStopMusic(c.exitTime);
        for (int i = 0; i < 400; ++i) {
            audio.Frame(s);
            EXPECT_LE(src->Volume(), 1.0f);
        }
        EXPECT_FALSE(src->IsPlaying()) << "neither the default track nor the switch came";
        EXPECT_EQ(m->CurrentMusicID(), 1);
    }
    Scene::SetActive(&scene);
}

TEST_F(LoopMusicPlayerTest, OutOfRangeTracksStopTheMusicAndBadTablesAreLogged) {
    audio.Frame(scene);
    music->PlayMusic(1);
    audio.Frame(scene);
    LogCapture cap;
    for (int id : {2, -5}) {
        music->PlayMusic(id);
        EXPECT_EQ(music->CurrentMusicID(), id);
        EXPECT_FALSE(source->IsPlaying());
    }
    EXPECT_TRUE(cap.Lines().empty());

    Scene s;
    Scene::SetActive(&s);
    Object& o = s.CreateObject("Music");
    o.AddComponent<AudioSource>();
    auto* m = o.AddComponent<LoopMusicPlayer>();
    m->intros = {{}, {}};
    m->loops = music->loops;
    m->loops.pop_back();
    audio.Frame(s);
    EXPECT_EQ(cap.Count(LogLevel::Error, "Sound player layers count mismatch"), 1);
    EXPECT_EQ(LoopMusicPlayer::GetLoopMusicPlayer(), m);
    m->PlayMusic(1);  // a track without a loop entry: silence, not a crash
    EXPECT_EQ(m->CurrentMusicID(), 1);
    Scene::SetActive(&scene);
}

}  // namespace
}  // namespace quibo
