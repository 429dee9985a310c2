// Offline mixing: what reaches the output buffer, sample by sample.
#include "engine/audio/AudioChannel.h"
#include "engine/audio/Mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace quibo {
namespace {

constexpr int kRate = Mixer::kSampleRate;

// A stereo clip whose left samples are f(i) and right samples -f(i).
template <class F>
std::shared_ptr<const AudioClip> MakeClip(int frames, F f) {
    std::vector<float> s(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        s[i * 2] = f(i);
        s[i * 2 + 1] = -f(i);
    }
    return AudioClip::FromSamples("test", std::move(s), 2, kRate);
}

std::shared_ptr<const AudioClip> Constant(int frames, float value) {
    return MakeClip(frames, [value](int) { return value; });
}

std::vector<float> Render(Mixer& mixer, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.Render(out.data(), frames);
    return out;
}

// Number of frames, from the start, whose left sample is not zero.
int AudibleFrames(const std::vector<float>& out) {
    int last = -1;
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
        if (out[i * 2] != 0.0f) last = static_cast<int>(i);
    }
    return last + 1;
}

TEST(Mixer, OneShotMixesAtSourceVolumeTimesScaleForItsLength) {
    Mixer mixer;
    AudioChannel ch(mixer);
    ch.SetVolume(0.8f);
    ch.PlayOneShot(Constant(1000, 0.5f), 0.5f);
    EXPECT_TRUE(ch.IsPlaying());
    const auto out = Render(mixer, 2000);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1], -0.2f);
    EXPECT_FLOAT_EQ(out[999 * 2], 0.2f);
    EXPECT_EQ(AudibleFrames(out), 1000);
    EXPECT_FALSE(ch.IsPlaying());
}

TEST(Mixer, OverlappingOneShotsAddAndVolumeScalesThemLive) {
    Mixer mixer;
    AudioChannel ch(mixer);
    auto clip = Constant(4096, 0.25f);
    ch.PlayOneShot(clip, 1.0f);
    ch.PlayOneShot(clip, 1.0f);
    auto out = Render(mixer, 512);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[511 * 2], 0.5f);
    // A third copy starts half-way: from then on three add up.
    ch.PlayOneShot(clip, 2.0f);
    out = Render(mixer, 512);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // Lowering the source's volume lowers one-shots already playing (after a short ramp).
    ch.SetVolume(0.5f);
    Render(mixer, Mixer::kBlockFrames);
    out = Render(mixer, 256);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST(Mixer, GroupAndMasterVolumesScaleTheirChannelsOnly) {
    struct Case {
        MixerGroup group;
        float expected;
    };
    // Music 0.5, Effects 0.25, Master 0.5; the clip is 1.0 at volume 1.
    for (const Case c : {Case{MixerGroup::Music, 0.25f}, Case{MixerGroup::Effects, 0.125f}, Case{MixerGroup::Master, 0.5f}}) {
        Mixer mixer;
        mixer.SetGroupVolume(MixerGroup::Music, 0.5f);
        mixer.SetGroupVolume(MixerGroup::Effects, 0.25f);
        mixer.SetGroupVolume(MixerGroup::Master, 0.5f);
        AudioChannel ch(mixer);
        ch.SetGroup(c.group);
        ch.PlayOneShot(Constant(100, 1.0f));
        const auto out = Render(mixer, 100);
        EXPECT_FLOAT_EQ(out[0], c.expected) << MixerGroupName(c.group);
        EXPECT_FLOAT_EQ(out[99 * 2], c.expected) << MixerGroupName(c.group);
    }
}

TEST(Mixer, PitchScalesDuration) {
    for (const float pitch : {0.5f, 1.0f, 2.0f, 1.5f}) {
        Mixer mixer;
        AudioChannel ch(mixer);
        ch.SetPitch(pitch);
        ch.SetClip(Constant(4800, 0.5f));
        ch.Play();
        const auto out = Render(mixer, 12000);
        EXPECT_EQ(AudibleFrames(out), static_cast<int>(std::ceil(4800 / pitch))) << pitch;
        EXPECT_FALSE(ch.IsPlaying()) << pitch;
    }
}

TEST(Mixer, LoopWrapsWithoutGapOrRepeatAtAnyPitch) {
    Mixer mixer;
    AudioChannel ch(mixer);
    const int n = 1000;  // not a multiple of the mix block
    ch.SetClip(MakeClip(n, [](int i) { return static_cast<float>(i) / 1000.0f; }));
    ch.SetLoop(true);
    ch.Play();
    auto out = Render(mixer, 3500);
    for (int i = 0; i < 3500; ++i) ASSERT_FLOAT_EQ(out[i * 2], static_cast<float>(i % n) / 1000.0f) << i;
    EXPECT_TRUE(ch.IsPlaying());

    // At half speed the wrap interpolates from the last frame towards the first.
    Mixer slow;
    AudioChannel sc(slow);
    sc.SetClip(MakeClip(4, [](int i) { return static_cast<float>(i); }));
    sc.SetLoop(true);
    sc.SetPitch(0.5f);
    sc.Play();
    out = Render(slow, 10);
    const float expected[10] = {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 1.5f, 0, 0.5f};
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(out[i * 2], expected[i]) << i;

    // Turning the loop off lets the clip run out at its end.
    ch.SetLoop(false);
    out = Render(mixer, 2000);
    EXPECT_EQ(AudibleFrames(out), 500);
    EXPECT_FALSE(ch.IsPlaying());
}

TEST(Mixer, StopSilencesLoopAndOneShotsAtOnceKeepingSettings) {
    Mixer mixer;
    AudioChannel ch(mixer);
    ch.SetClip(Constant(300, 0.5f));
    ch.SetLoop(true);
    ch.SetVolume(0.3f);
    ch.Play();
    ch.PlayOneShot(Constant(48000, 0.5f));
    Render(mixer, 1000);
    ch.Stop();
    EXPECT_FALSE(ch.IsPlaying());
    const auto out = Render(mixer, 1000);
    EXPECT_LE(out[0], 0.3f + 1e-6f);  // the fade begins on the very next sample...
    EXPECT_LT(out[(Mixer::kDeclickFrames - 1) * 2], 0.01f);
    EXPECT_LE(AudibleFrames(out), Mixer::kDeclickFrames);  // ...and is over within 2 ms
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
    EXPECT_TRUE(ch.Loop());
    EXPECT_FLOAT_EQ(ch.Volume(), 0.3f);
    EXPECT_NE(ch.Clip(), nullptr);
}

TEST(Mixer, ScheduledStartAndEndFallOnTheRoundedSample) {
    Mixer mixer;
    Render(mixer, 777);  // the clock is not on a block boundary
    AudioChannel ch(mixer);
    ch.SetClip(Constant(48000, 1.0f));
    const double start = 0.1234567;  // frame 5925.92 → 5926
    const double end = 0.2000105;    // frame 9600.504 → 9601
    ch.PlayScheduled(start);
    ch.SetScheduledEndTime(end);
    EXPECT_TRUE(ch.IsPlaying());  // scheduled counts as playing
    const auto out = Render(mixer, 12000);
    const int first = 5926 - 777, stop = 9601 - 777;
    EXPECT_EQ(out[(first - 1) * 2], 0.0f);
    EXPECT_EQ(out[first * 2], 1.0f);
    EXPECT_EQ(out[(stop - 1) * 2], 1.0f);
    EXPECT_EQ(out[stop * 2], 0.0f);
    EXPECT_EQ(AudibleFrames(out), stop);
    EXPECT_FALSE(ch.IsPlaying());

    // A time already past starts at once, from the clip's beginning.
    ch.SetClip(MakeClip(10, [](int i) { return 1.0f + i; }));
    ch.PlayScheduled(0.0);
    const auto late = Render(mixer, 20);
    EXPECT_EQ(late[0], 1.0f);
    EXPECT_EQ(late[9 * 2], 10.0f);
}

// The music player's seam: a one-shot intro now, its end and the loop scheduled at
// now + intro length. Intro frames count up from 1, loop frames count down from -1, so
// any gap (a zero), overlap (a sum) or slip shows as a wrong value.
TEST(Mixer, IntroToLoopSeamIsSampleExact) {
    const int introFrames = 216000;  // 4.5 s
    const int loopFrames = 50000;
    auto intro = MakeClip(introFrames, [](int i) { return 1.0f + static_cast<float>(i); });
    auto loop = MakeClip(loopFrames, [](int i) { return -1.0f - static_cast<float>(i); });
    ASSERT_DOUBLE_EQ(intro->Length(), 4.5);

    Mixer mixer;
    Render(mixer, 12345);
    AudioChannel music(mixer);
    music.SetGroup(MixerGroup::Music);
    std::int64_t t0;
    {
        auto still = mixer.HoldClock();
        const double t = mixer.DspTime();
        t0 = mixer.SampleClock();
        music.SetClip(loop);
        music.SetLoop(true);
        music.PlayOneShot(intro, 1.0f);
        music.SetScheduledEndTime(t + intro->Length());
        music.PlayScheduled(t + intro->Length());
    }
    ASSERT_EQ(t0, 12345);
    const int total = introFrames + 2 * loopFrames + 100;
    const auto out = Render(mixer, total);
    for (int k = 0; k < introFrames; ++k) ASSERT_EQ(out[k * 2], 1.0f + static_cast<float>(k)) << k;
    for (int k = introFrames; k < total; ++k) {
        ASSERT_EQ(out[k * 2], -1.0f - static_cast<float>((k - introFrames) % loopFrames)) << k;
        ASSERT_EQ(out[k * 2 + 1], 1.0f + static_cast<float>((k - introFrames) % loopFrames)) << k;
    }
    EXPECT_TRUE(music.IsPlaying());
}

TEST(Mixer, PlayRestartsTheClipAndEmptyClipPlaysNothing) {
    Mixer mixer;
    AudioChannel ch(mixer);
    ch.Play();
    EXPECT_FALSE(ch.IsPlaying());
    ch.PlayOneShot(nullptr);
    EXPECT_FALSE(ch.IsPlaying());

    ch.SetClip(MakeClip(1000, [](int i) { return static_cast<float>(i); }));
    ch.Play();
    Render(mixer, 400);
    EXPECT_NEAR(ch.Time(), 400.0 / kRate, 1e-12);
    ch.Play();
    EXPECT_EQ(ch.Time(), 0.0);
    const auto out = Render(mixer, 200);
    // The old playback fades out over the first frames; the new one starts from frame 0.
    EXPECT_NEAR(out[150 * 2], 150.0f, 1e-3f);
}

TEST(Mixer, ChannelsAreRecycledAndReleasingOneSilencesIt) {
    Mixer mixer;
    {
        AudioChannel ch(mixer);
        ch.PlayOneShot(Constant(48000, 1.0f));
        Render(mixer, 10);
    }
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
    for (int i = 0; i < Mixer::kMaxChannels * 2; ++i) {
        AudioChannel ch(mixer);
        ASSERT_TRUE(ch.IsValid()) << i;
    }
    const auto out = Render(mixer, 100);
    EXPECT_EQ(AudibleFrames(out), 0);
}

// The device's thread mixing while the game thread starts, reschedules and stops sounds:
// the clock only moves forward, held clock sections see one instant, nothing crashes.
// A headless run advances the mixer without mixing; whatever it skips must leave every voice
// where mixing would have: the same sound from then on, and the same voices ended.
TEST(Mixer, AdvancingWithoutMixingLeavesEveryVoiceWhereMixingWould) {
    auto ramp = MakeClip(700, [](int i) { return static_cast<float>(i % 97) / 97.0f; });
    struct Side {
        Mixer mixer;
        AudioChannel loop{mixer}, shot{mixer}, stopped{mixer}, scheduled{mixer};
    };
    Side mixed, advanced;
    for (Side* side : {&mixed, &advanced}) {
        side->loop.SetClip(ramp);
        side->loop.SetLoop(true);
        side->loop.SetPitch(1.37f);
        side->loop.Play();
        side->shot.PlayOneShot(ramp, 0.5f);
        side->stopped.SetClip(ramp);
        side->stopped.SetLoop(true);
        side->stopped.Play();
        side->scheduled.SetClip(ramp);
        side->scheduled.PlayScheduled(0.01);
    }
    // Odd chunk sizes cross block, loop and clip ends at different places; the stop starts its
    // fade in the middle.
    for (int frames : {300, 1, 77}) {
        Render(mixed.mixer, frames);
        advanced.mixer.Advance(frames);
    }
    mixed.stopped.Stop();
    advanced.stopped.Stop();
    for (int frames : {50, 513}) {
        Render(mixed.mixer, frames);
        advanced.mixer.Advance(frames);
    }
    EXPECT_EQ(advanced.mixer.SampleClock(), mixed.mixer.SampleClock());
    EXPECT_EQ(advanced.mixer.ActiveVoiceCount(), mixed.mixer.ActiveVoiceCount());
    EXPECT_EQ(advanced.shot.IsPlaying(), mixed.shot.IsPlaying());
    EXPECT_EQ(advanced.stopped.IsPlaying(), mixed.stopped.IsPlaying());
    const auto a = Render(advanced.mixer, 2000), b = Render(mixed.mixer, 2000);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "sample " << i;
}

TEST(Mixer, MainThreadChangesWhileTheAudioThreadMixes) {
    Mixer mixer;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> out(512 * 2);
        while (!done.load()) mixer.Render(out.data(), 512);
    });
    auto clip = Constant(2000, 0.1f);
    std::vector<AudioChannel> channels;
    for (int i = 0; i < 8; ++i) channels.emplace_back(mixer);
    std::int64_t last = 0;
    for (int i = 0; i < 3000; ++i) {
        AudioChannel& ch = channels[i % 8];
        {
            auto still = mixer.HoldClock();
            const std::int64_t now = mixer.SampleClock();
            ASSERT_GE(now, last);
            last = now;
            ch.SetClip(clip);
            ch.PlayOneShot(clip, 0.5f);
            ch.PlayScheduled(mixer.DspTime() + 0.01);
            ASSERT_EQ(mixer.SampleClock(), now);
            ASSERT_TRUE(ch.IsPlaying());
        }
        if (i % 3 == 0) ch.Stop();
        ch.SetVolume(static_cast<float>(i % 10) / 10.0f);
        mixer.ReleaseFinished();
    }
    // On a loaded machine the audio thread may not have run yet; it must mix at least once.
    while (mixer.SampleClock() == 0) std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_GT(mixer.SampleClock(), 0);
}

}  // namespace
}  // namespace quibo
