// A leg's drag pass-through to its item and the body, its foot measurements, its sprites, and
// a fallen leg that carries a picker.
#include "game/creature/Leg.h"

#include <gtest/gtest.h>

#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/items/ItemBase.h"
#include "tests/game/creature/CreatureFixture.h"

namespace quibo {
namespace {

using testing::CreatureWorld;
using testing::NewCreatureRecord;

// Counts what the leg and the drag control tell an item.
class CountingItem : public ItemBase {
public:
    int begins = 0, drags = 0, ends = 0;
    void OnBeginDrag() override { ++begins; }
    void OnDrag() override { ++drags; }
    void OnEndDrag() override { ++ends; }
    // Inherits what ItemBase exposes to templates and adds nothing, so the counters are not
    // template fields and start at 0 in each new item.
    static void Reflect(TypeBuilder<CountingItem>& t) { t.Inherit<ItemBase>(); }
};

struct LegTest : CreatureWorld {
    void SetUp() override {
        CreatureWorld::SetUp();
        // Goes after the base SetUp, which registers the game's own types, and before a template
        // that names CountingItem is instantiated.
        TypeRegistry::Register<CountingItem>("CountingItem");
    }
    // Fills the leg's Torch slot with a one-component template and lets AttachItem build the item
    // from it, as it would a real torch. The cast gives null when the leg ended up with another
    // item or none, so callers check the result first.
    CountingItem* FitCountingItem(Leg& leg) {
        auto prefab = std::make_shared<Prefab>();
        prefab->root = {{"name", "Counting"}, {"components", {{{"type", "CountingItem"}, {"itemType", "Torch"}}}}};
        leg.itemPrefabs[static_cast<std::size_t>(ItemType::Torch)] = AssetRegistry::Add<Prefab>("test/Counting", prefab);
        leg.AttachItem(ItemType::Torch);
        return dynamic_cast<CountingItem*>(leg.CurrentItem());
    }
};

TEST_F(LegTest, DragsReachTheItemAndPullTheLowerSegmentByDirectionTimesMassTimesStep) {
    Build(NewCreatureRecord());
    StepSeconds(1);
    Leg& leg = *quibo->GetLeg(0);
    CountingItem* item = FitCountingItem(leg);
    ASSERT_NE(item, nullptr);
    Rigidbody2D& lower = *leg.lowerLegBody;

    leg.OnBeginDrag({100, 100});
    // Both velocities are read with no Step between them, so gravity and contacts cannot enter the
    // difference: it is the work of OnDrag alone.
    Vec2 before = lower.Velocity();
    leg.OnDrag({0, 0});
    EXPECT_EQ(item->drags, 1) << "a zero pull still tells the item";
    EXPECT_EQ(lower.Velocity().x, before.x);
    EXPECT_EQ(lower.Velocity().y, before.y);

    const Vec2 direction{4, 2};
    before = lower.Velocity();
    leg.OnDrag(direction);
    // OnDrag acts as a force of direction × the creature's Mass over one 0.02 s step, felt by the
    // lower segment. Were the creature five times as heavy as that segment, {4, 2} would add 4 × 5
    // × 0.02 = 0.4 to x and 0.2 to y.
    const Vec2 expected = direction * (quibo->Mass() * 0.02f / lower.Mass());
    EXPECT_NEAR(lower.Velocity().x - before.x, expected.x, 1e-4);
    EXPECT_NEAR(lower.Velocity().y - before.y, expected.y, 1e-4);
    leg.OnEndDrag();
    EXPECT_EQ(item->begins, 1);
    EXPECT_EQ(item->drags, 2);
    EXPECT_EQ(item->ends, 1);

    // Without an item the drag only pulls.
    leg.DetachItem();
    Step();
    EXPECT_EQ(leg.CurrentItem(), nullptr);
    // Nothing is compared here: the calls have to get through with no item to tell.
    leg.OnDrag(direction);
    leg.OnEndDrag();
}

TEST_F(LegTest, TheFootPointVelocityIsMeasuredEachPhysicsStepAndZeroAtRest) {
    Build(NewCreatureRecord());
    StepSeconds(2);
    Leg& leg = *quibo->GetLeg(1);
    EXPECT_LT(leg.LegPointVelocity().Length(), 0.05f) << "standing still";
    const Vec2 start = leg.legPoint->GetTransform().Position().XY();
    // Each pull lasts for one step, so it is given again before every Step; five make 0.1 s of
    // lifting.
    for (int i = 0; i < 5; ++i) {
        leg.OnDrag({0, 30});
        Step();
    }
    const Vec2 now = leg.legPoint->GetTransform().Position().XY();
    EXPECT_GT(leg.LegPointVelocity().y, 0.1f);
    EXPECT_GT(now.y, start.y);
}

TEST_F(LegTest, TheGrabAreaIsLargerThanTheDrawnFootAndBiLegsKeepTheirDrawingOrder) {
    SaveData record = NewCreatureRecord();
    record.legStates = std::vector<bool>{true, true, true, false, false, false};
    Build(record);
    auto* grab = quibo->GetLeg(0)->legPoint->GetComponent<CapsuleCollider2D>();
    // The template's 0.64 × 0.86, twice as wide and half again as tall.
    EXPECT_NEAR(grab->size.x, 1.28f, 1e-5);
    EXPECT_NEAR(grab->size.y, 1.29f, 1e-5);
    EXPECT_EQ(quibo->GetLeg(0)->legPoint->Tag(), "Leg");

    Leg& bi = *quibo->GetLeg(2);
    SpriteRenderer* upper = bi.upperLegBody->GetComponent<SpriteRenderer>();
    // Read before the sprites change, since the check compares the order with itself and not with
    // a fixed number.
    const int order = upper->sortingOrder;
    bi.ChangeBiLeg(false);
    EXPECT_EQ(upper->sprite, bi.legUpperSprite);
    EXPECT_EQ(bi.lowerLegBody->GetComponent<SpriteRenderer>()->sprite, bi.legLowerSprite);
    EXPECT_EQ(upper->sortingOrder, order) << "the drawing order stays one step behind";
}

TEST_F(LegTest, AFallenLegCarriesItsPickerForTwoSecondsThenGoesWithIt) {
    Build(NewCreatureRecord());
    StepSeconds(1);
    Leg& leg = *quibo->GetLeg(1);
    ItemPicker* picker = AddPicker(9, ItemType::Foot, {20, 0});
    picker->GetObject().SetActive(false);  // taken: hidden, but still an object
    leg.picker = Ref<Object>(&picker->GetObject());
    // The leg and its object get destroyed during the test, which would leave `leg` dangling; a
    // Ref turns false instead.
    Ref<Leg> legRef(&leg);
    Ref<Object> legObject(&leg.GetObject());
    quibo->RemoveBody(BodyType::R1);

    Collider2D* pickerCollider = picker->GetComponent<Collider2D>();
    StepSeconds(1);
    EXPECT_FALSE(pickerCollider->Enabled()) << "not takeable while it travels";
    const Vec2 lowerAt = legRef->lowerLegBody->Position();
    EXPECT_NEAR(picker->GetTransform().Position().x, lowerAt.x, 0.2f);
    EXPECT_EQ(picker->GetTransform().Position().z, 0);
    // Now 2.2 s after the fall, just past the two seconds.
    StepSeconds(1.2f);
    EXPECT_TRUE(pickerCollider->Enabled());
    StepSeconds(1);
    EXPECT_TRUE(legObject) << "the leg stays while its picker exists";
    scene.Destroy(picker->GetObject());
    Step(3);
    EXPECT_FALSE(legObject) << "and goes with it";
}

}  // namespace
}  // namespace quibo
