// Checkpoint flags: what a touch writes to the slot file and when it writes nothing, the
// respawn point, the wave and its look, and the touches a flag must ignore.
#include "game/world/SaveFlag.h"

#include <set>

#include "engine/audio/AudioSource.h"
#include "engine/audio/OfflineAudio.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "game/presentation/SoundPlayer.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/game/world/VolumeFixture.h"

namespace quibo::testing {
namespace {

namespace fs = std::filesystem;

struct SaveFlagTest : VolumeWorld {
    SaveFlag* flag = nullptr;
    SpriteRenderer* renderer = nullptr;
    /// A world whose record's last flag is 2, and flag 3 from the real template at (10, 0).
    void BuildFlag(int lastFlag = 2) {
        SaveData record = NewCreatureRecord();
        record.flagID = lastFlag;
        BuildWith(record);
        Object& o = Place("prefabs/Flag.json", {10, 0});
        flag = o.GetComponent<SaveFlag>();
        renderer = o.GetComponentInChildren<SpriteRenderer>();  // the pole, below the origin
        flag->id = 3;
        StepSeconds(0.2f);
    }
    std::string Slot() const { return SaveSystem::SlotPath(0, ""); }
    void Touch() {
        ProbeTo(kAway);
        ProbeTo({10.2f, -0.6f});  // in the trigger, below the origin
    }
};

TEST_F(SaveFlagTest, ANewFlagWritesItsPlaceAndIdAndWavesTwiceThroughItsFrames) {
    BuildFlag();
    EXPECT_EQ(SaveFlag::LastID(), 2) << "read from the record at start";
    ASSERT_FALSE(fs::exists(Slot()));
    const Asset<Sprite> still = renderer->sprite;
    const Asset<Material> plain = renderer->material;
    Touch();

    ASSERT_TRUE(fs::exists(Slot()));
    std::optional<SaveData> file = SaveSystem::LoadPlayer(0, "");
    ASSERT_TRUE(file);
    EXPECT_FLOAT_EQ(file->playerPositionX, 10);
    EXPECT_FLOAT_EQ(file->playerPositionY, 0);
    EXPECT_EQ(file->flagID, 3);
    EXPECT_EQ(SaveFlag::LastID(), 3);
    EXPECT_FALSE(save->IsDirty());

    // 2 loops × 4 frames × 0.07 s = 0.56 s of waving in the saving material, then the
    // flag's own sprite and material again.
    ASSERT_TRUE(flag->IsWaving());
    EXPECT_EQ(renderer->material, flag->savingMaterial);
    EXPECT_TRUE(renderer->material) << "the template names a saving material";
    std::set<std::string> shown;
    for (int i = 0; i < 25; ++i) {
        shown.insert(renderer->sprite.Name());
        Step();
    }
    EXPECT_EQ(shown.size(), 4u) << "every frame of the wave is shown";
    EXPECT_TRUE(flag->IsWaving()) << "still waving at 0.54 s";
    // Each 0.07 s wait ends on the first 0.02 s frame after it, so 0.64 s in these frames.
    StepSeconds(0.14f);
    EXPECT_FALSE(flag->IsWaving());
    EXPECT_EQ(renderer->sprite, still);
    EXPECT_EQ(renderer->material, plain);
}

TEST_F(SaveFlagTest, TheSameFlagAgainWritesOnlyWhatChangedAndKeepsTheRespawnPoint) {
    BuildFlag();
    Touch();
    ASSERT_TRUE(fs::remove(Slot()));
    StepSeconds(1);

    {
        LogCapture cap;
        Touch();
        EXPECT_TRUE(cap.Contains(LogLevel::Info, "Not dirty"));
        EXPECT_FALSE(fs::exists(Slot())) << "nothing changed, nothing written";
        EXPECT_TRUE(flag->IsWaving()) << "a clean touch still waves";
    }

    // Something collected since; the flag has also been moved, so a respawn point written
    // again would show up as the new place.
    save->SubmitSaveData([](SaveData& d) { d.shellCount = 1; });
    flag->GetTransform().SetPosition(Vec3{12, 0, 0});
    StepSeconds(1);
    probe->SetPosition(kAway);
    Step(2);
    ProbeTo({12.2f, -0.6f});
    std::optional<SaveData> file = SaveSystem::LoadPlayer(0, "");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->shellCount, 1);
    EXPECT_FLOAT_EQ(file->playerPositionX, 10) << "the respawn point stays where the flag was first touched";
    EXPECT_EQ(file->flagID, 3);
}

TEST_F(SaveFlagTest, AnotherFlagMovesTheRespawnPoint) {
    BuildFlag();
    Touch();
    Object& other = Place("prefabs/Flag.json", {-5, 1});
    other.GetComponent<SaveFlag>()->id = 4;
    StepSeconds(0.2f);
    ProbeTo({-4.8f, 0.4f});
    std::optional<SaveData> file = SaveSystem::LoadPlayer(0, "");
    ASSERT_TRUE(file);
    EXPECT_FLOAT_EQ(file->playerPositionX, -5);
    EXPECT_FLOAT_EQ(file->playerPositionY, 1);
    EXPECT_EQ(file->flagID, 4);
}

TEST_F(SaveFlagTest, ForbiddenSavingLeavesTheFlagStillAndSilent) {
    BuildFlag();
    save->ForbidSaving();
    Touch();
    EXPECT_FALSE(fs::exists(Slot()));
    EXPECT_FALSE(flag->IsWaving());
    EXPECT_EQ(SaveFlag::LastID(), 2) << "the respawn point is not moved either";
    EXPECT_FLOAT_EQ(Live().playerPositionX, -20);
}

TEST_F(SaveFlagTest, ABulletFlyingThroughTheFlagSavesNothing) {
    // A gun dragged while the creature lies facing back shoots the way it came: a flag passed
    // long ago must not take the shot for the creature and move the respawn point back there.
    BuildFlag();
    Object& b = Place("prefabs/Bullet.json", {8.5f, -0.4f});
    b.GetComponent<Rigidbody2D>()->SetVelocity({10, 0});
    StepSeconds(0.4f);
    ASSERT_GT(b.GetTransform().Position().x, 11) << "the bullet flew through the flag";
    EXPECT_FALSE(fs::exists(Slot()));
    EXPECT_FALSE(flag->IsWaving());
    EXPECT_EQ(SaveFlag::LastID(), 2);
    EXPECT_FLOAT_EQ(Live().playerPositionX, -20) << "the respawn point stays";
}

TEST_F(SaveFlagTest, ATouchInTheSceneFirstMomentIsIgnored) {
    // The probe starts inside a flag that exists from the first frame: its contact begins in
    // the first physics step, well within the first 0.1 s.
    SaveData record = NewCreatureRecord();
    record.flagID = 2;
    save = scene.CreateObject("SaveManager").AddComponent<SaveManager>();
    save->defaultSaveData = record;
    Object& o = Place("prefabs/Flag.json", {10, 0});
    flag = o.GetComponent<SaveFlag>();
    flag->id = 3;
    Object& p = scene.CreateObject("Probe");
    p.GetTransform().SetPosition(Vec2{10.2f, 0.6f});
    p.AddComponent<Rigidbody2D>()->gravityScale = 0;
    p.AddComponent<CircleCollider2D>()->radius = 0.2f;
    StepSeconds(0.5f);
    EXPECT_FALSE(fs::exists(SaveSystem::SlotPath(0, "")));
    EXPECT_FALSE(flag->IsWaving());
    EXPECT_FALSE(save->IsDirty());
}

TEST_F(SaveFlagTest, ManyCollidersComingInTogetherChimeOnceAndTheWaveIsNotRestarted) {
    test::OfflineAudio audio;
    Object& player = scene.CreateObject("SoundPlayer");
    player.AddComponent<AudioSource>();
    SoundPlayer* sound = player.AddComponent<SoundPlayer>();
    sound->soundClips[static_cast<std::size_t>(SoundPlayer::saveFlagID)] = test::ConstantClip("chime", 48000, 0.1f);
    sound->soundLayers[static_cast<std::size_t>(SoundPlayer::saveFlagID)] = 1;
    BuildFlag();
    // A second ball beside the probe: the two arrive as a creature's parts do, one after the other.
    Object& second = scene.CreateObject("Probe2");
    Rigidbody2D* other = second.AddComponent<Rigidbody2D>();
    other->gravityScale = 0;
    second.AddComponent<CircleCollider2D>()->radius = 0.2f;
    other->SetPosition(kAway + Vec2{0, 2});
    Step();
    const int before = AudioEngine::GetMixer().ActiveVoiceCount();
    Touch();
    Step(3);
    ASSERT_TRUE(flag->IsWaving());
    const Asset<Sprite> shown = renderer->sprite;
    other->SetPosition({10.4f, -0.6f});
    Step(2);
    EXPECT_EQ(AudioEngine::GetMixer().ActiveVoiceCount() - before, 1) << "one chime for both";
    EXPECT_EQ(renderer->sprite, shown) << "the wave runs on from where it was";
}

}  // namespace
}  // namespace quibo::testing
