// Streamed music sounds exactly like the whole decode: the same samples from the intro's
// first to past the loop's wrap, after the clock ran on without mixing, and when the
// decoding thread feeds a device-like consumer.
#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace quibo {
namespace {

const std::string kAudioDir = std::string(QUIBO_BUILD_DIR) + "/assets/audio/";

struct Track {
    std::shared_ptr<const AudioClip> intro, loop;         // streamed
    std::shared_ptr<const AudioClip> introPcm, loopPcm;  // decoded whole
};

Track OpenTrack(const std::string& name) {
    std::ifstream in(kAudioDir + "index.json");
    const nlohmann::json files = nlohmann::json::parse(in)["music"][name];
    Track t;
    t.intro = AudioClip::OpenStream(kAudioDir + files["intro"].get<std::string>());
    t.loop = AudioClip::OpenStream(kAudioDir + files["loop"].get<std::string>());
    t.introPcm = AudioClip::Load(kAudioDir + files["intro"].get<std::string>());
    t.loopPcm = AudioClip::Load(kAudioDir + files["loop"].get<std::string>());
    return t;
}

std::vector<float> Render(Mixer& mixer, std::int64_t frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.Render(out.data(), static_cast<int>(frames));
    return out;
}

// Frame `at` of the decoded track as it plays: the intro once, then the loop forever.
const float* Expected(const Track& t, std::int64_t at) {
    if (at < t.introPcm->Frames()) return t.introPcm->Samples() + at * 2;
    return t.loopPcm->Samples() + ((at - t.introPcm->Frames()) % t.loopPcm->Frames()) * 2;
}

// Counts the frames of `out` (track frames from `from`) that differ from the decode.
std::int64_t Mismatches(const Track& t, const std::vector<float>& out, std::int64_t from) {
    std::int64_t bad = 0;
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
        const float* e = Expected(t, from + static_cast<std::int64_t>(i));
        bad += (out[i * 2] != e[0] || out[i * 2 + 1] != e[1]) ? 1 : 0;
    }
    return bad;
}

// The music player's way: the intro as a one-shot now, the loop scheduled on its last sample.
void PlayTrack(Mixer& mixer, AudioChannel& ch, const Track& t) {
    ch.SetClip(t.loop);
    ch.SetLoop(true);
    auto hold = mixer.HoldClock();
    const double seam = mixer.DspTime() + t.intro->Length();
    ch.PlayOneShot(t.intro);
    ch.PlayScheduled(seam);
}

TEST(AudioStreams, EveryTrackOpensWithoutDecodingAndKnowsItsExactLength) {
    std::ifstream in(kAudioDir + "index.json");
    ASSERT_TRUE(in) << "the audio index is built with the assets";
    const nlohmann::json index = nlohmann::json::parse(in);
    ASSERT_FALSE(index["music"].empty());
    for (const auto& [name, files] : index["music"].items()) {
        for (const char* part : {"intro", "loop"}) {
            const std::string file = kAudioDir + files[part].get<std::string>();
            auto streamed = AudioClip::OpenStream(file);
            ASSERT_TRUE(streamed) << file;
            EXPECT_TRUE(streamed->IsStreamed());
            EXPECT_EQ(streamed->Samples(), nullptr);
            // The seam is scheduled from this length: it must be the decoded length exactly.
            EXPECT_EQ(streamed->Frames(), AudioClip::Load(file)->Frames()) << file;
        }
    }
}

TEST(AudioStreams, IntroIntoLoopAndAroundTheWrapIsSampleForSampleTheDecode) {
    const Track t = OpenTrack("test");
    ASSERT_TRUE(t.intro && t.loop && t.introPcm && t.loopPcm);
    Mixer mixer;
    AudioChannel ch(mixer);
    PlayTrack(mixer, ch, t);
    // Through the intro, the seam, a whole loop and a second past its wrap.
    const std::int64_t frames = t.introPcm->Frames() + t.loopPcm->Frames() + Mixer::kSampleRate;
    EXPECT_EQ(Mismatches(t, Render(mixer, frames), 0), 0);
    EXPECT_EQ(mixer.Streams().Underruns(), 0);
    EXPECT_TRUE(ch.IsPlaying());
    mixer.ReleaseFinished();
    EXPECT_EQ(mixer.Streams().OpenCount(), 1) << "the finished intro gave its stream back";
    ch.Stop();
    Render(mixer, 512);
    mixer.ReleaseFinished();
    EXPECT_EQ(mixer.Streams().OpenCount(), 0);
}

TEST(AudioStreams, AfterTheClockRanOnWithoutMixingTheStreamResumesOnTheExactSample) {
    const Track t = OpenTrack("test");
    ASSERT_TRUE(t.intro && t.loop);
    Mixer mixer;
    AudioChannel ch(mixer);
    PlayTrack(mixer, ch, t);
    // Cases: inside the intro, inside the loop's first pass, and in its second pass.
    std::int64_t at = 0;
    for (const std::int64_t target : {std::int64_t{100000}, t.introPcm->Frames() + 300001, t.introPcm->Frames() + t.loopPcm->Frames() + 12345}) {
        SCOPED_TRACE(target);
        mixer.Advance(static_cast<int>(target - at));
        EXPECT_EQ(Mismatches(t, Render(mixer, 4800), target), 0);
        at = target + 4800;
    }
}

TEST(AudioStreams, TheDecodingThreadFeedsAConsumerThatNeverDecodes) {
    const Track t = OpenTrack("test");
    ASSERT_TRUE(t.intro && t.loop);
    Mixer mixer;
    mixer.Streams().SetThreaded(true);
    AudioChannel ch(mixer);
    PlayTrack(mixer, ch, t);
    // Waits for the thread instead of timing it: each block is rendered once the rings
    // have it, as a device's callback would find them.
    const auto waitAhead = [&](std::int64_t frames) {
        for (int i = 0; i < 20000 && mixer.Streams().MinAhead() < frames; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::int64_t at = 0;
    const std::int64_t block = 8192;
    std::int64_t bad = 0;
    while (at < t.introPcm->Frames() + 2 * block) {
        waitAhead(block + 1);
        bad += Mismatches(t, Render(mixer, block), at);
        mixer.ReleaseFinished();
        at += block;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(mixer.Streams().Underruns(), 0);
    mixer.Streams().SetThreaded(false);
}

TEST(AudioStreams, MonoStreamsPlayOnBothSidesAndOtherRatesAreDecodedWhole) {
    if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    const std::string dir = std::filesystem::temp_directory_path().string() + "/quibo_streams_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string mono = dir + "/mono.ogg", other = dir + "/other.ogg";
    ASSERT_EQ(std::system(("sox -n -r 48000 -c 1 -C 3 " + mono + " synth 0.5 sine 440 vol 0.5 2> /dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -C 3 " + other + " synth 0.5 sine 440 vol 0.5 2> /dev/null").c_str()), 0);

    auto streamed = AudioClip::OpenStream(mono);
    ASSERT_TRUE(streamed && streamed->IsStreamed());
    auto pcm = AudioClip::Load(mono);
    Mixer mixer;
    AudioChannel ch(mixer);
    ch.SetClip(streamed);
    ch.Play();
    const std::vector<float> out = Render(mixer, pcm->Frames());
    std::int64_t bad = 0;
    for (std::int64_t i = 0; i < pcm->Frames(); ++i) bad += (out[i * 2] != pcm->Samples()[i * 2] || out[i * 2 + 1] != out[i * 2]) ? 1 : 0;
    EXPECT_EQ(bad, 0);

    auto resampled = AudioClip::OpenStream(other);
    ASSERT_TRUE(resampled);
    EXPECT_FALSE(resampled->IsStreamed());
    EXPECT_EQ(resampled->Frames(), 24000);
    std::filesystem::remove_all(dir);
}

TEST(AudioStreams, WhenEveryStreamIsBusyTheNextSoundIsDroppedWithAWarning) {
    const Track t = OpenTrack("test");
    ASSERT_TRUE(t.intro);
    LogCapture cap;
    Mixer mixer;
    AudioChannel ch(mixer);
    for (int i = 0; i < AudioStreams::kMaxStreams + 1; ++i) ch.PlayOneShot(t.intro);
    EXPECT_EQ(mixer.ActiveVoiceCount(), AudioStreams::kMaxStreams);
    EXPECT_EQ(cap.CountLevel(LogLevel::Warning), 1);
    ch.Stop();
    Render(mixer, 512);
    mixer.ReleaseFinished();
    EXPECT_EQ(mixer.Streams().OpenCount(), 0);
    ch.PlayOneShot(t.intro);
    EXPECT_EQ(mixer.ActiveVoiceCount(), 1) << "slots come back once their voices end";
}

TEST(AudioStreams, ReservedSlotsMakeTheFirstStreamTakeNoMemory) {
    // The slots' memory is kept for good once taken; taken at the first stream, it would show
    // as a 9 MB step in a heap that otherwise stays flat (the level's music starts only at its
    // first break).
    const Track t = OpenTrack("test");
    ASSERT_TRUE(t.intro);
    long taken[2] = {};
    for (bool reserve : {false, true}) {
        Mixer mixer;
        if (reserve) mixer.Streams().Reserve();
        const long before = test::HeapAllocationCount();
        const int slot = mixer.Streams().Open(*t.intro, false);
        taken[reserve] = test::HeapAllocationCount() - before;
        ASSERT_GE(slot, 0);
        mixer.Streams().Close(slot);
    }
    EXPECT_GE(taken[false], 3 * AudioStreams::kMaxStreams) << "unreserved, the first stream takes every slot's rings";
    EXPECT_EQ(taken[true], 0);
}

TEST(AudioStreams, TheEngineTakesTheSlotsWhenItStartsNotAtTheFirstMusic) {
    // The level's music starts at its first break, in the middle of play.
    AudioEngine::InitHeadless();
    const Track t = OpenTrack("test");
    ASSERT_TRUE(t.intro);
    AudioStreams& streams = AudioEngine::GetMixer().Streams();
    const long before = test::HeapAllocationCount();
    const int slot = streams.Open(*t.intro, false);
    EXPECT_EQ(test::HeapAllocationCount() - before, 0);
    ASSERT_GE(slot, 0);
    streams.Close(slot);
    AudioEngine::Shutdown();
}

}  // namespace
}  // namespace quibo
