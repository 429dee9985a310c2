// Water that ripples: samples disturbed by what falls in, waves that spread and die down, a
// surface that sleeps once still, and splashes once per entry (none for bodies placed at load).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/audio/AudioSource.h"
#include "engine/audio/OfflineAudio.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "game/GameTypes.h"
#include "game/presentation/SoundPlayer.h"
#include "game/world/SimpleWaterSurface.h"

namespace quibo {
namespace {

// Drives a water surface inside a real scene, in frames of 0.02 s, and checks its samples, its
// drawn line and its sounds. AddPool and AddStone build the objects, and Step advances the scene,
// tallies the sounds it finds playing into starts and only then renders the audio, so that each
// short clip has ended before the next tally. HeightNear and MaxHeight read the samples back. The
// surface keeps quiet for a while after load, so tests that expect a splash or a wave sound step
// past that time first.
constexpr int kSounds[] = {SoundPlayer::intoWaterID, SoundPlayer::outOfWaterID, SoundPlayer::waveUpID, SoundPlayer::waveDownID};

struct WaterTest : ::testing::Test {
    Scene scene;
    test::OfflineAudio audio;
    SoundPlayer* sound = nullptr;
    SimpleWaterSurface* water = nullptr;
    std::map<int, int> starts;  // frames in which each sound began

    void SetUp() override {
        RegisterGameTypes();
        Scene::SetActive(&scene);
        Object& s = scene.CreateObject("SoundPlayer");
        s.AddComponent<AudioSource>();
        sound = s.AddComponent<SoundPlayer>();
        int layer = 1;
        for (int id : kSounds) {
            // Shorter than a frame: a sound heard in a frame began in it.
            sound->soundClips[static_cast<std::size_t>(id)] = test::ConstantClip("clip" + std::to_string(id), 480, 0.1f);
            // Each sound gets a layer of its own, 1 to 4, because Step tells the sounds apart by
            // which layer is playing.
            sound->soundLayers[static_cast<std::size_t>(id)] = layer++;
        }
    }
    // The fixture's scene is destroyed right after this, so the global pointer to it must be
    // dropped first.
    void TearDown() override { Scene::SetActive(nullptr); }

    /// A pool 10 wide and 2 deep whose surface runs along y = 0.
    SimpleWaterSurface& AddPool(Vec2 start = {-5, 0}, Vec2 end = {5, 0}) {
        Object& o = scene.CreateObject("Pool");
        o.SetLayer(Layers::NameToLayer("Water"));
        // Centred at y = -1 and 2 high, the trigger box spans y from -2 to 0, so its top edge lies
        // on the surface line.
        o.GetTransform().SetPosition(Vec2{0, -1});
        auto* box = o.AddComponent<BoxCollider2D>();
        box->size = {10, 2};
        box->isTrigger = true;
        o.AddComponent<LineRenderer>();
        water = o.AddComponent<SimpleWaterSurface>();
        Object& floor = scene.CreateObject("PoolFloor");
        floor.SetLayer(Layers::NameToLayer("Ground"));
        // 1 high and centred at -2.5, the floor has its top at y = -2, the pool's bottom, and
        // overhangs the pool by 1 on each side.
        floor.GetTransform().SetPosition(Vec2{0, -2.5f});
        floor.AddComponent<BoxCollider2D>()->size = {12, 1};
        water->startPoint = start;
        water->endPoint = end;
        return *water;
    }
    Rigidbody2D& AddStone(Vec2 at, float mass = 1) {
        Object& o = scene.CreateObject("Stone");
        o.SetLayer(Layers::NameToLayer("Obstacle"));
        o.SetTag("Slippy");
        o.GetTransform().SetPosition(at);
        auto* body = o.AddComponent<Rigidbody2D>();
        body->mass = mass;
        // Turned off so that the mass passed in holds, and with it the momentum a test gives the
        // stone.
        body->useAutoMass = false;
        o.AddComponent<CircleCollider2D>()->radius = 0.2f;
        return *body;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            const float dt = 0.02f;
            scene.Frame(dt, dt);
            // Must come before the render below, which plays the clips to their end; after it no
            // sound would be found playing.
            for (int id : kSounds)
                if (AudioSource* layer = sound->Layer(sound->soundLayers[static_cast<std::size_t>(id)]); layer && layer->IsPlaying()) ++starts[id];
            audio.Render(test::OfflineAudio::kFrameSamples);
        }
    }
    float HeightNear(float x) const {
        int best = 0;
        // Picks the sample whose rest x is closest; on a tie the lower index stays. The surface
        // must already have samples, so step the scene at least once before calling.
        for (int i = 0; i < water->PointCount(); ++i)
            if (std::fabs(water->RestPosition(i).x - x) < std::fabs(water->RestPosition(best).x - x)) best = i;
        return water->WaterPoints()[static_cast<std::size_t>(best)].height;
    }
    float MaxHeight() const {
        float m = 0;
        // Troughs count as much as crests, since the absolute height is compared.
        for (const WaterPoint& p : water->WaterPoints()) m = std::max(m, std::fabs(p.height));
        return m;
    }
};

TEST_F(WaterTest, SampleCountFollowsLengthAndSpacing) {
    struct Case { Vec2 end; float spacing; int count; };
    // A length of 10 at spacing 0.1 gives 100 gaps and so 101 samples; at 0.5 it gives 20 gaps and
    // 21 samples. A line of 0.05, shorter than one spacing, and a spacing of 0 both fall back to
    // the two end samples.
    for (const Case& c : {Case{{5, 0}, 0.1f, 101}, Case{{-4.95f, 0}, 0.1f, 2}, Case{{5, 0}, 0, 2}, Case{{5, 0}, 0.5f, 21}}) {
        Scene local;
        Scene::SetActive(&local);
        Object& o = local.CreateObject("Surface");
        o.AddComponent<LineRenderer>();
        auto* w = o.AddComponent<SimpleWaterSurface>();
        w->startPoint = {-5, 0};
        w->endPoint = c.end;
        w->sampleSpacing = c.spacing;
        local.Frame(0.02f, 0.02f);
        EXPECT_EQ(w->PointCount(), c.count) << "spacing " << c.spacing;
        EXPECT_EQ(o.GetComponent<LineRenderer>()->PositionCount(), c.count) << "the line is drawn once, flat";
        EXPECT_TRUE(w->IsSleeping());
        // The local scene dies at the end of this pass, so the fixture's scene is made active
        // again before that.
        Scene::SetActive(&scene);
    }
}

TEST_F(WaterTest, AFallingStoneSplashesOnceMakesAWaveThatSpreadsDiesDownAndTheSurfaceSleeps) {
    AddPool();
    Step(10);  // past the grace after load
    EXPECT_TRUE(water->IsSleeping());
    const int asleepFrames = water->SimulatedFrames();
    Step(20);
    EXPECT_EQ(water->SimulatedFrames(), asleepFrames) << "a still surface does no work";

    Rigidbody2D& stone = AddStone({0, 1.0f});
    float nearPeak = 0, farWhenNearPeaked = 0;
    for (int i = 0; i < 40; ++i) {
        Step();
        // The far height is taken in the same frame as each new near peak, so the two describe one
        // instant; separate maxima would hide the lag.
        if (std::fabs(HeightNear(0)) > nearPeak) {
            nearPeak = std::fabs(HeightNear(0));
            farWhenNearPeaked = std::fabs(HeightNear(2.5f));
        }
    }
    EXPECT_EQ(starts[SoundPlayer::intoWaterID], 1) << "one splash for one entry";
    EXPECT_GT(nearPeak, 0.01f) << "the samples under the stone move";
    EXPECT_LT(farWhenNearPeaked, nearPeak * 0.5f) << "far samples lag behind";
    EXPECT_LE(MaxHeight(), water->maxWaveHeight);

    // Lift the stone out and hold it, so the water can settle.
    stone.gravityScale = 0;
    stone.SetPosition({0, 3});
    stone.SetVelocity({0, 0});
    // The stone now hangs at y = 3, clear of the pool; two frames let the surface notice that it
    // has left.
    Step(2);
    EXPECT_EQ(starts[SoundPlayer::outOfWaterID], 1);
    bool spread = false;
    // Up to 600 frames, or 12 s, to settle. The spread has to be watched on the way, because the
    // heights have died down by the time the surface sleeps.
    for (int i = 0; i < 600 && !water->IsSleeping(); ++i) {
        Step();
        spread = spread || std::fabs(HeightNear(1.5f)) > 0.001f;
    }
    EXPECT_TRUE(spread) << "the wave reaches samples beyond the stone's reach";
    EXPECT_TRUE(water->IsSleeping()) << "the wave dies down";
    const int settled = water->SimulatedFrames();
    // A copy, not a reference, so the comparison after the 50 frames is against the line as it
    // stood here.
    const auto line = scene.Find("Pool")->GetComponent<LineRenderer>()->positions;
    Step(50);
    EXPECT_EQ(water->SimulatedFrames(), settled);
    EXPECT_EQ(scene.Find("Pool")->GetComponent<LineRenderer>()->positions, line) << "a sleeping surface is not redrawn";
    EXPECT_EQ(starts[SoundPlayer::intoWaterID], 1);
}

TEST_F(WaterTest, ABodyWithASolidAndASensingColliderSplashesOnceGoingInAndOnceComingOut) {
    AddPool();
    Step(10);
    // As the creature's head: a solid circle and a wider sensing area on one body.
    Rigidbody2D& head = AddStone({0, 1.0f});
    head.GetObject().SetLayer(Layers::NameToLayer("QuiboBody"));
    Object& area = scene.CreateObject("TriggerArea");
    area.SetLayer(Layers::NameToLayer("QuiboBody"));
    area.GetTransform().SetParent(&head.GetTransform(), false);
    // The area has no Rigidbody2D of its own, so this collider belongs to the head's body. The two
    // circles cross the surface at different moments, which must still count as one entry.
    auto* sensing = area.AddComponent<CircleCollider2D>();
    sensing->radius = 0.35f;
    sensing->isTrigger = true;
    Step(40);
    EXPECT_EQ(water->EnterSplashes(), 1);
    head.gravityScale = 0;
    head.SetPosition({0, 3});
    head.SetVelocity({0, 0});
    Step(2);
    EXPECT_EQ(water->ExitSplashes(), 1);
    // In again: its own colliders make one splash again.
    head.SetPosition({0, -1.2f});
    // Placed straight into the water rather than dropped: being inside after having been out is
    // enough for an entry.
    Step(2);
    EXPECT_EQ(water->EnterSplashes(), 2);
}

TEST_F(WaterTest, ABodyInTheWaterAtLoadMakesWavesButNoSplashAndWavesStayQuietAtFirst) {
    AddPool();
    Rigidbody2D& stone = AddStone({0, -0.5f});
    stone.gravityScale = 0;
    stone.SetVelocity({0, -2});
    // Only 0.1 s, well inside the quiet start. The stone at y = -0.5 was in the box from the first
    // frame, so it never entered.
    Step(5);
    EXPECT_EQ(starts[SoundPlayer::intoWaterID], 0);
    EXPECT_FALSE(water->IsSleeping()) << "its momentum still moves the water";
    EXPECT_EQ(starts[SoundPlayer::waveDownID] + starts[SoundPlayer::waveUpID], 0) << "no wave sound in the first seconds";
}

TEST_F(WaterTest, PushesWakeTheSurfaceOnlyWithinReachAndWithEnoughMomentum) {
    AddPool();
    Step(200);  // past the quiet start, so wave sounds may play
    // Out of reach a push still sounds: only its waves need the samples to be near.
    struct Case { const char* what; Vec2 at; Vec2 strength; bool wakes; int sound; };
    // A sound of -1 means that neither wave sound may play. The pool's line ends at x = 5, so 5.9
    // lies 0.9 past it, and y = -1 lies a whole unit below it.
    for (const Case& c : {Case{"too slow", {0, 0}, {0, 0.009f}, false, -1},
                          Case{"deep under the line", {0, -1.0f}, {0, -5}, false, SoundPlayer::waveDownID},
                          Case{"beside the line", {5.9f, 0}, {0, -5}, false, SoundPlayer::waveDownID},
                          Case{"moving down", {0, 0}, {0, -1}, true, SoundPlayer::waveDownID},
                          Case{"moving up", {0, 0}, {0, 1}, true, SoundPlayer::waveUpID}}) {
        starts.clear();
        water->CreateWaveAtPosition(c.at, c.strength);
        // Read before any frame runs: a push within reach wakes the surface at once, inside the
        // call.
        EXPECT_EQ(!water->IsSleeping(), c.wakes) << c.what;
        Step();
        if (c.sound >= 0) {
            EXPECT_EQ(starts[c.sound], 1) << c.what;
        } else {
            EXPECT_EQ(starts[SoundPlayer::waveUpID] + starts[SoundPlayer::waveDownID], 0) << c.what;
        }
        // The next case needs a sleeping surface, or its wakes check would see this case's wave;
        // hence the hard stop below if it has not settled.
        for (int i = 0; i < 600 && !water->IsSleeping(); ++i) Step();
        ASSERT_TRUE(water->IsSleeping()) << c.what;
    }
}

TEST_F(WaterTest, AStrongPushIsHeldAtTheLargestWaveAndLosesHalfItsSpeedThere) {
    AddPool();
    Step();
    water->CreateWaveAtPosition({0, 0}, {0, 20});
    // The 101 samples start at x = -5 and lie 0.1 apart, so index 50 is the one at x = 0, right
    // under the push. The single step before it has created the samples.
    const float pushed = water->WaterPoints()[50].velocity;
    ASSERT_GT(pushed, 0);
    Step();
    const WaterPoint& p = water->WaterPoints()[50];
    EXPECT_LE(std::fabs(p.height), water->maxWaveHeight);
    // Reaching the limit halves the speed, so at most half of the push is left; 1e-3 allows for
    // rounding.
    EXPECT_LT(p.velocity, pushed * 0.5f + 1e-3f);
}

TEST_F(WaterTest, ASurfaceWithCoincidingEndsNeverShowsADisplacement) {
    AddPool({1, 0}, {1, 0});
    Step(200);
    starts.clear();
    // The push points up, yet the downward sound is expected, because a line of no length gives no
    // direction to measure it against.
    water->CreateWaveAtPosition({1, 0}, {0, 3});
    Step(3);
    EXPECT_EQ(starts[SoundPlayer::waveDownID], 1) << "with no normal, every push counts as downward";
    // Each drawn point must stay on the shared end (1, 0), whatever the push did to the samples.
    for (const Vec3& p : scene.Find("Pool")->GetComponent<LineRenderer>()->positions) {
        EXPECT_FLOAT_EQ(p.x, 1);
        EXPECT_FLOAT_EQ(p.y, 0);
    }
}

}  // namespace
}  // namespace quibo
