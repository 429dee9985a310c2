// Decoding clip files into the mixer's 48 kHz stereo format.
#include "engine/audio/AudioClip.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace quibo {
namespace {

// Files go into the build directory under fixed names, so tests that share a name write over each
// other's file. A failed ASSERT returns before the remove at the end of a test, and the next run
// then simply overwrites the leftover.
std::string TempPath(const std::string& name) { return std::string(QUIBO_BUILD_DIR) + "/" + name; }

// The shell's exit status is zero only when sox can be run; its output is thrown away so the test
// log stays readable.
bool HaveSox() { return std::system("sox --version > /dev/null 2>&1") == 0; }

// Whatever rate the file has, the clip must come out at 48 kHz with its duration unchanged: half a
// second at 22050 Hz is 11025 frames in the file and 24000 in the clip.
TEST(AudioClip, DecodesOggVorbisToTheRightLength) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    struct Case {
        const char* args;  // sox output options
        double seconds;
        std::int64_t frames;
    };
    for (const Case c : {Case{"-r 48000 -c 2", 0.75, 36000}, Case{"-r 44100 -c 1", 1.0, 48000}, Case{"-r 22050 -c 2", 0.5, 24000}}) {
        const std::string path = TempPath("clip_test.ogg");
        const std::string cmd = std::string("sox -n ") + c.args + " -C 3 " + path + " synth " + std::to_string(c.seconds) +
                                " sine 440 vol 0.5 2> /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        auto clip = AudioClip::Load(path);
        ASSERT_NE(clip, nullptr) << c.args;
        EXPECT_EQ(clip->Frames(), c.frames) << c.args;
        EXPECT_DOUBLE_EQ(clip->Length(), c.seconds) << c.args;
        // Not silence: a 440 Hz sine at half scale, the same on both sides.
        float peak = 0.0f;
        // Samples are interleaved, so frame i has its left value at i * 2 and its right value at i
        // * 2 + 1. The tolerance leaves room for Vorbis being lossy; the mono case also has to
        // appear on both sides.
        for (std::int64_t i = 0; i < clip->Frames(); ++i) {
            peak = std::max(peak, std::fabs(clip->Samples()[i * 2]));
            ASSERT_NEAR(clip->Samples()[i * 2], clip->Samples()[i * 2 + 1], 0.05f);
        }
        EXPECT_NEAR(peak, 0.5f, 0.05f) << c.args;
        std::remove(path.c_str());
    }
}

TEST(AudioClip, WavRoundTripsInFloatAndSixteenBit) {
    std::vector<float> mono(1000);
    for (int i = 0; i < 1000; ++i) mono[i] = std::sin(i * 0.05f) * 0.8f;
    for (auto format : {WavWriter::Format::Float32, WavWriter::Format::Pcm16}) {
        const std::string path = TempPath("clip_test.wav");
        ASSERT_TRUE(WavWriter::WriteFile(path, mono.data(), 1000, 48000, 1, format));
        auto clip = AudioClip::Load(path);
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->Frames(), 1000);
        // Float samples must come back bit for bit. Sixteen-bit ones may be off by two
        // quantisation steps, about 0.00006.
        const float tolerance = format == WavWriter::Format::Float32 ? 0.0f : 2.0f / 32768.0f;
        for (int i = 0; i < 1000; ++i) {
            ASSERT_NEAR(clip->Samples()[i * 2], mono[i], tolerance) << i;
            ASSERT_EQ(clip->Samples()[i * 2 + 1], clip->Samples()[i * 2]) << i;
        }
        std::remove(path.c_str());
    }
}

TEST(AudioClip, ResamplingKeepsDurationAndPitch) {
    // One second of 1 kHz at 32 kHz becomes 48000 frames with the same zero crossings.
    std::vector<float> s(32000);
    // The tone has 32 samples per cycle here and 48 after resampling, so output frame i falls on
    // source position i * 2 / 3.
    for (int i = 0; i < 32000; ++i) s[i] = std::sin(2.0f * 3.14159265f * 1000.0f * i / 32000.0f);
    auto clip = AudioClip::FromSamples("tone", s, 1, 32000);
    ASSERT_EQ(clip->Frames(), 48000);
    double err = 0.0;
    // The last frames interpolate against the held final sample; not a pitch question.
    for (int i = 0; i < 47995; ++i) err = std::max(err, std::fabs(clip->Samples()[i * 2] - std::sin(2.0 * 3.14159265358979 * 1000.0 * i / 48000.0)));
    // Straight-line interpolation between points 1/32 of a cycle apart would err by about 0.005 at
    // most, so 0.01 passes that but fails a drift in pitch or phase.
    EXPECT_LT(err, 0.01);
}

TEST(AudioClip, BadFilesAreRefusedWithAnErrorNamingThem) {
    const std::string path = TempPath("clip_bad.wav");
    {
        std::ofstream f(path, std::ios::binary);
        f << "RIFF\x10\0\0\0WAVEjunkjunkjunk";
    }
    // The capture has to exist before the first load, because the count below expects one error
    // from each of the three refusals.
    LogCapture cap;
    EXPECT_EQ(AudioClip::Load(path), nullptr);
    EXPECT_EQ(AudioClip::Load(TempPath("clip_missing.ogg")), nullptr);
    const std::string notOgg = TempPath("clip_bad.ogg");
    {
        std::ofstream f(notOgg, std::ios::binary);
        f << "OggS but not really";
    }
    EXPECT_EQ(AudioClip::Load(notOgg), nullptr);
    // This is an ASSERT because the next line indexes the captured lines, which would be out of
    // range if nothing had been logged.
    ASSERT_EQ(cap.CountLevel(LogLevel::Error), 3);
    EXPECT_NE(cap.Lines()[0].message.find(path), std::string::npos);
    std::remove(path.c_str());
    std::remove(notOgg.c_str());
}

}  // namespace
}  // namespace quibo
