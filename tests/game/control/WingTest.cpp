// The wing item: what it does to the leg's segments while fitted, and what it leaves behind.
#include "game/items/Wing.h"

#include <gtest/gtest.h>

#include "tests/game/control/ControlFixture.h"

namespace quibo::testing {
namespace {

TEST_F(ControlScene, AWingMakesTheLegFloatAndSlideAndTakingItOffRestoresDragAndGravity) {
    TestCreature c = MakeCreature({0, 0});
    Rigidbody2D* upper = c.leg->upperLegBody.Get();
    Rigidbody2D* lower = c.leg->lowerLegBody.Get();
    upper->linearDrag = 0;
    lower->linearDrag = 0.3f;
    lower->gravityScale = 2;
    // A material from before the wing is not brought back: the segments are left with none.
    lower->material = AssetRegistry::Load<PhysicsMaterial2D>("materials/DragLine.json");
    c.leg->itemPrefabs.resize(12);
    c.leg->itemPrefabs[static_cast<int>(ItemType::Wing)] = LoadPrefab("prefabs/Items/Wing.json");
    c.leg->AttachItem(ItemType::Wing);
    auto* wing = dynamic_cast<Wing*>(c.leg->CurrentItem());
    ASSERT_NE(wing, nullptr);
    ASSERT_TRUE(wing->slippyMaterial);
    EXPECT_FLOAT_EQ(wing->slippyMaterial->friction, 0);
    EXPECT_EQ(wing->GetTransform().Parent(), &c.foot->GetTransform());
    for (Rigidbody2D* body : {upper, lower}) {
        EXPECT_FLOAT_EQ(body->linearDrag, 1.5f);
        EXPECT_FLOAT_EQ(body->gravityScale, -0.05f);
        EXPECT_EQ(body->material, wing->slippyMaterial);
    }

    Steps(150);  // 3 s
    EXPECT_NEAR(wing->GetTransform().LocalRotation(), 60, 0.01f);

    c.leg->DetachItem();
    EXPECT_FLOAT_EQ(upper->linearDrag, 0);
    EXPECT_FLOAT_EQ(upper->gravityScale, 1);
    EXPECT_FLOAT_EQ(lower->linearDrag, 0.3f);
    EXPECT_FLOAT_EQ(lower->gravityScale, 2);
    EXPECT_FALSE(upper->material);
    EXPECT_FALSE(lower->material);
    Frame();
    EXPECT_EQ(c.leg->CurrentItem(), nullptr);
}

}  // namespace
}  // namespace quibo::testing
