// The video player over a small committed clip: 64×48 at 10 frames a second, one second long;
// frames 0–4 are red above blue, frames 5–9 plain green. Pixels are probed at two times, the
// clip loops or stops at its end, playback follows real time, a bad file is one log line.
#include <gtest/gtest.h>

#include <array>

#include "engine/assets/Asset.h"
#include "engine/EngineTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "engine/video/TheoraDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {
namespace {

// Tests the decoder alone, then the player that runs it inside a scene. The decoder test pulls
// frames one by one, while the player tests share a fixture with a raw image and a player on one
// object and advance it by real time only. Both judge a picture by reading single pixels from raw
// RGBA bytes. A player test sets a clip, calls Play and then FinishPreparing before it looks for a
// picture.
const std::string kData = std::string(QUIBO_TEST_DIR) + "/engine/video/data/";

enum class Shade { Red, Green, Blue, Other };

// Theora is lossy: a probe names the dominant channel.
Shade ShadeAt(std::span<const std::uint8_t> rgba, int width, int x, int yFromTop) {
    // Four bytes a pixel, rows from the top: column 32 of row 6 at width 64 starts at byte (6 × 64
    // + 32) × 4 = 1664. The range is not checked, so the point must lie inside the picture.
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(yFromTop) * width + x) * 4;
    // Values from 80 to 170 are neither high nor low, so a blended pixel becomes Other and fails
    // the check.
    auto high = [](int v) { return v > 170; };
    auto low = [](int v) { return v < 80; };
    if (high(p[0]) && low(p[1]) && low(p[2])) return Shade::Red;
    if (low(p[0]) && high(p[1]) && low(p[2])) return Shade::Green;
    if (low(p[0]) && low(p[1]) && high(p[2])) return Shade::Blue;
    return Shade::Other;
}

// Nothing here opens the file, so a clip that does not exist can be registered as well.
Asset<VideoClip> ClipAt(const std::string& file) {
    auto clip = std::make_shared<VideoClip>();
    clip->name = file;
    clip->path = kData + file;
    return AssetRegistry::Add<VideoClip>("test-video/" + file, clip);
}

TEST(TheoraDecoderTest, DecodesTheProbeClipToItsKnownFrames) {
    TheoraDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(kData + "probe.ogv", error)) << error;
    EXPECT_EQ(decoder.Width(), 64);
    EXPECT_EQ(decoder.Height(), 48);
    EXPECT_DOUBLE_EQ(decoder.FramesPerSecond(), 10.0);
    EXPECT_EQ(decoder.FrameCount(), 10);
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(decoder.DecodeNext(&error)) << error;
        const auto px = decoder.Pixels();
        if (frame < 5) {
            EXPECT_EQ(ShadeAt(px, 64, 32, 6), Shade::Red) << frame;
            EXPECT_EQ(ShadeAt(px, 64, 32, 42), Shade::Blue) << frame;
        } else {
            EXPECT_EQ(ShadeAt(px, 64, 32, 6), Shade::Green) << frame;
            EXPECT_EQ(ShadeAt(px, 64, 5, 44), Shade::Green) << frame;
        }
    }
    EXPECT_FALSE(decoder.DecodeNext(&error));
    EXPECT_TRUE(error.empty()) << "the end of a clip is not an error";
    decoder.Rewind();
    ASSERT_TRUE(decoder.DecodeNext());
    EXPECT_EQ(decoder.CurrentFrame(), 0);
    EXPECT_EQ(ShadeAt(decoder.Pixels(), 64, 32, 6), Shade::Red);
}

struct VideoPlayerTest : ::testing::Test {
    Scene scene;
    VideoPlayer* player = nullptr;
    ui::RawImage* image = nullptr;

    void SetUp() override {
        RegisterEngineTypes();
        Scene::SetActive(&scene);
        Object& o = scene.CreateObject("Video");
        image = o.AddComponent<ui::RawImage>();
        player = o.AddComponent<VideoPlayer>();
        player->targetImage = Ref<ui::RawImage>(image);
    }
    // Runs before the fixture's members are destroyed, so the active scene is cleared while
    // `scene` still exists.
    void TearDown() override { Scene::SetActive(nullptr); }

    /// Frames of 0.05 real seconds with the game paused (no game time passes).
    void RealSeconds(double seconds) {
        // Adding 0.5 rounds to the nearest count, so a quotient just below a whole number does not
        // lose a frame: 0.25 s gives about 5.5, cut to 5 frames.
        for (int i = 0; i < static_cast<int>(seconds / 0.05 + 0.5); ++i) scene.Frame(0.0f, 0.05f);
    }
    Shade Top() const { return ShadeAt(player->TargetTexture()->Pixels(), 64, 32, 6); }
    Shade Bottom() const { return ShadeAt(player->TargetTexture()->Pixels(), 64, 32, 42); }
    void StartProbe() {
        player->SetClip(ClipAt("probe.ogv"));
        player->Play();
        EXPECT_FALSE(player->IsPrepared()) << "preparing runs off the main thread";
        player->FinishPreparing();
        ASSERT_TRUE(player->IsPrepared());
        ASSERT_TRUE(player->IsPlaying());
    }
};

TEST_F(VideoPlayerTest, PlaysInRealTimeLoopsAndShowsTheFramesOfEachTime) {
    StartProbe();
    EXPECT_EQ(image->texture.Get(), player->TargetTexture().get()) << "the raw image shows the player's texture";
    EXPECT_EQ(Top(), Shade::Red) << "the first picture is there as soon as the clip is prepared";

    // At 10 frames a second 0.25 s is the middle of frame 2, 0.75 s the middle of frame 7, and
    // 1.25 s is 12.5, less the 10 of the first round, so frame 2 again. Times half-way through a
    // frame keep small rounding errors from tipping into a neighbour.
    RealSeconds(0.25);
    EXPECT_EQ(player->Frame(), 2);
    EXPECT_EQ(Top(), Shade::Red);
    EXPECT_EQ(Bottom(), Shade::Blue);
    RealSeconds(0.5);
    EXPECT_EQ(player->Frame(), 7);
    EXPECT_EQ(Top(), Shade::Green);
    EXPECT_EQ(Bottom(), Shade::Green);
    RealSeconds(0.5);  // 1.25 s: a quarter second into the second time round
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->Frame(), 2);
    EXPECT_EQ(Top(), Shade::Red);
}

TEST_F(VideoPlayerTest, WithoutLoopingItHoldsTheLastFrameAndStopReleasesTheClip) {
    player->isLooping = false;
    StartProbe();
    RealSeconds(1.5);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Frame(), 9);
    EXPECT_EQ(Top(), Shade::Green);

    player->Stop();
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_FALSE(player->IsPlaying());
    // No SetClip here: the player must keep its clip through Stop and prepare it anew.
    player->Play();
    player->FinishPreparing();
    EXPECT_EQ(player->Frame(), 0) << "played again from the start";
    EXPECT_EQ(Top(), Shade::Red);
}

TEST_F(VideoPlayerTest, DecodingWhilePlayingAllocatesNothing) {
    StartProbe();
    RealSeconds(0.1);  // the first frames, before counting
    const long before = test::AllocationCount();
    const std::uint64_t decodedBefore = player->DecodedFrames();
    RealSeconds(2.0);  // across two loops
    EXPECT_EQ(test::AllocationCount() - before, 0);
    // 2.0 s is 20 clip frames; 19 leaves room for rounding at the edge. Without this check a
    // player that decoded nothing would pass the allocation count.
    EXPECT_GE(player->DecodedFrames() - decodedBefore, 19u);
}

TEST_F(VideoPlayerTest, AMissingOrDamagedClipLogsOneLineAndStaysUnprepared) {
    for (const char* file : {"no-such-clip.ogv", "damaged.ogv"}) {
        // A new capture for each file keeps the error counts apart, while the player is shared and
        // must try the second clip after failing on the first.
        LogCapture log;
        player->SetClip(ClipAt(file));
        player->Play();
        player->FinishPreparing();
        RealSeconds(0.5);
        player->Play();  // asking again does not read it again
        RealSeconds(0.5);
        EXPECT_FALSE(player->IsPrepared()) << file;
        EXPECT_FALSE(player->IsPlaying()) << file;
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 1) << file;
        const auto lines = log.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].message.find(file), std::string::npos) << lines[0].message;
    }
}

}  // namespace
}  // namespace quibo
