// Pickers restore themselves from the live save state, leave when taken and come back where
// an item is dropped; plain items change nothing but the leg's current item.
#include "game/items/ItemPicker.h"

#include <gtest/gtest.h>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider2D.h"
#include "game/items/Foot.h"
#include "tests/game/creature/CreatureFixture.h"

namespace quibo {
namespace {

using testing::CreatureWorld;
using testing::NewCreatureRecord;

struct ItemPickerTest : CreatureWorld {
    // The three arrays are parallel and indexed by picker id: id 1 is already taken, while ids 0
    // and 2 are free at (3, -0.5) and (7, -0.25). With three entries each, a picker with id 3 or
    // more has no saved state here.
    SaveData Record() {
        SaveData d = NewCreatureRecord();
        d.itemPickerStates = std::vector<bool>{false, true, false};
        d.itemPickerPositionsX = std::vector<float>{3, 5, 7};
        d.itemPickerPositionsY = std::vector<float>{-0.5f, -0.5f, -0.25f};
        return d;
    }
};

TEST_F(ItemPickerTest, PickersStartWhereTheRecordSaysOrGone) {
    ItemPicker* a = AddPicker(0, ItemType::Glue, {30, 4});
    // The level position differs from the record on all three axes, so the check below shows that
    // x and y are replaced by the saved pair and that the depth of 2 is flattened to 0.
    a->GetTransform().SetPosition(Vec3{30, 4, 2});
    // Placed exactly where the record has it, so the taken flag alone accounts for it being
    // hidden.
    ItemPicker* taken = AddPicker(1, ItemType::Glue, {5, -0.5f});
    ItemPicker* c = AddPicker(2, ItemType::Hammer, {7, -0.25f});
    Build(Record());
    EXPECT_EQ(a->GetTransform().Position(), (Vec3{3, -0.5f, 0})) << "the record wins over the level, with z = 0";
    EXPECT_FALSE(taken->GetObject().ActiveSelf());
    EXPECT_TRUE(c->GetObject().ActiveSelf());
    EXPECT_EQ(c->GetBoxPosition(), (Vec2{7, -0.25f} + c->showBoxOffset));
    c->showBoxOffset = {0, 0};
    EXPECT_EQ(c->GetBoxPosition(), (Vec2{7, -0.25f}));
}

TEST_F(ItemPickerTest, PickupMarksItTakenAndHidesItAfterItsClip) {
    ItemPicker* p = AddPicker(2, ItemType::Hammer, {7, -0.25f});
    Build(Record());
    p->Pickup();
    // The flag and the collider change inside the Pickup call itself, before any step runs; only
    // hiding the object waits for the clip.
    EXPECT_TRUE(Live().itemPickerStates->at(2));
    EXPECT_FALSE(p->GetComponent<Collider2D>()->Enabled());
    auto* animation = p->GetComponent<AnimationPlayer>();
    EXPECT_EQ(animation->CurrentClipName(), "PickUpCircle");
    const float clip = animation->DefaultClipLength();
    ASSERT_GT(clip, 0);
    // The two waits straddle the end of the clip: 0.1 s before it the picker is still active, 0.1
    // s after it is not. Taking the length from the player keeps this valid if the clip is
    // retimed.
    StepSeconds(clip - 0.1f);
    EXPECT_TRUE(p->GetObject().ActiveSelf()) << "leaving: still shown while the clip plays";
    StepSeconds(0.2f);
    EXPECT_FALSE(p->GetObject().ActiveSelf());

    // Drop works on the hidden picker and must reverse everything Pickup did, besides saving the
    // new place.
    p->Drop({-2, 1.5f});
    EXPECT_TRUE(p->GetObject().ActiveSelf());
    EXPECT_EQ(p->GetTransform().Position(), (Vec3{-2, 1.5f, 0}));
    EXPECT_TRUE(p->GetComponent<Collider2D>()->Enabled());
    EXPECT_EQ(animation->CurrentClipName(), "DropCircle");
    EXPECT_FALSE(Live().itemPickerStates->at(2));
    EXPECT_EQ(Live().itemPickerPositionsX->at(2), -2);
    EXPECT_EQ(Live().itemPickerPositionsY->at(2), 1.5f);
    // Time for a hide left over from the pick-up to fire, if one were still pending.
    StepSeconds(1);
    EXPECT_TRUE(p->GetObject().ActiveSelf()) << "a drop is not undone by the earlier pick-up";
}

TEST_F(ItemPickerTest, APickerBeyondTheSavedArraysGrowsThemWhenTaken) {
    ItemPicker* p = AddPicker(6, ItemType::Shell, {1, 2});
    Build(Record());
    EXPECT_EQ(p->GetTransform().Position().XY(), (Vec2{1, 2})) << "no saved position: where the level put it";
    p->Pickup();
    // Id 6 needs index 6 to exist, so three flags grow to seven.
    ASSERT_EQ(Live().itemPickerStates->size(), 7u);
    EXPECT_TRUE(Live().itemPickerStates->at(6));
    EXPECT_TRUE(Live().itemPickerStates->at(1)) << "the others keep their flags";
}

TEST_F(ItemPickerTest, APlainItemOnALegIsOnlyItsCurrentItemAndDetachDestroysIt) {
    Build(NewCreatureRecord());
    Leg& leg = *quibo->GetLeg(0);
    leg.AttachItem(ItemType::Foot);
    ItemBase* foot = leg.CurrentItem();
    ASSERT_NE(dynamic_cast<Foot*>(foot), nullptr);
    EXPECT_EQ(leg.CurrentItemType(), ItemType::Foot);
    EXPECT_EQ(foot->BindingLeg(), &leg);
    EXPECT_EQ(foot->GetTransform().Parent(), nullptr) << "the base attach only remembers the leg";
    // The weak reference is taken before detaching because the raw pointer can't be used to ask
    // whether the item still exists.
    Ref<ItemBase> ref(foot);
    leg.DetachItem();
    EXPECT_EQ(leg.CurrentItemType(), ItemType::None);
    Step();
    EXPECT_FALSE(ref);
    // Leg 0 is saved under L1, and detaching clears that entry as well as the leg.
    EXPECT_EQ(Live().itemTypes->at(static_cast<std::size_t>(BodyType::L1)), ItemType::None);

    // A leg whose item was destroyed by someone else reports none, whatever the record says.
    leg.AttachItem(ItemType::Hammer);
    // This bypasses DetachItem, so nothing clears the record: the leg answers from the live item
    // and says None, while the saved entry still says Hammer.
    scene.Destroy(leg.CurrentItem()->GetObject());
    Step();
    EXPECT_EQ(leg.CurrentItemType(), ItemType::None);
    EXPECT_EQ(Live().itemTypes->at(static_cast<std::size_t>(BodyType::L1)), ItemType::Hammer);
}

}  // namespace
}  // namespace quibo
