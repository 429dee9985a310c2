// Every track as the game hears it (the built clips, decoded by the engine): the intro runs
// into the loop and the loop into itself without a click. A click is a step between two
// samples far larger than the signal's own steps around it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace quibo {
namespace {

const std::string kAudioDir = std::string(QUIBO_BUILD_DIR) + "/assets/audio/";

std::shared_ptr<const AudioClip> LoadClip(const std::string& file) {
    auto clip = AudioClip::Load(kAudioDir + file);
    EXPECT_TRUE(clip) << file;
    return clip;
}

float Sample(const AudioClip& clip, std::int64_t frame, int channel) { return clip.Samples()[frame * 2 + channel]; }

// The typical (median) step between neighbouring samples over `count` frames from `first`.
float TypicalStep(const AudioClip& clip, std::int64_t first, std::int64_t count, int channel) {
    std::vector<float> steps;
    for (std::int64_t i = first + 1; i < first + count; ++i) steps.push_back(std::fabs(Sample(clip, i, channel) - Sample(clip, i - 1, channel)));
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    return steps[steps.size() / 2];
}

// The step from `before`'s last sample to `after`'s first, against the typical step within
// 5 ms of the join on either side. A busy track steps by a lot everywhere, so a fixed bound
// would either miss its clicks or fail a quiet one; the floor keeps near-silence from failing
// on codec noise.
void ExpectSmoothJoin(const AudioClip& before, const AudioClip& after, const std::string& what) {
    constexpr std::int64_t kAround = AudioClip::kSampleRate / 200;
    ASSERT_GT(before.Frames(), kAround);
    ASSERT_GT(after.Frames(), kAround);
    for (int channel = 0; channel < 2; ++channel) {
        const float step = std::fabs(Sample(after, 0, channel) - Sample(before, before.Frames() - 1, channel));
        const float typical = std::max(TypicalStep(before, before.Frames() - kAround, kAround, channel), TypicalStep(after, 0, kAround, channel));
        EXPECT_LE(step, std::max(2.0f * typical, 0.002f)) << what << ", channel " << channel << ": a step of " << step
                                                          << " where the signal around it typically steps by " << typical;
    }
}

TEST(MusicSeam, EveryTrackJoinsIntroToLoopAndLoopToItselfWithoutAStep) {
    std::ifstream in(kAudioDir + "index.json");
    ASSERT_TRUE(in) << "the audio index is built with the assets";
    const nlohmann::json index = nlohmann::json::parse(in);
    ASSERT_FALSE(index["music"].empty());
    for (const auto& [track, files] : index["music"].items()) {
        auto loop = LoadClip(files["loop"].get<std::string>());
        ASSERT_TRUE(loop);
        ExpectSmoothJoin(*loop, *loop, track + ": loop to loop");
        if (files.contains("intro") && files["intro"].is_string()) {
            auto intro = LoadClip(files["intro"].get<std::string>());
            ASSERT_TRUE(intro);
            ExpectSmoothJoin(*intro, *loop, track + ": intro to loop");
        }
    }
}

}  // namespace
}  // namespace quibo
