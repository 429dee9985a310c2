// What the creature does with what its colliders meet: pickers of every kind, water, boards
// and spikes; the bag's result applied slot by slot; dropped items and shells.
#include <gtest/gtest.h>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OfflineAudio.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/items/ItemBase.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundPlayer.h"
#include "tests/game/creature/CreatureFixture.h"

namespace quibo {
namespace {

using testing::NewCreatureRecord;

// Adds sound, touchable boxes and leg access to the creature's world. `sound` stays null until a
// test calls AddSoundPlayer, and Sounding reads through it, so that call has to come first.
struct PickupTest : testing::CreatureWorld {
    test::OfflineAudio audio;  // a headless mixer, so the sound player's layers can play
    SoundPlayer* sound = nullptr;

    // Each sound the creature makes on its own layer, so a test can ask which one sounded.
    void AddSoundPlayer() {
        Object& o = scene.CreateObject("SoundPlayer");
        o.AddComponent<AudioSource>();
        sound = o.AddComponent<SoundPlayer>();
        // The ids get layers 1 to 4 in the order listed. Two ids on one layer could not be told
        // apart, because Sounding asks whether the layer plays and not which clip.
        int layer = 1;
        for (int id : {SoundPlayer::growLegID, SoundPlayer::spikeHitID, SoundPlayer::bodyImpactID,
                       SoundPlayer::bodyScratchID}) {
            sound->soundClips[static_cast<std::size_t>(id)] = test::ConstantClip("clip" + std::to_string(id), 48000, 0.1f);
            sound->soundLayers[static_cast<std::size_t>(id)] = layer++;
        }
    }
    bool Sounding(int id) const {
        AudioSource* layer = sound->Layer(sound->soundLayers[static_cast<std::size_t>(id)]);
        return layer && layer->IsPlaying();
    }
    // A box that reports overlaps without pushing anything, since it is a trigger. A null tag
    // leaves the object's tag as CreateObject set it.
    Object& AddTrigger(const char* name, const char* layer, const char* tag, Vec2 at, Vec2 size = {3, 3}) {
        Object& o = scene.CreateObject(name);
        o.SetLayer(Layers::NameToLayer(layer));
        if (tag) o.SetTag(tag);
        o.GetTransform().SetPosition(at);
        auto* box = o.AddComponent<BoxCollider2D>();
        box->size = size;
        box->isTrigger = true;
        return o;
    }
    Leg& LegAt(BodyType b) { return *quibo->GetLeg(LegIndex(b)); }
};

TEST_F(PickupTest, AFootPickerGrowsTheFirstMissingLegAsAPlainLeg) {
    AddSoundPlayer();
    SaveData record = NewCreatureRecord();
    // Legs 0 and 2 are present and 1 is the gap. Taking the count of legs would give 2, and
    // appending after the last would give 3; the search has to start from the lowest index.
    record.legStates = std::vector<bool>{true, false, true, false, false, false};
    // The picker lies at y = -0.2, between the body's start at 0.9 and the ground's top at -3 + 4
    // / 2 = -1, so the creature meets it within the first frames.
    ItemPicker* picker = AddPicker(0, ItemType::Foot, {0, -0.2f});
    Build(record);
    Step(3);
    ASSERT_NE(quibo->GetLeg(1), nullptr) << "index 1, not 3";
    EXPECT_EQ(quibo->GetLeg(3), nullptr);
    Leg& grown = *quibo->GetLeg(1);
    EXPECT_EQ(grown.bodyType, BodyType::R1);
    EXPECT_EQ(grown.upperLegBody->GetComponent<SpriteRenderer>()->sprite, grown.legUpperSprite) << "plain, not bi-leg";
    EXPECT_EQ(grown.upperLegBody->GetComponent<SpriteRenderer>()->sortingOrder, 3) << "the template's own order";
    EXPECT_EQ(quibo->LegCount(), 3);
    EXPECT_EQ(Live().legStates->at(1), true);
    EXPECT_TRUE(Live().itemPickerStates->at(0));
    EXPECT_TRUE(quibo->InfoDirty());
    EXPECT_TRUE(Sounding(SoundPlayer::growLegID));

    // While it grows the leg passes through the body and the player has no control.
    Collider2D* body = quibo->GetComponent<Collider2D>();
    Collider2D* lower = grown.lowerLegBody->GetComponent<Collider2D>();
    // These checks fall inside the grow clip, a few frames after the pick-up; the same collision,
    // joint and input are looked at again once 0.7 s have passed.
    EXPECT_TRUE(Physics2D::GetIgnoreCollision(*body, *lower));
    EXPECT_FALSE(input->isActive);
    EXPECT_FALSE(grown.upperLegBody->GetComponent<HingeJoint2D>()->Enabled());
    StepSeconds(0.7f);
    EXPECT_FALSE(Physics2D::GetIgnoreCollision(*body, *lower)) << "collides once the grow clip is over";
    EXPECT_TRUE(grown.upperLegBody->GetComponent<HingeJoint2D>()->Enabled());
    EXPECT_TRUE(input->isActive);
    EXPECT_FALSE(picker->GetObject().ActiveSelf()) << "gone after its pick-up clip";
    StepSeconds(1);
    // WorstJointSeparation skips disabled joints, so it says something about the new leg from the
    // moment its hinge is enabled again, as checked above.
    EXPECT_LT(WorstJointSeparation(), 0.05f) << "the grown leg hangs on its joints";
}

TEST_F(PickupTest, ALegGrownWhileTheHeadRestsOnTheGroundLiftsTheCreatureOntoItInsteadOfTearing) {
    // Only the head, resting on the ground (its top at y = -1): laid out straight from the hip,
    // the new leg would end deep inside the ground.
    SaveData record = NewCreatureRecord();
    record.legStates = std::vector<bool>(6, false);
    AddPicker(0, ItemType::Foot, {0, -0.5f});
    Build(record, {0, -0.5f});
    Step(3);
    ASSERT_NE(quibo->GetLeg(0), nullptr);
    Leg& grown = *quibo->GetLeg(0);
    const float sitting = BodyAt().y;
    StepSeconds(0.62f);  // the grow clip ends
    float lowest = 1e9f;
    std::vector<Collider2D*> shin;
    grown.lowerLegBody->GetObject().GetComponents(shin);
    for (Collider2D* c : shin)
        if (!c->isTrigger) lowest = std::min(lowest, c->Bounds().min.y);
    // The ground's top is at y = -1; the extra 0.05 allows for the small overlap of a resting
    // contact.
    EXPECT_GT(lowest, -1.05f) << "the shin is laid out above the ground, not in it";
    EXPECT_GT(BodyAt().y, sitting + 0.3f) << "the head was lifted with it";
    float worst = 0;
    // The worst value over 2 s of frames is kept, because a leg that tore loose and snapped back
    // would look fine at the end.
    for (int i = 0; i < 100; ++i) {
        Step(1);
        worst = std::max(worst, WorstJointSeparation());
    }
    EXPECT_LT(worst, 0.05f) << "the new leg stays on its joints";
    // WorstJointSeparation would say nothing of a leg whose hinges had been switched off, so the
    // distance from the body is checked as well.
    EXPECT_LT(std::fabs(grown.lowerLegBody->Position().x - BodyAt().x), 1.5f) << "and on the creature";
}

TEST_F(PickupTest, ControlComesBackWhenTheCreaturesRoutinesAreStoppedWhileALegGrows) {
    SaveData record = NewCreatureRecord();
    record.legStates = std::vector<bool>{true, false, true, false, false, false};
    AddPicker(0, ItemType::Foot, {0, -0.2f});
    Build(record);
    Step(3);
    ASSERT_FALSE(input->isActive) << "the leg is growing";
    // No Step follows before the check: control has to come back as part of the stop itself, not
    // in a later frame.
    quibo->StopAllRoutines();
    EXPECT_TRUE(input->isActive) << "not left off for good";
}

TEST_F(PickupTest, AFootPickerWithSixLegsIsUsedUpAndOnlyTogglesTheInput) {
    SaveData record = NewCreatureRecord();
    record.legStates = std::vector<bool>(6, true);
    ItemPicker* picker = AddPicker(0, ItemType::Foot, {0, -0.2f});
    Build(record);
    Step(3);
    EXPECT_EQ(quibo->LegCount(), 6);
    EXPECT_TRUE(Live().itemPickerStates->at(0));
    StepSeconds(0.5f);
    EXPECT_FALSE(picker->GetObject().ActiveSelf());
    EXPECT_TRUE(input->isActive);
}

struct BodyPickerCase {
    const char* name;
    BodyType slot;
};
struct BodyPickerTest : PickupTest, ::testing::WithParamInterface<BodyPickerCase> {};

TEST_P(BodyPickerTest, OnlyAPickerNamedExactlyChestYieldsTheChest) {
    const BodyPickerCase c = GetParam();
    AddPicker(3, ItemType::Body, {0, -0.2f}, c.name);
    Build(NewCreatureRecord());
    Step(3);
    const BodyType other = c.slot == BodyType::Chest ? BodyType::Tail : BodyType::Chest;
    ASSERT_NE(quibo->GetBody(c.slot), nullptr);
    EXPECT_EQ(quibo->GetBody(other), nullptr);
    EXPECT_EQ(quibo->GetBody(c.slot)->GetObject().Name(), BodyTypeName(c.slot));
    EXPECT_TRUE(Live().bodyStates->at(static_cast<std::size_t>(c.slot)));
    EXPECT_TRUE(Live().itemPickerStates->at(3));
    EXPECT_NE(scene.FindByName("AddGridEffect"), nullptr) << "the effect plays at the picker";
    EXPECT_TRUE(quibo->InfoDirty());
}

// Neither of the tail cases is named exactly "Tail": lower-case "chest" misses the match and gets
// the tail just as "TailPicker" does, so renaming a Chest picker changes the part it gives.
INSTANTIATE_TEST_SUITE_P(Names, BodyPickerTest,
                         ::testing::Values(BodyPickerCase{"Chest", BodyType::Chest}, BodyPickerCase{"chest", BodyType::Tail},
                                           BodyPickerCase{"TailPicker", BodyType::Tail}));

TEST_F(PickupTest, ABodyPickerForAPresentSlotIsConsumedWithoutEffect) {
    SaveData record = NewCreatureRecord();
    record.bodyStates = std::vector<bool>{true, true, false};
    AddPicker(0, ItemType::Body, {0, -0.2f}, "Chest");
    Build(record);
    BodyBase* chest = quibo->GetBody(BodyType::Chest);
    Step(3);
    EXPECT_EQ(quibo->GetBody(BodyType::Chest), chest);
    EXPECT_EQ(scene.FindByName("AddGridEffect"), nullptr);
    EXPECT_TRUE(Live().itemPickerStates->at(0));
    EXPECT_TRUE(quibo->InfoDirty());
}

TEST_F(PickupTest, AnAntennaPickerTakesTheTwoLowestWingsAndRaisesTheWingState) {
    SaveData record = NewCreatureRecord();
    Build(record);
    Asset<Prefab> wing = CodeItem("test/WingItem", ItemType::Wing);
    // A real wing gives a leg's segments a gravityScale of -0.05 and would make them float. The
    // plain item reports Wing and leaves them alone, so the creature stays down where the next
    // picker is put.
    for (int i = 0; i < 2; ++i) quibo->GetLeg(i)->itemPrefabs[static_cast<std::size_t>(ItemType::Wing)] = wing;
    // Three wings, in the head, L1 and R1. The pick-up takes two, counting from the lowest slot,
    // which leaves R1 with the last one.
    for (BodyType b : {BodyType::Head, BodyType::L1, BodyType::R1}) quibo->AttachItemToBody(b, ItemType::Wing);
    StepSeconds(1);
    ItemPicker* picker = AddPicker(4, ItemType::Antenna, BodyAt() - Vec2{0, 0.4f});
    Step(3);
    EXPECT_EQ(quibo->GetBody(BodyType::Head)->CurrentItemType(), ItemType::None);
    EXPECT_EQ(LegAt(BodyType::L1).CurrentItemType(), ItemType::None);
    EXPECT_EQ(LegAt(BodyType::R1).CurrentItemType(), ItemType::Wing) << "the third wing stays";
    EXPECT_EQ(quibo->WingState(), 1);
    EXPECT_EQ(Live().wingState, 1);
    EXPECT_TRUE(quibo->wings1->ActiveSelf());
    EXPECT_TRUE(Live().itemPickerStates->at(4));
    EXPECT_TRUE(quibo->InfoDirty());

    // One wing left: refused with the error effect, and the picker waits to be tried again.
    StepSeconds(1);
    ItemPicker* second = AddPicker(5, ItemType::Antenna, BodyAt() - Vec2{0, 0.4f});
    Step(3);
    EXPECT_EQ(quibo->WingState(), 1);
    EXPECT_NE(scene.FindByName("ErrorEffect"), nullptr);
    EXPECT_TRUE(second->GetObject().ActiveSelf());
    // A picker that can be tried again needs its object active and its collider on; losing either
    // would use it up without a wing state to show for it.
    EXPECT_TRUE(second->GetComponent<Collider2D>()->Enabled());
    EXPECT_TRUE(quibo->InfoDirty());
    EXPECT_FALSE(picker->GetObject().ActiveSelf());
}

TEST_F(PickupTest, ApplyPickupsTouchesOnlyTheSlotsThatChanged) {
    SaveData record = NewCreatureRecord();
    record.itemTypes->at(static_cast<std::size_t>(BodyType::L1)) = ItemType::Torch;
    // Far off at x = 20, so the creature never touches it; it is taken just by being handed to
    // ApplyPickups.
    ItemPicker* picker = AddPicker(7, ItemType::Hammer, {20, 0});
    Build(record);
    // A Ref goes false when its object is destroyed, so one handle serves both checks: that the
    // torch survives an unrelated change and that it is gone once replaced.
    Ref<ItemBase> torch(LegAt(BodyType::L1).CurrentItem());
    ASSERT_TRUE(torch);
    // Saving clears any dirty mark left by the build, so a later mark can be put down to
    // ApplyPickups.
    save->Save();
    ASSERT_FALSE(save->IsDirty());

    // One entry for each BodyType, indexed by its value. The list is the whole wanted state, not a
    // change: L1 has to name Torch again to keep it.
    std::vector<ItemType> types(kBodyTypeCount, ItemType::None);
    types[static_cast<std::size_t>(BodyType::L1)] = ItemType::Torch;
    quibo->ApplyPickups(types, nullptr, false);
    EXPECT_FALSE(save->IsDirty()) << "the same contents submit nothing";

    types[static_cast<std::size_t>(BodyType::R1)] = ItemType::Hammer;
    types[static_cast<std::size_t>(BodyType::Head)] = ItemType::Glue;
    quibo->ApplyPickups(types, picker, true);
    Step();
    EXPECT_EQ(torch.Get(), LegAt(BodyType::L1).CurrentItem()) << "the unchanged torch keeps its object";
    EXPECT_EQ(LegAt(BodyType::R1).CurrentItemType(), ItemType::Hammer);
    EXPECT_EQ(quibo->GetBody(BodyType::Head)->CurrentItemType(), ItemType::Glue);
    EXPECT_TRUE(Live().itemPickerStates->at(7));
    EXPECT_EQ(Live().itemTypes->at(static_cast<std::size_t>(BodyType::R1)), ItemType::Hammer);

    types[static_cast<std::size_t>(BodyType::L1)] = ItemType::Gun;
    types[static_cast<std::size_t>(BodyType::Tail)] = ItemType::Apple;  // no tail: skipped
    quibo->ApplyPickups(types, nullptr, false);
    Step();
    EXPECT_FALSE(torch) << "a replaced item is destroyed";
    EXPECT_EQ(LegAt(BodyType::L1).CurrentItemType(), ItemType::Gun);
    EXPECT_FALSE(quibo->HasItem(ItemType::Apple));
}

TEST_F(PickupTest, WaterPutsOutATorchHeldInABodySlotAndLeavesTheLegsToTheirItems) {
    SaveData record = NewCreatureRecord();
    record.bodyStates = std::vector<bool>{true, true, false};
    record.itemTypes->at(static_cast<std::size_t>(BodyType::Chest)) = ItemType::Torch;
    record.itemTypes->at(static_cast<std::size_t>(BodyType::L1)) = ItemType::Torch;
    Build(record);
    StepSeconds(1);
    quibo->InfoDirty();
    // A splash on the body only: a leg's torch that dips in goes out through its own collider.
    AddTrigger("Pond", "Water", nullptr, BodyAt() + Vec2{0, 0.2f}, {0.5f, 0.5f});
    Step(2);
    EXPECT_EQ(quibo->GetBody(BodyType::Chest)->CurrentItemType(), ItemType::Stick);
    EXPECT_EQ(Live().itemTypes->at(static_cast<std::size_t>(BodyType::Chest)), ItemType::Stick);
    EXPECT_EQ(LegAt(BodyType::L1).CurrentItemType(), ItemType::Torch);
    EXPECT_TRUE(quibo->InfoDirty());
}

TEST_F(PickupTest, BoardsAndPickersAreRememberedWhileTouchedAndForgottenOnLeaving) {
    Build(NewCreatureRecord());
    StepSeconds(1);
    Object& hints = AddTrigger("HintBoard", "HintBoard", "Hints", BodyAt());
    // Both boards are on layer HintBoard; the tag alone decides which of the two is remembered.
    Object& map = AddTrigger("MapBoard", "HintBoard", "Map", BodyAt());
    ItemPicker* glue = AddPicker(1, ItemType::Glue, BodyAt() - Vec2{0, 0.4f});
    Step(2);
    EXPECT_EQ(quibo->CurrentHintBoard(), &hints);
    EXPECT_EQ(quibo->CurrentMapBoard(), &map);
    EXPECT_EQ(quibo->CurrentItemPicker(), glue);
    EXPECT_FALSE(quibo->InfoDirty()) << "an item picker only offers its item";

    ItemPicker* far = AddPicker(2, ItemType::Gun, BodyAt() + Vec2{8, 0});
    Step(2);
    far->GetComponent<Collider2D>()->SetEnabled(false);  // never touched: leaving it changes nothing
    // Switching the collider off ends the touch without moving anything, and the next step reports
    // it.
    hints.GetComponent<Collider2D>()->SetEnabled(false);
    Step();
    EXPECT_EQ(quibo->CurrentHintBoard(), nullptr);
    EXPECT_EQ(quibo->CurrentMapBoard(), &map) << "leaving the hint board keeps the map board";
    EXPECT_EQ(quibo->CurrentItemPicker(), glue);
    glue->GetComponent<Collider2D>()->SetEnabled(false);
    Step();
    EXPECT_EQ(quibo->CurrentItemPicker(), nullptr);
}

TEST_F(PickupTest, ASpikeHitPushesTheBodyBackSoundsAndShakesTheCamera) {
    AddSoundPlayer();
    SaveData record = NewCreatureRecord();
    record.legStates = std::vector<bool>(6, false);
    Object& spikes = scene.CreateObject("Spikes");
    spikes.SetLayer(Layers::NameToLayer("Spike"));
    spikes.GetTransform().SetPosition(Vec2{0, -0.8f});
    // The spikes' top is at -0.8 + 0.2 = -0.6, and a creature with no legs comes down on them with
    // its head from y = 1.
    spikes.AddComponent<BoxCollider2D>()->size = {6, 0.4f};
    Build(record, {0, 1});
    Object& cam = scene.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>();
    auto* follow = cam.AddComponent<CameraFollow>();
    follow->target = Ref<Object>(&quibo->GetObject());
    follow->useClamp = false;

    float fastestUp = 0;
    bool shook = false, sounded = false;
    // The kick, the sound and the shake are brief and do not fall on a known frame, so the loop
    // keeps the highest speed and whether each was seen at all.
    for (int i = 0; i < 60; ++i) {
        Step();
        fastestUp = std::max(fastestUp, quibo->MainBody()->Velocity().y);
        shook = shook || follow->ShakeOffset().x != 0 || follow->ShakeOffset().y != 0;
        sounded = sounded || Sounding(SoundPlayer::spikeHitID);
    }
    // An impulse of spikeForce × Mass, divided by the main body's own mass, gives its speed. If
    // the whole creature weighed twice its main body, the kick would be twice spikeForce. The
    // check asks for 0.8 of it, as the speed is read after the step, when contact and gravity have
    // had their part.
    const float kick = quibo->spikeForce * quibo->Mass() / quibo->MainBody()->Mass();
    EXPECT_GT(fastestUp, 0.8f * kick) << "pushed away along the contact normal by spikeForce × Mass";
    EXPECT_TRUE(sounded);
    EXPECT_TRUE(shook);
}

TEST_F(PickupTest, AHardLandingSoundsAnImpactAndASlideLoopsAScratchThatFadesAway) {
    AddSoundPlayer();
    SaveData record = NewCreatureRecord();
    record.legStates = std::vector<bool>(6, false);
    Build(record, {0, 2});
    bool impact = false, scratchBeforeLanding = false;
    for (int i = 0; i < 40; ++i) {
        Step();
        impact = impact || Sounding(SoundPlayer::bodyImpactID);
        // Counts until the impact is first heard; once the body is down, a scratch may be right.
        if (!impact) scratchBeforeLanding = scratchBeforeLanding || Sounding(SoundPlayer::bodyScratchID);
    }
    EXPECT_TRUE(impact) << "falling three units onto the ground";
    EXPECT_FALSE(scratchBeforeLanding);

    // Slide (not roll) along the ground: the scratch loop runs while sliding...
    quibo->MainBody()->constraints = RigidbodyConstraints2D::FreezeRotation;
    quibo->MainBody()->SetVelocity({7, 0});
    Step(10);
    EXPECT_TRUE(Sounding(SoundPlayer::bodyScratchID));
    // ...and after the slide stops it keeps going for scratchLoopTime, then fades out.
    int still = 0;
    // Waits for the body to stop, at most 500 frames (10 s), so that one that keeps moving cannot
    // hang the test.
    while (quibo->MainBody()->Velocity().Length() > 0.05f && still < 500) {
        Step();
        ++still;
    }
    // Stops two frames short of the loop time: for 0.5 s that is 25 - 2 = 23 frames.
    Step(static_cast<int>(quibo->scratchLoopTime / 0.02f) - 2);
    EXPECT_TRUE(Sounding(SoundPlayer::bodyScratchID)) << "still within the loop time";
    // A full loop time again, then the fade from 1 to 0, which takes 1 / scratchFadeSpeed seconds
    // (0.5 s at a speed of 2), and 0.1 s to spare.
    StepSeconds(quibo->scratchLoopTime + 1.0f / quibo->scratchFadeSpeed + 0.1f);
    EXPECT_FALSE(Sounding(SoundPlayer::bodyScratchID)) << "faded out and stopped";
}

TEST_F(PickupTest, ADroppedItemBringsBackAHiddenPickerOfItsKindAtTheCreature) {
    SaveData record = NewCreatureRecord();
    // Picker 0 is taken and hidden, picker 1 is still out. That gives one glue to bring back, so
    // the first drop works and the second finds none hidden.
    record.itemPickerStates = std::vector<bool>{true, false};
    record.itemPickerPositionsX = std::vector<float>{10, 12};
    record.itemPickerPositionsY = std::vector<float>{0, 0};
    ItemPicker* hidden = AddPicker(0, ItemType::Glue, {10, 0});
    AddPicker(1, ItemType::Glue, {12, 0});
    Build(record);
    EXPECT_FALSE(hidden->GetObject().ActiveSelf());
    EXPECT_FALSE(quibo->DropItem(ItemType::Hammer));
    ASSERT_TRUE(quibo->DropItem(ItemType::Glue));
    EXPECT_TRUE(hidden->GetObject().ActiveSelf());
    EXPECT_NEAR(hidden->GetTransform().Position().x, BodyAt().x, 1e-5);
    EXPECT_EQ(hidden->GetTransform().Position().z, 0);
    EXPECT_FALSE(Live().itemPickerStates->at(0));
    EXPECT_FALSE(quibo->DropItem(ItemType::Glue)) << "the other glue picker is still out in the world";
}

TEST_F(PickupTest, AddShellCountsToThreeAndStillSubmitsAtThree) {
    SaveData record = NewCreatureRecord();
    record.shellCount = 2;
    Build(record);
    quibo->AddShell();
    EXPECT_EQ(quibo->ShellCount(), 3);
    // Clears the dirty mark from the first shell; what is seen at the end comes from the second
    // AddShell, which leaves the count at 3 and still submits.
    save->Save();
    quibo->AddShell();
    EXPECT_EQ(quibo->ShellCount(), 3);
    EXPECT_EQ(Live().shellCount, 3);
    EXPECT_TRUE(save->IsDirty());
}

}  // namespace
}  // namespace quibo
