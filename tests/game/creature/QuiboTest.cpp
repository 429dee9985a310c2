// The creature's start-up rebuild, slot table, measurement and removal, through the real
// creature template in a tiny world.
#include "game/creature/Quibo.h"

#include <gtest/gtest.h>

#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/creature/BodyPart.h"
#include "game/items/ItemBase.h"
#include "tests/game/creature/CreatureFixture.h"

namespace quibo {
namespace {

using testing::CreatureWorld;
using testing::NewCreatureRecord;

// Reads the renderer on the same object as the segment's rigidbody, where a leg's sprite and
// sorting order are set.
SpriteRenderer* RendererOf(const Ref<Rigidbody2D>& body) { return body->GetComponent<SpriteRenderer>(); }

TEST_F(CreatureWorld, ANewCreatureStandsOnTwoFittedLegs) {
    Build(NewCreatureRecord());
    // Gives the legs time to take the weight before contacts and height are measured.
    StepSeconds(2);
    EXPECT_EQ(quibo->LegCount(), 2);
    ASSERT_NE(quibo->GetLeg(0), nullptr);
    ASSERT_NE(quibo->GetLeg(1), nullptr);
    // The slot table holds head, chest and tail at 0 to 2 and the legs from 3 on, so leg 0 is slot
    // 3.
    EXPECT_EQ(quibo->Bodies()[3].Get(), quibo->GetLeg(0)) << "a leg is in both tables";
    EXPECT_EQ(quibo->GetLeg(1)->bodyType, BodyType::R1);
    EXPECT_LT(WorstJointSeparation(), 0.05f);
    EXPECT_GT(quibo->ContactCount(), 0) << "the feet rest on the ground";
    EXPECT_GT(BodyAt().y, -0.2f) << "the body is held up by its legs, not lying on the ground";
}

TEST_F(CreatureWorld, StartUpRebuildsSixLegsTheSecondWingPairAndTheSavedItems) {
    SaveData record = NewCreatureRecord();
    record.legStates = std::vector<bool>(6, true);
    // In slot order: head and chest present, tail missing.
    record.bodyStates = std::vector<bool>{true, true, false};
    record.wingState = 2;
    record.shellCount = 2;
    // One entry per slot, body parts first: index 3 (Hammer) is leg 0, index 6 (Gun) is leg 3 and
    // index 8 (Shell) is leg 5.
    record.itemTypes = std::vector<ItemType>{ItemType::Torch, ItemType::Apple, ItemType::Wing,  // no tail
                                             ItemType::Hammer, ItemType::None, ItemType::None,
                                             ItemType::Gun,    ItemType::None, ItemType::Shell};
    Build(record);

    EXPECT_EQ(quibo->LegCount(), 6);
    for (int i = 0; i < kLegCount; ++i) {
        Leg* leg = quibo->GetLeg(i);
        ASSERT_NE(leg, nullptr) << i;
        EXPECT_EQ(leg->bodyType, LegBodyType(i));
        // Legs 0 and 1 are the plain pair; 2 to 5 use the bi-leg sprites.
        const bool bi = i >= 2;
        EXPECT_EQ(RendererOf(leg->upperLegBody)->sprite, bi ? leg->biLegUpperSprite : leg->legUpperSprite) << i;
        EXPECT_EQ(RendererOf(leg->lowerLegBody)->sprite, bi ? leg->biLegLowerSprite : leg->legLowerSprite) << i;
    }
    // Bi-legs draw one step behind the plain leg of the same side.
    EXPECT_EQ(RendererOf(quibo->GetLeg(2)->upperLegBody)->sortingOrder,
              RendererOf(quibo->GetLeg(0)->upperLegBody)->sortingOrder - 1);

    Object* wings1 = quibo->wings1.Get();
    Object* wings2 = quibo->wings2.Get();
    ASSERT_TRUE(wings1 && wings2);
    EXPECT_TRUE(wings1->ActiveSelf());
    EXPECT_TRUE(wings2->ActiveSelf());
    // In state 2 the first pair's object stays active, with only its own renderer and collider
    // switched off. Deactivating the whole object would fail the check above.
    EXPECT_FALSE(wings1->GetComponent<SpriteRenderer>()->Enabled()) << "the first pair's antenna is hidden";
    EXPECT_FALSE(wings1->GetComponent<Collider2D>()->Enabled()) << "and can no longer be grabbed";
    EXPECT_TRUE(wings2->GetComponent<Collider2D>()->Enabled()) << "the second pair is grabbable";
    EXPECT_EQ(quibo->WingState(), 2);
    EXPECT_EQ(quibo->ShellCount(), 2);

    EXPECT_EQ(quibo->GetBody(BodyType::Head)->CurrentItemType(), ItemType::Torch);
    EXPECT_EQ(quibo->GetBody(BodyType::Chest)->CurrentItemType(), ItemType::Apple);
    EXPECT_EQ(quibo->GetBody(BodyType::Tail), nullptr) << "the wing saved for a missing tail is ignored";
    EXPECT_FALSE(quibo->HasItem(ItemType::Wing));
    EXPECT_EQ(quibo->GetLeg(0)->CurrentItemType(), ItemType::Hammer);
    EXPECT_EQ(quibo->GetLeg(3)->CurrentItemType(), ItemType::Gun);
    EXPECT_EQ(quibo->GetLeg(5)->CurrentItemType(), ItemType::Shell);
    ItemBase* hammer = quibo->GetLeg(0)->CurrentItem();
    ASSERT_NE(hammer, nullptr);
    EXPECT_EQ(hammer->BindingLeg(), quibo->GetLeg(0));
    // The parent is the leg's legPoint, not the leg object, so the item follows the foot as the
    // leg bends.
    EXPECT_EQ(hammer->GetTransform().Parent(), &quibo->GetLeg(0)->legPoint->GetTransform()) << "sits on the foot";
    EXPECT_FLOAT_EQ(hammer->GetTransform().LocalRotation(), -90);

    // Body part objects are plain scene objects named by their slot.
    EXPECT_NE(scene.FindByName("Head"), nullptr);
    EXPECT_NE(scene.FindByName("Chest"), nullptr);
    // The start-up re-submits what it rebuilt: the live state is dirty, the record unchanged.
    EXPECT_TRUE(save->IsDirty());
    // This includes the Wing at index 2: no tail was there to take it, yet the rebuild must not
    // overwrite the entry with None.
    EXPECT_EQ(Live().itemTypes, record.itemTypes);
    EXPECT_EQ(Live().wingState, 2);

    StepSeconds(3);
    EXPECT_LT(WorstJointSeparation(), 0.05f) << "six legs settle without tearing their joints";
}

TEST_F(CreatureWorld, WingStateOneShowsOnlyTheFirstPairAndZeroNeither) {
    SaveData record = NewCreatureRecord();
    record.wingState = 1;
    Build(record);
    // Unlike state 2, state 1 leaves the first pair's renderer and collider on, while the second
    // pair's object is inactive as a whole.
    EXPECT_TRUE(quibo->wings1->ActiveSelf());
    EXPECT_TRUE(quibo->wings1->GetComponent<SpriteRenderer>()->Enabled());
    EXPECT_TRUE(quibo->wings1->GetComponent<Collider2D>()->Enabled());
    EXPECT_FALSE(quibo->wings2->ActiveSelf());
    EXPECT_FALSE(quibo->IsFlying()) << "no antenna component fitted yet: nothing flies";
}

// Each InfoDirty() call consumes the flag, so the order of the reads matters. The first read shows
// a clean start. After true and then false are written, the next read still returns true and
// resets the flag, and the last one returns false.
TEST_F(CreatureWorld, InfoDirtyIsReadAndClearAndWritingFalseKeepsAPendingRefresh) {
    Build(NewCreatureRecord());
    EXPECT_FALSE(quibo->InfoDirty());
    quibo->SetInfoDirty(true);
    quibo->SetInfoDirty(false);
    EXPECT_TRUE(quibo->InfoDirty());
    EXPECT_FALSE(quibo->InfoDirty());
}

TEST_F(CreatureWorld, MassCountsOnlyMovingBodiesInTheCreaturesOwnHierarchy) {
    Build(NewCreatureRecord());
    Step();
    const float twoLegs = quibo->Mass();
    // The main body plus four leg segments, two for each leg. Any other moving body in the
    // creature's hierarchy would show up as a difference.
    float expected = quibo->MainBody()->mass;
    for (int i = 0; i < 2; ++i) expected += quibo->GetLeg(i)->upperLegBody->mass + quibo->GetLeg(i)->lowerLegBody->mass;
    EXPECT_NEAR(twoLegs, expected, 1e-4) << "head and two two-segment legs";

    // Adds a body with a small circle collider under the given parent, or at the scene root when
    // parent is null. It is placed at (5, 3) without gravity, so it does not fall during the
    // steps.
    auto addBody = [&](const char* name, Transform* parent, RigidbodyType2D type, float mass) {
        Object& o = scene.CreateObject(name, parent);
        o.GetTransform().SetPosition(Vec2{5, 3});
        auto* rb = o.AddComponent<Rigidbody2D>();
        rb->bodyType = type;
        rb->mass = mass;
        rb->gravityScale = 0;
        o.AddComponent<CircleCollider2D>()->radius = 0.1f;
        return rb;
    };
    // Each of these fails one condition: the first is in the hierarchy but kinematic, the second
    // is dynamic but outside it. Counting either would raise the sum by 3 or 7.
    addBody("Kinematic", &quibo->GetTransform(), RigidbodyType2D::Kinematic, 3);
    addBody("Loose item", nullptr, RigidbodyType2D::Dynamic, 7);
    Step();
    EXPECT_NEAR(quibo->Mass(), twoLegs, 1e-4);
    // Hangs several levels below the creature, so the search for bodies has to reach past direct
    // children.
    Object& carried = addBody("Carried", &quibo->GetLeg(0)->legPoint->GetTransform(), RigidbodyType2D::Dynamic, 0.5f)->GetObject();
    Step();
    EXPECT_NEAR(quibo->Mass(), twoLegs + 0.5f, 1e-4) << "an item body parented under a leg counts";

    // The bodies found are kept between frames: each change of the hierarchy must show.
    carried.SetActive(false);
    Step();
    EXPECT_NEAR(quibo->Mass(), twoLegs, 1e-4) << "an inactive body does not count";
    carried.SetActive(true);
    carried.GetTransform().SetParent(nullptr);
    Step();
    EXPECT_NEAR(quibo->Mass(), twoLegs, 1e-4) << "a body dropped from the hierarchy no longer counts";
    // Put back directly under the creature this time, not under the foot: the depth makes no
    // difference to the sum.
    carried.GetTransform().SetParent(&quibo->GetTransform());
    Step();
    EXPECT_NEAR(quibo->Mass(), twoLegs + 0.5f, 1e-4) << "taken up again";
    // The reference is dead after this, so only the sum is checked.
    scene.Destroy(carried);
    Step();
    EXPECT_NEAR(quibo->Mass(), twoLegs, 1e-4) << "a destroyed body is gone from the sum";
}

TEST_F(CreatureWorld, RemovingALegKeepsTheCountAndTheLegFallsOffAsLooseSegments) {
    Build(NewCreatureRecord());
    StepSeconds(0.5f);
    Leg* leg = quibo->GetLeg(1);
    Rigidbody2D* lower = leg->lowerLegBody.Get();
    Object* legObject = &leg->GetObject();
    // A Ref turns false once its target is destroyed, which a raw pointer cannot show. The two
    // Refs tell the vanished Leg component from the surviving segment.
    Ref<Leg> legRef(leg);
    Ref<Rigidbody2D> lowerRef(lower);
    quibo->AttachItemToBody(BodyType::R1, ItemType::Hammer);
    ItemBase* hammer = leg->CurrentItem();
    ASSERT_NE(hammer, nullptr);

    quibo->RemoveBody(BodyType::R1);
    // The count does not drop with the leg. Code that loops up to LegCount() must therefore expect
    // null from GetLeg, as the next check shows for slot 1.
    EXPECT_EQ(quibo->LegCount(), 2);
    EXPECT_EQ(quibo->GetLeg(1), nullptr);
    EXPECT_EQ(quibo->GetBody(BodyType::R1), nullptr);
    EXPECT_EQ(Live().legStates->at(1), false);
    // The two lists are indexed differently: legStates by leg number, where R1 is 1, and itemTypes
    // by the BodyType value, which also counts the body parts in front of the legs.
    EXPECT_EQ(Live().itemTypes->at(static_cast<int>(BodyType::R1)), ItemType::None) << "its item was detached first";
    EXPECT_EQ(legObject->GetTransform().Parent(), nullptr) << "unparented where it stood";
    EXPECT_FALSE(leg->legPoint->ActiveSelf()) << "no grab area any more";

    // Taken right after the removal, before any step can move the segment, so the kick is measured
    // from where the leg was cut loose.
    const Vec2 before = lower->Position();
    Step(2);
    EXPECT_FALSE(legRef) << "the slot component goes after a frame";
    Step(10);
    // Must hold before lower is used below, since that raw pointer is valid only while the segment
    // exists.
    ASSERT_TRUE(lowerRef) << "the segments stay in the world";
    // The segment still hangs under the former leg object, which is now a root of its own; only
    // the slot component has gone.
    EXPECT_EQ(lower->GetTransform().Root().GetObject().Name(), legObject->Name());
    EXPECT_GT(lower->Position().x - before.x, 0.05f) << "kicked away";

    quibo->RemoveBody(BodyType::R1);  // a missing slot is skipped
    quibo->RemoveBody(BodyType::Tail);
    EXPECT_EQ(quibo->LegCount(), 2);
}

TEST_F(CreatureWorld, RemovingABodyPartClearsItsSavedState) {
    SaveData record = NewCreatureRecord();
    record.bodyStates = std::vector<bool>{true, true, true};
    Build(record);
    // Fills the slot, so that the removal has an item to take along; HasItem must no longer find
    // it afterwards.
    quibo->AttachItemToBody(BodyType::Tail, ItemType::Torch);
    EXPECT_TRUE(quibo->HasItem(ItemType::Torch));
    quibo->RemoveBody(BodyType::Tail);
    // Lets the removal take effect before the scene is searched by name.
    Step();
    EXPECT_EQ(quibo->GetBody(BodyType::Tail), nullptr);
    EXPECT_EQ(scene.FindByName("Tail"), nullptr);
    // Only the tail's entry, index 2, changes; head and chest keep theirs.
    EXPECT_EQ(Live().bodyStates, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(quibo->HasItem(ItemType::Torch));
}

TEST_F(CreatureWorld, PausingFreezesEveryBodyAndResumingStopsTheLegs) {
    Build(NewCreatureRecord());
    StepSeconds(0.5f);
    quibo->SetPause(true);
    // Sampled after the pause, so the half second that follows must leave the body in place.
    const Vec2 at = BodyAt();
    StepSeconds(0.5f);
    EXPECT_NEAR(Vec2::Distance(BodyAt(), at), 0, 1e-3);
    Leg* leg = quibo->GetLeg(0);
    // Sets a speed while the creature is paused. Resuming has to zero it, or the leg would shoot
    // off with it as soon as the body is free again.
    leg->lowerLegBody->SetVelocity({3, 3});
    quibo->SetPause(false);
    EXPECT_EQ(leg->lowerLegBody->Velocity().x, 0);
    // A constraint left over on a segment or on the main body would keep the creature partly
    // frozen after the pause.
    EXPECT_EQ(leg->upperLegBody->constraints, RigidbodyConstraints2D::None);
    EXPECT_EQ(quibo->MainBody()->constraints, RigidbodyConstraints2D::None);
}

}  // namespace
}  // namespace quibo
