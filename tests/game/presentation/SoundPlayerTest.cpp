// The sound player through the real mixer: layers built from the template, the rules that
// refuse or allow a sound on a layer, and what reaches the output, sample by sample.
#include "game/presentation/SoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "engine/assets/SceneFile.h"
#include "engine/audio/OfflineAudio.h"
#include "engine/core/Log.h"
#include "game/GameTypes.h"

namespace quibo {
namespace {

using test::ConstantClip;
using test::OfflineAudio;
using S = SoundPlayer;

// Test clips (left sample values): a one-shot of 0.2 for 0.1 s, two loops of 0.1 and 0.3,
// and a ramp loop whose every sample differs, so a restart shows.
constexpr int kShotSamples = 4800;
constexpr float kShot = 0.2f, kLoopA = 0.1f, kLoopB = 0.3f;
// The value tells the position in the clip: sample 0 is 0.001, sample 100 is 0.101. It starts
// above zero, so even the first sample differs from silence.
float Ramp(int i) { return 0.001f * static_cast<float>(i + 1); }

// Layers do not exist after SetUp. A test may still change the template and the tables, then calls
// Begin to have the layers built from them.
struct SoundPlayerTest : ::testing::Test {
    Scene scene;
    OfflineAudio audio;
    AudioSource* tmpl = nullptr;
    SoundPlayer* player = nullptr;

    // Layer 0: one-shots. Layer 1: loops A (burn) and B (scanning) and the wave one-shot.
    // Layer 2: the ramp loop (flapping) and impacts. Other ids: layer 0, no clip.
    void SetUp() override {
        RegisterGameTypes();
        Scene::SetActive(&scene);
        Object& o = scene.CreateObject("Sounds");
        tmpl = o.AddComponent<AudioSource>();
        tmpl->SetGroup(MixerGroup::Effects);
        // The tables already hold an entry per id once the component is added, which is why the
        // lines below can index them without a resize.
        player = o.AddComponent<SoundPlayer>();
        player->soundClips[S::intoWaterID] = ConstantClip("shot", kShotSamples, kShot);
        player->soundClips[S::burnLoopID] = ConstantClip("loopA", 480, kLoopA);
        player->soundClips[S::scanningID] = ConstantClip("loopB", 480, kLoopB);
        player->soundClips[S::waveDownID] = ConstantClip("wave", kShotSamples, kShot);
        player->soundClips[S::flappingID] = test::MakeClip("ramp", 960, Ramp);
        player->soundClips[S::bodyImpactID] = ConstantClip("impact", kShotSamples, kShot);
        player->soundLayers[S::burnLoopID] = 1;
        player->soundLayers[S::scanningID] = 1;
        player->soundLayers[S::waveDownID] = 1;
        player->soundLayers[S::flappingID] = 2;
        player->soundLayers[S::bodyImpactID] = 2;
    }
    void TearDown() override { Scene::SetActive(nullptr); }

    // The first frame starts the player, and starting it builds the layers. Later table edits can
    // still change which clip an id plays.
    void Begin() { audio.Frame(scene); }
    // Needs Begin first and an id whose layer is not negative, because the result is dereferenced
    // unchecked.
    AudioSource& LayerOf(int id) { return *player->Layer(player->soundLayers[id]); }
    // The output's left sample `offset` samples after `start`.
    float At(std::int64_t start, std::int64_t offset) const { return audio.Left(start + offset); }
};

TEST_F(SoundPlayerTest, LayersAreBuiltBeforeTheFirstFrameFromTheTemplate) {
    struct Case {
        std::vector<int> layers;
        int count;
    };
    // The count is the highest layer number plus one, so {0, 0, 2} gives 3 with layer 1 built
    // though no id uses it, and {3, -1} gives 4. Negative entries ask for no layer, so {-1, -1}
    // gives none, like an empty table.
    const Case cases[] = {{{0, 0, 2}, 3}, {{}, 0}, {{-1, -1}, 0}, {{3, -1}, 4}};
    for (const Case& c : cases) {
        Scene s;
        Object& o = s.CreateObject("Player");
        auto* t = o.AddComponent<AudioSource>();
        t->SetGroup(MixerGroup::Effects);
        // Volume and pitch differ from the 1 that an untouched source has, so a layer that missed
        // the copy would show.
        t->SetVolume(0.7f);
        t->SetPitch(1.5f);
        t->SetSpatialBlend(0.25f);
        auto* p = o.AddComponent<SoundPlayer>();
        p->soundLayers = c.layers;
        // Equal lengths keep the mismatch error out of the log, which the end of the loop checks.
        p->soundClips.assign(c.layers.size(), {});
        LogCapture cap;
        s.FlushStarts();  // what runs before the first frame
        ASSERT_EQ(p->LayerCount(), c.count) << c.layers.size();
        // The layers are the player's only children, so a surplus object would be caught here even
        // if LayerCount were right.
        ASSERT_EQ(static_cast<int>(o.GetTransform().Children().size()), c.count);
        for (int n = 0; n < c.count; ++n) {
            Object* child = s.Find("Player/SoundLayer" + std::to_string(n));
            ASSERT_NE(child, nullptr) << n;
            AudioSource* layer = p->Layer(n);
            EXPECT_EQ(&layer->GetObject(), child);
            EXPECT_EQ(layer->Group(), MixerGroup::Effects);
            EXPECT_FLOAT_EQ(layer->Volume(), 0.7f);
            EXPECT_FLOAT_EQ(layer->Pitch(), 1.5f);
            EXPECT_FLOAT_EQ(layer->SpatialBlend(), 0.25f);
        }
        EXPECT_EQ(cap.CountLevel(LogLevel::Error), 0);
    }
}

TEST_F(SoundPlayerTest, TablesOfDifferentLengthsAreLoggedOnceAndTheLayersStillBuilt) {
    player->soundClips.resize(31);  // id 30 now has a clip entry but no layer entry
    player->soundClips[30] = ConstantClip("extra", 480, 1.0f);
    LogCapture cap(true);
    Begin();
    // Four frames have run by now, so an error repeated per frame would be counted more than once.
    audio.Frames(scene, 3);
    EXPECT_EQ(cap.Count(LogLevel::Error, "Sound player layers count mismatch"), 1);
    // The highest layer in the table is still 2, so the surplus clip entry adds no layer.
    EXPECT_EQ(player->LayerCount(), 3);
    player->PlaySound(30, 1.0f);
    player->PlaySoundLoop(30, 1.0f);
    EXPECT_EQ(AudioEngine::GetMixer().ActiveVoiceCount(), 0) << "an id without a layer entry reaches no source";
    player->PlaySound(S::intoWaterID, 1.0f);
    EXPECT_TRUE(LayerOf(S::intoWaterID).IsPlaying()) << "the player keeps working";
}

TEST_F(SoundPlayerTest, PlaySoundTwiceOverlapsAndBothCopiesSum) {
    Begin();
    const std::int64_t start = audio.Now();
    player->PlaySound(S::intoWaterID, 1.0f);
    // Render advances the mixer alone, without a scene frame, so the second copy starts exactly
    // 1000 samples after the first.
    audio.Render(1000);
    player->PlaySound(S::intoWaterID, 0.5f);
    // The first copy covers offsets 0 to 4799 and the second 1000 to 5799. The output therefore
    // goes 0.2, then 0.2 + 0.1 = 0.3, then 0.1, and is silent from 5800.
    audio.Render(kShotSamples + 1000);
    EXPECT_FLOAT_EQ(At(start, 999), kShot);
    EXPECT_FLOAT_EQ(At(start, 1000), kShot * 1.5f) << "the second copy at half volume on top of the first";
    EXPECT_FLOAT_EQ(At(start, kShotSamples - 1), kShot * 1.5f);
    EXPECT_FLOAT_EQ(At(start, kShotSamples), kShot * 0.5f) << "the first copy ended, the second goes on";
    EXPECT_EQ(At(start, kShotSamples + 1000), 0.0f);
    // Over a loop too: a one-shot never interrupts what the layer plays.
    player->PlaySoundLoop(S::burnLoopID, 1.0f);
    player->PlaySound(S::waveDownID, 1.0f);
    // Nothing was rendered between the two calls, so loop and one-shot begin on this same sample
    // and offset 50 lies inside both.
    const std::int64_t both = audio.Now();
    audio.Render(100);
    EXPECT_FLOAT_EQ(audio.Left(both + 50), kLoopA + kShot);
}

TEST_F(SoundPlayerTest, NotBlockingPlaysOnlyOnASilentLayer) {
    struct Case {
        const char* layerState;
        std::function<void(SoundPlayer&)> before;
        bool plays;
    };
    // The wave one-shot and the burn loop share layer 1. The loops here use volume 1, so the
    // volume they leave on the layer does not scale the one-shot that is measured.
    const Case cases[] = {
        {"silent", [](SoundPlayer&) {}, true},
        {"another id's loop", [](SoundPlayer& p) { p.PlaySoundLoop(S::burnLoopID, 1.0f); }, false},
        {"a one-shot of its own", [](SoundPlayer& p) { p.PlaySound(S::waveDownID, 1.0f); }, false},
        {"a loop that was stopped", [](SoundPlayer& p) {
             p.PlaySoundLoop(S::burnLoopID, 1.0f);
             p.StopSoundLoop(S::burnLoopID);
         }, true},
    };
    Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerState);
        c.before(*player);
        audio.Render(200);  // past the short fade of a stop
        // What the layer puts out before the request: 0 when silent, 0.1 under the loop, 0.2 under
        // the one-shot. A refused request must leave exactly this level, an accepted one adds 0.2.
        // The earlier one-shot lasts 4800 samples, so it can't end during the measurement.
        const float already = audio.Left(audio.Now() - 1);
        player->PlaySoundNotBlocking(S::waveDownID, 1.0f);
        const std::int64_t at = audio.Now();
        audio.Render(200);
        EXPECT_FLOAT_EQ(audio.Left(at + 150), already + (c.plays ? kShot : 0.0f));
        // The cases share one player, so the layer is stopped and its fade rendered out before the
        // next case sets its own state.
        LayerOf(S::waveDownID).Stop();
        audio.Render(200);
    }
}

TEST_F(SoundPlayerTest, ALoopIsNeitherRestartedNorRevolumedNorReplacedByAnotherId) {
    Begin();
    const std::int64_t start = audio.Now();
    player->PlaySoundLoop(S::flappingID, 0.5f);
    audio.Render(100);
    player->PlaySoundLoop(S::flappingID, 0.9f);
    audio.Render(100);
    EXPECT_FLOAT_EQ(LayerOf(S::flappingID).Volume(), 0.5f);
    // Ramp(100) × 0.5 is 0.0505. A restart would give Ramp(0) × 0.5 = 0.0005, and a changed volume
    // would scale by 0.9.
    EXPECT_FLOAT_EQ(At(start, 100), Ramp(100) * 0.5f) << "the loop went on, not from its start";

    // B refused while A loops on the same layer; stopping B silences A.
    player->PlaySoundLoop(S::burnLoopID, 1.0f);
    player->PlaySoundLoop(S::scanningID, 0.4f);
    // Both loop ids map to layer 1, so this one source answers for A and B.
    AudioSource& layer = LayerOf(S::burnLoopID);
    EXPECT_EQ(layer.Clip().Name(), "loopA");
    EXPECT_FLOAT_EQ(layer.Volume(), 1.0f);
    audio.Render(100);
    // 300 samples have been rendered, so the ramp is at index 299: 0.3 × 0.5 + 0.1 = 0.25.
    EXPECT_FLOAT_EQ(audio.Left(audio.Now() - 1), Ramp(299) * 0.5f + kLoopA);
    player->PlaySound(S::waveDownID, 1.0f);
    // The id only selects the layer. Which clip is looping there is not compared, so a stop for B
    // also ends A and the one-shot on top.
    player->StopSoundLoop(S::scanningID);
    EXPECT_FALSE(layer.IsPlaying()) << "the whole layer, one-shots included";
    // Stopping leaves the loop flag and the clip on the source, so neither can serve as a sign
    // that the layer is playing. Only IsPlaying tells.
    EXPECT_TRUE(layer.Loop());
    EXPECT_EQ(layer.Clip().Name(), "loopA");
    player->StopSoundLoop(S::flappingID);
    audio.Render(200);
    EXPECT_EQ(audio.Left(audio.Now() - 1), 0.0f);
}

TEST_F(SoundPlayerTest, VolumeAndPitchOfALayer) {
    Begin();
    // On a silent layer nothing changes, also not for the next loop started there.
    player->SetSoundLoopVolume(S::burnLoopID, 0.9f);
    player->SetSoundLoopPitch(S::burnLoopID, 2.0f);
    player->SetSoundLoopMaxVolume(S::burnLoopID, 0.9f);
    EXPECT_FLOAT_EQ(LayerOf(S::burnLoopID).Volume(), 1.0f) << "a one-shot there still plays at the template's volume";
    player->PlaySoundLoop(S::burnLoopID, 0.4f);
    EXPECT_FLOAT_EQ(LayerOf(S::burnLoopID).Volume(), 0.4f);
    // The pitch of 2 requested on the silent layer was not stored for later.
    EXPECT_FLOAT_EQ(LayerOf(S::burnLoopID).Pitch(), 1.0f);
    player->SetSoundLoopPitch(S::burnLoopID, 1.5f);
    EXPECT_FLOAT_EQ(LayerOf(S::burnLoopID).Pitch(), 1.5f);
    player->StopSoundLoop(S::burnLoopID);

    struct Case {
        float playing, requested, expected;
    };
    // The request can only raise the volume: 0.3 against 0.5 keeps 0.5, while 0.8 lifts it to 0.8.
    for (const Case c : {Case{0.5f, 0.3f, 0.5f}, Case{0.5f, 0.8f, 0.8f}, Case{0.5f, 0.5f, 0.5f}}) {
        player->PlaySoundLoop(S::scanningID, c.playing);
        player->SetSoundLoopMaxVolume(S::scanningID, c.requested);
        EXPECT_FLOAT_EQ(LayerOf(S::scanningID).Volume(), c.expected) << c.requested;
        // Without this stop the next PlaySoundLoop would be refused and the layer would keep the
        // previous case's volume.
        player->StopSoundLoop(S::scanningID);
    }

    // A loop's volume stays on the layer and scales the next one-shot there.
    player->PlaySoundLoop(S::burnLoopID, 0.3f);
    audio.Render(100);
    player->StopSoundLoop(S::burnLoopID);
    // The stopped loop has to fade out completely, or its rest would add to the one-shot measured
    // below.
    audio.Render(200);
    player->PlaySound(S::waveDownID, 1.0f);
    const std::int64_t at = audio.Now();
    audio.Render(100);
    // The one-shot's own volume of 1 is multiplied by the 0.3 left by the loop: 0.2 × 0.3 = 0.06.
    EXPECT_FLOAT_EQ(audio.Left(at + 50), kShot * 0.3f);

    // Impacts: a non-blocking one-shot, then the layer raised to its volume.
    player->PlaySoundNotBlocking(S::bodyImpactID, 0.6f);
    player->SetSoundLoopMaxVolume(S::bodyImpactID, 0.6f);
    // The 0.6 given to the one-shot did not touch the layer's volume, which is still 1, and the
    // maximum of 1 and 0.6 is 1.
    EXPECT_FLOAT_EQ(LayerOf(S::bodyImpactID).Volume(), 1.0f) << "already above";
}

TEST_F(SoundPlayerTest, RequestsThatMustNotReachASource) {
    LogCapture cap;
    Mixer& mixer = AudioEngine::GetMixer();
    // Runs the whole id-based interface with one id, so each kind of bad id is tried on the
    // setters and the stop as well as on the play calls.
    auto everything = [&](int id) {
        player->PlaySound(id, 1.0f);
        player->PlaySoundNotBlocking(id, 1.0f);
        player->PlaySoundLoop(id, 1.0f);
        player->SetSoundLoopVolume(id, 1.0f);
        player->SetSoundLoopPitch(id, 1.0f);
        player->SetSoundLoopMaxVolume(id, 1.0f);
        player->StopSoundLoop(id);
    };
    // This id has a clip and a valid layer number, so only the missing layer can keep it silent.
    everything(S::intoWaterID);  // before the layers exist
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
    player->soundLayers[S::putID] = -1;
    // With a real clip in place, the layer of -1 is the only reason left for this id to make no
    // sound.
    player->soundClips[S::putID] = ConstantClip("put", 480, 1.0f);
    Begin();
    // One id below the range, one just past its end, and one inside it that has no layer.
    for (int id : {-1, S::maxID, S::putID}) {
        everything(id);
        EXPECT_EQ(mixer.ActiveVoiceCount(), 0) << id;
    }
    // An empty clip entry: the loop is set up on the layer but does not start.
    AudioSource& layer = LayerOf(S::rockDropID);
    player->PlaySoundLoop(S::rockDropID, 0.35f);
    EXPECT_FALSE(layer.IsPlaying());
    EXPECT_TRUE(layer.Loop());
    EXPECT_FALSE(layer.Clip());
    EXPECT_FLOAT_EQ(layer.Volume(), 0.35f);
    // The capture spans the whole test, so refused requests are also silent in the log. The
    // message is streamed only on failure, when there is a line for front() to return.
    EXPECT_TRUE(cap.Lines().empty()) << cap.Lines().front().message;
}

TEST_F(SoundPlayerTest, ACallersOwnSourceGetsTheTemplateAndItsOwnLoop) {
    // Set before Begin, so the layers are copied from these values as well.
    tmpl->SetVolume(0.8f);
    tmpl->SetSpatialBlend(0.5f);
    Begin();
    Object& sparkObject = scene.CreateObject("Switch");
    auto* spark = sparkObject.AddComponent<AudioSource>();
    player->SetAudioSourceToTemplate(spark);
    EXPECT_EQ(spark->Group(), MixerGroup::Effects);
    EXPECT_FLOAT_EQ(spark->Volume(), 0.8f);
    EXPECT_FLOAT_EQ(spark->SpatialBlend(), 0.5f);

    // The clip is put in after the layers were built: the table is read when a sound is played.
    player->soundClips[S::elecricID] = test::MakeClip("spark", 960, Ramp);
    const std::int64_t start = audio.Now();
    player->PlaySoundLoop(spark, S::elecricID, 0.5f);
    // The loop's volume of 1 replaces the template's 0.8 on the layer, so this loop adds its full
    // 0.1 to the output.
    player->PlaySoundLoop(S::burnLoopID, 1.0f);  // a layer loop beside it
    audio.Render(100);
    player->PlaySoundLoop(spark, S::elecricID, 1.0f);  // already playing: refused
    player->PlaySoundLoop(nullptr, S::elecricID, 1.0f);
    // An id out of range stops nothing, even with a valid source, so the spark goes on.
    player->StopSoundLoop(spark, -1);
    audio.Render(100);
    // 0.151 × 0.5 + 0.1 = 0.1755. This holds only if the spark neither restarted, changed volume
    // nor stopped after the first 100 samples.
    EXPECT_FLOAT_EQ(At(start, 150), Ramp(150) * 0.5f + kLoopA);
    player->StopSoundLoop(spark, S::elecricID);
    EXPECT_FALSE(spark->IsPlaying());
    EXPECT_TRUE(LayerOf(S::burnLoopID).IsPlaying());
}

TEST_F(SoundPlayerTest, TheAccessorFindsCachesAndForgetsTheScenesPlayer) {
    EXPECT_EQ(SoundPlayer::GetSoundPlayer(), player);
    // The object is only marked here. The accessor must stop returning it at once, before a frame
    // has run, although it found the player on the line above.
    scene.Destroy(player->GetObject());
    EXPECT_EQ(SoundPlayer::GetSoundPlayer(), nullptr) << "marked for destruction";
    Begin();
    EXPECT_EQ(SoundPlayer::GetSoundPlayer(), nullptr);
    Scene next;
    Scene::SetActive(&next);
    auto* other = next.CreateObject("Sounds").AddComponent<SoundPlayer>();
    EXPECT_EQ(SoundPlayer::GetSoundPlayer(), other);
    // The local scene is destroyed at the end of this body, before TearDown runs, so it must not
    // stay active.
    Scene::SetActive(&scene);
}

// The game's own player, as every scene instances it.
TEST(SoundPlayerPrefab, HoldsEveryClipAndGivesEachLoopALayerOfItsOwn) {
    RegisterGameTypes();
    auto scene = SceneFile::Build(nlohmann::json::parse(R"({"objects": [{"prefab": "prefabs/SoundPlayer.json"}]})"), "test.json", "Test");
    SceneFile::Activate(*scene);
    // The accessor looks in the active scene, so this has to precede the call below.
    Scene::SetActive(scene.get());
    SoundPlayer* player = SoundPlayer::GetSoundPlayer();
    ASSERT_NE(player, nullptr);
    // Both sizes are asserted, not just expected, because the loops below index the tables by
    // every id up to maxID.
    ASSERT_EQ(player->soundClips.size(), static_cast<std::size_t>(S::maxID));
    ASSERT_EQ(player->soundLayers.size(), static_cast<std::size_t>(S::maxID));
    for (int id = 0; id < S::maxID; ++id) EXPECT_TRUE(player->soundClips[id]) << id;
    // The layer table turned round: for each layer, the ids that play on it. A set with one id
    // means that the layer is not shared.
    std::map<int, std::set<int>> idsOnLayer;
    for (int id = 0; id < S::maxID; ++id) idsOnLayer[player->soundLayers[id]].insert(id);
    // Loops played on layers: nothing else may refuse them or be cut off by their stop.
    for (int loop : {S::burnLoopID, S::flappingID, S::scanningID, S::beforeExplosionID, S::vineDieLoopID, S::bodyScratchID})
        EXPECT_EQ(idsOnLayer[player->soundLayers[loop]], std::set<int>{loop}) << loop;
    // Impacts are dropped while an impact plays, not while anything else does.
    EXPECT_EQ(idsOnLayer[player->soundLayers[S::bodyImpactID]], std::set<int>{S::bodyImpactID});
    // The extra parentheses keep the comma between the two ids from splitting the macro's
    // arguments.
    EXPECT_EQ(idsOnLayer[player->soundLayers[S::waveDownID]], (std::set<int>{S::waveDownID, S::waveUpID}));

    OfflineAudio audio;
    audio.Frame(*scene);
    // Nine layers means that the highest layer number in the prefab's table is 8.
    EXPECT_EQ(player->LayerCount(), 9);
    EXPECT_EQ(player->Layer(0)->Group(), MixerGroup::Effects);
    player->PlaySoundLoop(S::burnLoopID, 1.0f);
    player->PlaySound(S::leaveDie, 1.0f);
    audio.Frames(*scene, 5);
    EXPECT_TRUE(player->Layer(player->soundLayers[S::burnLoopID])->IsPlaying());
    // A real clip's waveform may cross zero at one sample, so two samples 499 apart are added and
    // either may prove that there is sound.
    EXPECT_GT(std::fabs(audio.Left(audio.Now() - 1)) + std::fabs(audio.Left(audio.Now() - 500)), 0.0f);
    // There is no fixture here to reset the active scene, and the scene is destroyed when the test
    // returns.
    Scene::SetActive(nullptr);
}

}  // namespace
}  // namespace quibo
