// The generated sound content, checked the way a listener would if they could: every
// sound the game plays exists, is audible, does not clip, sits at the common loudness,
// and loops wrap without a click.
#include "engine/audio/SoundBank.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quibo {
namespace {

// Every sound id the game's sound player knows, as the game spells them.
const char* const kSoundIds[] = {
    "burnLoopID", "leaveDie", "intoWaterID", "outOfWaterID", "litFireID", "flappingID", "rockDropID", "scanningID",
    "targetHitID", "targetDieID", "stoneDieID", "spikeHitID", "doorOpenSlowID", "doorOpenFastID", "beforeExplosionID",
    "explodeID", "glueStickID", "saveFlagID", "vineDieLoopID", "bodyImpactID", "waveDownID", "waveUpID", "growLegID",
    "firstBrokenID", "shootingID", "bulletID", "elecricID", "putID", "coinsID", "bodyScratchID"};
const char* const kLoops[] = {"burnLoopID", "flappingID", "scanningID", "beforeExplosionID", "vineDieLoopID", "elecricID", "bodyScratchID"};

std::string IndexPath() { return std::string(QUIBO_BUILD_DIR) + "/assets/audio/index.json"; }

double Db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

struct Levels {
    double peak = 0.0;
    double loudestDb = -240.0;  // RMS of the loudest 300 ms
    double tailPeak = 0.0;      // peak of the last 5 ms
    double wrapStep = 0.0;      // |first - last| frame, worst channel
    double bigStep = 0.0;       // 99.9th percentile of frame-to-frame steps
};

Levels Measure(const AudioClip& clip) {
    Levels m;
    const float* s = clip.Samples();
    const std::int64_t n = clip.Frames();
    const std::int64_t window = std::min<std::int64_t>(n, 14400);
    double sum = 0.0, best = 0.0;
    std::vector<double> steps;
    steps.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const double l = s[i * 2], r = s[i * 2 + 1];
        m.peak = std::max({m.peak, std::fabs(l), std::fabs(r)});
        sum += l * l + r * r;
        if (i >= window) sum -= double(s[(i - window) * 2]) * s[(i - window) * 2] + double(s[(i - window) * 2 + 1]) * s[(i - window) * 2 + 1];
        if (i + 1 >= window) best = std::max(best, sum);
        if (i > 0) steps.push_back(std::max(std::fabs(l - s[(i - 1) * 2]), std::fabs(r - s[(i - 1) * 2 + 1])));
        if (i >= n - 240) m.tailPeak = std::max({m.tailPeak, std::fabs(l), std::fabs(r)});
    }
    m.loudestDb = Db(std::sqrt(best / (2.0 * static_cast<double>(window))));
    m.wrapStep = std::max(std::fabs(s[0] - s[(n - 1) * 2]), std::fabs(s[1] - s[(n - 1) * 2 + 1]));
    std::sort(steps.begin(), steps.end());
    m.bigStep = steps.empty() ? 0.0 : steps[steps.size() * 999 / 1000];
    return m;
}

class AudioAssets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bank.Load(IndexPath())) << "build the quibo_assets target first"; }
    SoundBank bank;
};

TEST_F(AudioAssets, EverySoundIdHasAnAudibleCleanClipAtTheCommonLoudness) {
    LogCapture cap;
    EXPECT_EQ(bank.SoundNames().size(), std::size(kSoundIds));
    for (const char* id : kSoundIds) {
        SCOPED_TRACE(id);
        auto clip = bank.Sound(id);
        ASSERT_NE(clip, nullptr);
        const bool loop = std::find_if(std::begin(kLoops), std::end(kLoops), [&](const char* l) { return std::string(l) == id; }) != std::end(kLoops);
        EXPECT_EQ(bank.IsLoop(id), loop);
        EXPECT_GT(clip->Length(), 0.2);
        const Levels m = Measure(*clip);
        EXPECT_LE(m.peak, 0.9);                 // 1 dB of headroom: never clips
        EXPECT_GT(m.loudestDb, -27.0);          // not silence, not a whisper
        EXPECT_LT(m.loudestDb, -12.0);          // not blaring over the others (the blast is the loudest)
        if (loop) {
            EXPECT_LE(m.wrapStep, std::max(m.bigStep, 1e-3));  // the wrap is no bigger a step than the sound makes itself
        } else {
            EXPECT_LT(m.tailPeak, 0.01);        // one-shots end in silence, not with a cut
        }
    }
    EXPECT_EQ(cap.CountLevel(LogLevel::Error), 0);
}

TEST_F(AudioAssets, MusicTracksHaveExactIntrosAndSeamlessLoops) {
    struct Case {
        const char* name;
        std::int64_t introFrames, loopFrames;
    };
    // title: 2 + 8 bars of 4/4 at 72 BPM; test: 2 + 8 bars of 3/4 at 80 BPM (a 4.5 s intro).
    for (const Case c : {Case{"title", 320000, 1280000}, Case{"test", 216000, 864000}}) {
        SCOPED_TRACE(c.name);
        const SoundBank::MusicTrack track = bank.Music(c.name);
        ASSERT_NE(track.intro, nullptr);
        ASSERT_NE(track.loop, nullptr);
        EXPECT_EQ(track.intro->Frames(), c.introFrames);
        EXPECT_EQ(track.loop->Frames(), c.loopFrames);
        // Music streams while it plays; the whole decode is what a listener hears over time.
        EXPECT_TRUE(track.intro->IsStreamed());
        const auto introClip = track.intro->Decoded(), loopClip = track.loop->Decoded();
        ASSERT_TRUE(introClip && loopClip);
        EXPECT_EQ(introClip->Frames(), c.introFrames);
        EXPECT_EQ(loopClip->Frames(), c.loopFrames);
        const Levels intro = Measure(*introClip), loop = Measure(*loopClip);
        EXPECT_LE(std::max(intro.peak, loop.peak), 0.9);
        EXPECT_GT(loop.loudestDb, -26.0);
        EXPECT_LT(loop.loudestDb, -14.0);
        EXPECT_GT(intro.loudestDb, loop.loudestDb - 12.0);  // the intro is a quieter start, not silence
        EXPECT_LE(loop.wrapStep, loop.bigStep);
    }
}

}  // namespace
}  // namespace quibo
