// Music areas, the input volume, hint boards and the scripted first break, each reached by a
// probe or the real creature in a tiny world.
#include "engine/audio/AudioSource.h"
#include "engine/ui/Image.h"
#include "game/creature/BodyBase.h"
#include "game/presentation/LoopMusicPlayer.h"
#include "game/world/FirstBrokenVolume.h"
#include "game/world/HintBoard.h"
#include "game/world/InputActiveVolume.h"
#include "game/world/MusicArea.h"
#include "tests/game/world/VolumeFixture.h"

namespace quibo::testing {
namespace {

// Drives each trigger area by moving a probe or the creature into it, then compares timed results
// with the fade and delay lengths. The music tests build on one player whose current track id, -1
// for silence, tells what an area did. FirstBreakTest extends this fixture with a full creature, a
// waiting rock, a bag image and a volume made by hand, and follows the break from first contact to
// the volume's removal. Its builder adds the volume last, so no frame runs with it before the test
// itself steps.
struct VolumesTest : VolumeWorld {
    LoopMusicPlayer* music = nullptr;
    /// A music player with two tracks (0 the level's, 1 another), nothing playing, fading in 0.5 s.
    void AddMusic() {
        Object& o = Place("prefabs/MusicPlayer.json", {0, 0});
        music = o.GetComponent<LoopMusicPlayer>();
        // The settings are made before the Step below, so the player's first frame already finds
        // the default music switched off.
        music->playDefault = false;
        music->fadeOutTime = 0.5f;
        music->intros = {Asset<AudioClip>{}, Asset<AudioClip>{}};
        // Both tracks share one clip; the tests tell them apart by id alone, and the lists need
        // two entries for ids 0 and 1 to exist.
        music->loops = {music->loops[0], music->loops[0]};
        Step();
    }
    void BuildMusic(bool broken) {
        SaveData record = NewCreatureRecord();
        record.firstHasBeenBroken = broken;
        BuildWith(record);
        AddMusic();
        Place("prefabs/MusicArea.json", {10, 0});
        Step();
    }
};

TEST_F(VolumesTest, BeforeTheFirstBreakAMusicAreaOnlyFadesOut) {
    BuildMusic(false);
    music->PlayMusic(1);
    ProbeTo({10, 0});
    // Longer than the 0.5 s fade, so a switch begun on entering would be finished and seen here.
    StepSeconds(1);
    EXPECT_EQ(music->CurrentMusicID(), 1) << "entering does not change the music";
    ProbeTo(kAway);
    // With the two frames of ProbeTo this is 0.34 s after leaving, inside the 0.5 s fade; the next
    // wait brings it to 0.74 s, past its end.
    StepSeconds(0.3f);
    EXPECT_EQ(music->CurrentMusicID(), 1) << "still fading";
    StepSeconds(0.4f);
    EXPECT_EQ(music->CurrentMusicID(), -1) << "leaving fades to silence";
}

TEST_F(VolumesTest, AfterTheFirstBreakAMusicAreaSwitchesToTheLevelTrack) {
    BuildMusic(true);
    ProbeTo({10, 0});
    // Only the two frames of ProbeTo, 0.04 s, have passed, too short for a 0.5 s fade to come
    // first.
    EXPECT_EQ(music->CurrentMusicID(), 0) << "from silence the track starts at once";
    ProbeTo(kAway);
    StepSeconds(0.7f);
    ASSERT_EQ(music->CurrentMusicID(), -1);
    // Started while the probe is outside, so the area meets a track other than its own on the next
    // entry.
    music->PlayMusic(1);
    ProbeTo({10, 0});
    StepSeconds(0.7f);
    EXPECT_EQ(music->CurrentMusicID(), 0) << "another track fades over to the level's";
}

TEST_F(VolumesTest, AMusicAreaWithoutAMusicPlayerDoesNothing) {
    SaveData record = NewCreatureRecord();
    // Set to true so that entering takes the branch that would start a track, the one that most
    // needs a player.
    record.firstHasBeenBroken = true;
    BuildWith(record);
    Place("prefabs/MusicArea.json", {10, 0});
    ProbeTo({10, 0});
    ProbeTo(kAway);
    SUCCEED();
}

TEST_F(VolumesTest, AnInputVolumeHandsControlBack) {
    BuildWith(NewCreatureRecord());
    Place("prefabs/InputActiveVolume.json", {10, 0});
    input->isActive = false;
    // A frame with the probe still away shows that nothing else turns the input on.
    Step();
    EXPECT_FALSE(input->isActive);
    ProbeTo({10, 0});
    EXPECT_TRUE(input->isActive);
}

TEST_F(VolumesTest, AHintBoardsPromptSitsAtItsOffset) {
    BuildWith(NewCreatureRecord());
    Object& o = Place("prefabs/HintBoard.json", {4, -1});
    HintBoard* board = o.GetComponent<HintBoard>();
    ASSERT_NE(board, nullptr);
    board->showBulbOffset = {0.5f, 2};
    // The offset is added to the board's own position: (4 + 0.5, -1 + 2) = (4.5, 1).
    EXPECT_EQ(board->GetBoxPosition(), (Vec2{4.5f, 1}));
    EXPECT_TRUE(o.CompareTag("Hints"));
    EXPECT_EQ(o.Layer(), Layers::NameToLayer("HintBoard"));
}

// ---------------------------------------------------------------- the first break

struct FirstBreakTest : VolumesTest {
    FirstBrokenVolume* volume = nullptr;
    Ref<Object> volumeObject;
    Rigidbody2D* rock = nullptr;
    ui::Image* bag = nullptr;
    ItemPicker* footPicker = nullptr;
    /// A full creature at (0, 0.9) or parked away, a rock waiting at (3, 0) and a volume at `at`.
    void BuildBreak(bool broken, Vec2 creatureAt, Vec2 volumeAt) {
        SaveData record = NewCreatureRecord();
        // Every body part and all six legs are present, so a slot found empty later was emptied by
        // the break.
        record.bodyStates = std::vector<bool>{true, true, true};
        record.legStates = std::vector<bool>(6, true);
        record.firstHasBeenBroken = broken;
        // Calls Build directly and makes the probe by hand, because BuildWith would park the
        // creature at x = -20 in every test.
        Build(record, creatureAt);
        Object& p = scene.CreateObject("Probe");
        probe = p.AddComponent<Rigidbody2D>();
        probe->gravityScale = 0;
        p.AddComponent<CircleCollider2D>()->radius = 0.2f;
        probe->SetPosition(kAway);
        AddMusic();
        Object& r = scene.CreateObject("Rock");
        r.GetTransform().SetPosition(Vec2{3, 0});
        rock = r.AddComponent<Rigidbody2D>();
        // Outside the simulation the rock stays at (3, 0) and cannot fall or be pushed; the break
        // is what switches it on.
        rock->simulated = false;
        r.AddComponent<CircleCollider2D>()->radius = 0.3f;
        bag = scene.CreateObject("Bag").AddComponent<ui::Image>();
        // Placed far from both creature positions used here, so it is not picked up by chance
        // before the break hands it to the leg.
        footPicker = AddPicker(0, ItemType::Foot, {-30, -1}, "FootPicker");
        Object& v = scene.CreateObject("FirstBrokenVolume");
        v.SetLayer(Layers::NameToLayer("Trigger"));
        v.GetTransform().SetPosition(volumeAt);
        auto* box = v.AddComponent<BoxCollider2D>();
        box->isTrigger = true;
        // Two wide and four high: around (10, 0) it spans x from 9 to 11 and y from -2 to 2, which
        // takes in a creature at (10, 0.9).
        box->size = {2, 4};
        volume = v.AddComponent<FirstBrokenVolume>();
        volume->brokenRocks = {Ref<Rigidbody2D>(rock)};
        volume->bagImage = Ref<ui::Image>(bag);
        volume->footPicker = Ref<ItemPicker>(footPicker);
        // Kept beside the plain pointer because this reference turns false once the object is
        // destroyed, while volume would dangle.
        volumeObject = Ref<Object>(&v);
    }
    bool Has(BodyType slot) const { return static_cast<bool>(quibo->Bodies()[static_cast<std::size_t>(slot)]); }
};

TEST_F(FirstBreakTest, TheCreatureFallsApartTheRocksBurstAndTheMusicFollows) {
    // The creature stands in the volume when it appears.
    BuildBreak(false, {10, 0.9f}, {10, 0});
    ASSERT_TRUE(Has(BodyType::R1) && Has(BodyType::Chest) && Has(BodyType::L3));
    // Taken before the break, since the R1 slot no longer leads to the leg afterwards. The
    // assertion below makes sure that leg index 1 and slot R1 mean the same leg.
    Leg* right = quibo->GetLeg(1);
    ASSERT_EQ(right, quibo->Bodies()[static_cast<std::size_t>(BodyType::R1)].Get());
    Step(3);
    ASSERT_TRUE(volume->HasBeenBroken());
    for (BodyType slot : {BodyType::Chest, BodyType::Tail, BodyType::L2, BodyType::L3, BodyType::R1, BodyType::R2, BodyType::R3})
        EXPECT_FALSE(Has(slot)) << BodyTypeName(slot);
    EXPECT_TRUE(Has(BodyType::Head));
    EXPECT_TRUE(Has(BodyType::L1));
    EXPECT_EQ(right->picker.Get(), &footPicker->GetObject()) << "the lost right leg carries the foot picker";
    EXPECT_TRUE(Live().firstHasBeenBroken);
    EXPECT_TRUE(save->IsDirty()) << "recorded, written at the next flag";
    EXPECT_TRUE(bag->Enabled());
    EXPECT_TRUE(rock->simulated);
    EXPECT_GT(rock->Velocity().x, 1) << "the rock bursts away along +x";
    EXPECT_EQ(music->CurrentMusicID(), -1);

    // The waits add up from the break: about 1.1 s here, then 2.1 s and 3.1 s, each just past the
    // 1, 2 and 3 s marks being checked.
    StepSeconds(1.1f);
    EXPECT_EQ(rock->GetComponent<Collider2D>(), nullptr) << "the rock loses its collider after 1 s";
    StepSeconds(1.0f);
    EXPECT_EQ(music->CurrentMusicID(), 0) << "the music starts 2 s after the break";
    StepSeconds(1.0f);
    EXPECT_FALSE(volumeObject) << "the volume is gone after 3 s";
}

TEST_F(FirstBreakTest, OnlyTheCreatureBreaksEvenWithSomethingInsideTheVolumeFromTheStart) {
    BuildBreak(false, {-20, 0.9f}, {10, 0});
    // A loose rock that starts inside the volume, as the playground's rocks do.
    Object& loose = scene.CreateObject("LooseRock");
    loose.GetTransform().SetPosition(Vec2{10, -0.6f});
    loose.AddComponent<Rigidbody2D>();
    loose.AddComponent<CircleCollider2D>()->radius = 0.3f;
    Step(3);
    ProbeTo({10, 0});
    EXPECT_FALSE(volume->HasBeenBroken());
    EXPECT_FALSE(Live().firstHasBeenBroken);
    EXPECT_FALSE(bag->Enabled()) << "the bag stays hidden until the break";
    EXPECT_FALSE(rock->simulated);
    // Outlasts the 2 s music delay and the 3 s removal, so a break started unseen by the rock or
    // the probe would show by now.
    StepSeconds(3.1f);
    ASSERT_TRUE(volumeObject) << "the volume waits for the creature";
    EXPECT_EQ(music->CurrentMusicID(), -1);

    // The creature arrives while the loose rock and perhaps the probe are already inside, so
    // earlier contacts must not have used up the volume.
    quibo->GetTransform().SetPosition(Vec2{10, 0.5f});
    Step(3);
    ASSERT_TRUE(volume->HasBeenBroken());
    EXPECT_FALSE(Has(BodyType::Chest));
    EXPECT_FALSE(Has(BodyType::R1));
    EXPECT_TRUE(Has(BodyType::Head) && Has(BodyType::L1));
    EXPECT_TRUE(Live().firstHasBeenBroken);
    EXPECT_TRUE(rock->simulated);
    EXPECT_TRUE(bag->Enabled());
}

TEST_F(FirstBreakTest, AfterTheBreakALoadedSceneStartsWithRocksGoneAndTheBagShown) {
    BuildBreak(true, {-20, 0.9f}, {10, 0});
    // Taken while the rock still exists; the plain pointer must not be used once the frames below
    // have removed it.
    Ref<Object> rockObject(&rock->GetObject());
    // Two frames are far shorter than the 1 s and 3 s delays of a real break, and the creature is
    // parked away, so the removal comes from the loaded record.
    Step(2);
    EXPECT_FALSE(rockObject);
    EXPECT_FALSE(volumeObject);
    EXPECT_TRUE(bag->Enabled());
}

}  // namespace
}  // namespace quibo::testing
