// The program-wide audio output without a sound card: the frame clock and --audio-out.
#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quibo {
namespace {

std::string TempPath(const char* name) { return std::string(QUIBO_BUILD_DIR) + "/" + name; }

TEST(AudioEngine, DummyDriverIsNotTrustedAsAClock) {
    // SDL's dummy driver runs its callback fast; it must never become the clock.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture cap;
    EXPECT_FALSE(AudioEngine::Init());
    EXPECT_FALSE(AudioEngine::HasDevice());
    EXPECT_EQ(cap.CountLevel(LogLevel::Info), 1);
    // The mixer is shared by the whole program and its clock may already have run, so only the
    // difference is checked: 0.5 s at 48 kHz is 24000 samples.
    const std::int64_t before = AudioEngine::GetMixer().SampleClock();
    AudioEngine::AdvanceFrame(0.5);
    EXPECT_EQ(AudioEngine::GetMixer().SampleClock() - before, 24000);
    AudioEngine::Shutdown();
}

TEST(AudioEngine, FrameClockCarriesFractionsOfASample) {
    AudioEngine::InitHeadless();
    Mixer& mixer = AudioEngine::GetMixer();
    struct Case {
        double frameSeconds;
        int frames;
        std::int64_t expected;
    };
    // 1/144 s is 333⅓ samples; 0.02 s and 1/60 s are not exact in binary.
    for (const Case c : {Case{1.0 / 60.0, 60, 48000}, Case{0.02, 50, 48000}, Case{1.0 / 144.0, 144, 48000}, Case{1.0 / 144.0, 3, 1000}}) {
        AudioEngine::InitHeadless();
        const std::int64_t start = mixer.SampleClock();
        // Dropping the fraction on each frame would show here: 144 frames of 333 samples make
        // 47952, not 48000, and three make 999, not 1000.
        for (int i = 0; i < c.frames; ++i) AudioEngine::AdvanceFrame(c.frameSeconds);
        EXPECT_EQ(mixer.SampleClock() - start, c.expected) << c.frameSeconds;
    }
    const std::int64_t start = mixer.SampleClock();
    // A negative or NaN frame time must leave the clock where it is, neither winding it back nor
    // spoiling later frames.
    AudioEngine::AdvanceFrame(-1.0);
    AudioEngine::AdvanceFrame(std::nan(""));
    EXPECT_EQ(mixer.SampleClock(), start);
}

TEST(AudioEngine, ScheduledSoundStartsOnTheFrameClockAndIsRecorded) {
    AudioEngine::InitHeadless();
    const std::string path = TempPath("audio_engine_recording.wav");
    ASSERT_TRUE(AudioEngine::StartRecording(path));
    // 960 floats are 480 stereo frames, or 10 ms of full-scale sound whose edges are easy to find
    // in the recording.
    std::vector<float> ones(2 * 480, 1.0f);
    AudioChannel ch;
    ch.SetClip(AudioClip::FromSamples("ones", ones, 2, Mixer::kSampleRate));
    // Recording began at this same clock position, so 0.1 s ahead is frame 4800 of the file.
    const double t = AudioEngine::DspTime() + 0.1;
    ch.PlayScheduled(t);
    for (int i = 0; i < 10; ++i) AudioEngine::AdvanceFrame(0.02);  // 9600 frames
    // Recording must stop before the file is read back, so that the load sees the finished
    // recording.
    AudioEngine::StopRecording();

    auto clip = AudioClip::Load(path);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->Frames(), 9600);
    const float* s = clip->Samples();
    // These four reads pin both edges to the sample: the clip fills frames 4800 to 5279, and the
    // frames on either side are silent.
    EXPECT_EQ(s[4799 * 2], 0.0f);
    EXPECT_EQ(s[4800 * 2], 1.0f);
    EXPECT_EQ(s[5279 * 2 + 1], 1.0f);
    EXPECT_EQ(s[5280 * 2], 0.0f);
    std::remove(path.c_str());
}

TEST(AudioEngine, RecordingToAnUnwritablePathIsRefused) {
    AudioEngine::InitHeadless();
    LogCapture cap;
    // The parent directory does not exist, so the file cannot be created; the refusal must also
    // leave the engine not recording.
    EXPECT_FALSE(AudioEngine::StartRecording("/nonexistent-dir/out.wav"));
    EXPECT_EQ(cap.CountLevel(LogLevel::Error), 1);
    EXPECT_FALSE(AudioEngine::IsRecording());
}

}  // namespace
}  // namespace quibo
