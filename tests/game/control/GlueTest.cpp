// The glue foot on walls, ceilings, slippery and spiky surfaces and stones, its drag hint, its
// cooldown and the creature's glued-foot count.
#include "game/items/Glue.h"

#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "game/creature/Antenna.h"
#include "tests/game/control/ControlFixture.h"

namespace quibo::testing {
namespace {

struct GlueTest : ControlScene {
    TestCreature c;
    Glue* glue = nullptr;

    // A creature with one glue foot; the leg hangs down, or points up with `legUp`.
    void Build(bool legUp = false) {
        c = MakeCreature({0, 0}, true, legUp ? 180.0f : 0.0f);
        c.leg->itemPrefabs.resize(12);
        c.leg->itemPrefabs[static_cast<int>(ItemType::Glue)] = LoadPrefab("prefabs/Items/Glue.json");
        c.leg->AttachItem(ItemType::Glue);
        glue = dynamic_cast<Glue*>(c.leg->CurrentItem());
        ASSERT_NE(glue, nullptr);
    }
    // A wall whose left face is 0.12 to the right of the foot.
    Object& WallBesideFoot(const char* layer = "Ground", const char* tag = "") {
        const Vec2 foot = FootAt(c);
        return MakeWall("Wall", foot + Vec2{0.12f + 0.25f, 0}, {0.5f, 1.0f}, layer, tag);
    }
    int GlueCount() { return c.quibo->ContactCount(); }  // nothing else is touched in these scenes
};

TEST_F(GlueTest, HoldsTheCreatureOnAWallAndUnderACeiling) {
    for (bool ceiling : {false, true}) {
        SCOPED_TRACE(ceiling ? "ceiling" : "wall");
        TearDown();
        scene.~Scene();
        new (&scene) Scene();
        SetUp();
        Build(/*legUp=*/ceiling);
        const Vec2 foot = FootAt(c);
        if (ceiling) MakeWall("Ceiling", foot + Vec2{0, 0.12f + 0.25f}, {2, 0.5f});
        else WallBesideFoot();
        Frame();
        EXPECT_TRUE(glue->IsSticking());
        Steps(150);  // 3 s: free fall would take the body 44 units down
        EXPECT_TRUE(glue->IsSticking());
        EXPECT_LT((FootAt(c) - foot).Length(), 0.15f) << "the foot stays where it stuck";
        EXPECT_GT(c.body->Position().y, -2.5f) << "the body hangs from the foot";
        EXPECT_EQ(GlueCount(), 1);
    }
}

TEST_F(GlueTest, RefusesSlipperySurfacesAndSpikes) {
    struct Case {
        const char* tag;
        bool spike;
        bool sticks;
    } cases[] = {{"", false, true}, {"Slippy", false, false}, {"", true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "tag '" << k.tag << "' spike " << k.spike);
        TearDown();
        scene.~Scene();
        new (&scene) Scene();
        SetUp();
        Physics2D::SetGravity(scene, {0, 0});  // keep the foot in reach without sticking
        Build();
        WallBesideFoot("Ground", k.tag);
        if (k.spike) MakeWall("Spike", FootAt(c) + Vec2{-0.35f, 0}, {0.4f, 0.4f}, "Spike");
        Steps(5);
        EXPECT_EQ(glue->IsSticking(), k.sticks);
        EXPECT_EQ(GlueCount(), k.sticks ? 1 : 0);
        // Dragging over it shows the hint only where the foot could stick.
        Press(FootAt(c));
        Frame();
        ASSERT_EQ(control->BindingLeg(), c.leg);
        EXPECT_FALSE(glue->IsSticking()) << "a drag always tears the foot loose";
        EXPECT_EQ(GlueCount(), 0);
        EXPECT_EQ(glue->glueHint->Enabled(), k.sticks);
        Release(FootAt(c));
        Steps(2);
        EXPECT_FALSE(glue->glueHint->Enabled());
        EXPECT_EQ(glue->IsSticking(), k.sticks) << "sticks again once let go";
    }
}

TEST_F(GlueTest, LetsGoOfAStoneThatMovesAwayButHoldsWhereAnythingElseMoves) {
    for (const char* layer : {"Stone", "Ground"}) {
        SCOPED_TRACE(layer);
        TearDown();
        scene.~Scene();
        new (&scene) Scene();
        SetUp();
        Physics2D::SetGravity(scene, {0, 0});
        Build();
        Object& block = WallBesideFoot(layer);
        Frame();
        ASSERT_TRUE(glue->IsSticking());
        block.GetTransform().SetPosition(block.GetTransform().Position() + Vec3{3, 0, 0});
        Physics2D::SyncTransforms(scene);  // as a stone pushed by the physics world would be
        Frame();
        EXPECT_EQ(glue->IsSticking(), std::string(layer) != "Stone");
        EXPECT_EQ(GlueCount(), std::string(layer) != "Stone" ? 1 : 0);
    }
}

TEST_F(GlueTest, ACooldownAfterASpikeHitKeepsTheFootLooseForThatLong) {
    Physics2D::SetGravity(scene, {0, 0});
    Build();
    WallBesideFoot();
    Frame();
    ASSERT_TRUE(glue->IsSticking());
    glue->UnStick(1.0f);
    EXPECT_FALSE(glue->IsSticking());
    EXPECT_EQ(GlueCount(), 0);
    int steps = 0;
    while (!glue->IsSticking() && steps < 100) {
        Frame();
        ++steps;
    }
    // 1 s of physics time at 0.02 s a step, then the first attempt sticks.
    EXPECT_GE(steps, 50);
    EXPECT_LE(steps, 52);
    EXPECT_EQ(GlueCount(), 1);
    glue->UnStick(5.0f);
    glue->UnStick(5.0f);  // on a loose glue: changes nothing, and the count falls only once
    Frame();
    EXPECT_EQ(GlueCount(), 0);
}

TEST_F(GlueTest, DetachingAStuckGlueGivesBackItsCountAndTheAnimationRunsBothWays) {
    Physics2D::SetGravity(scene, {0, 0});
    Build();
    WallBesideFoot();
    Frame();
    ASSERT_TRUE(glue->IsSticking());
    const SpriteGroupObject& frames = *glue->spriteGroupObject;
    SpriteRenderer* blob = glue->spriteRenderer.Get();
    Steps(int(glue->animationFrameTime * (frames.GetSpriteCount() - 1) / kStep) + 2);
    EXPECT_EQ(glue->CurrentFrame(), frames.GetSpriteCount() - 1);
    EXPECT_EQ(blob->sprite, frames.GetSprite(frames.GetSpriteCount() - 1));
    EXPECT_NEAR((blob->GetTransform().Position().XY() - FootAt(c)).Length(), 0, 1e-3) << "the blob sits on the foot";

    glue->UnStick(0.4f);
    Steps(10);
    EXPECT_EQ(glue->CurrentFrame(), 0);
    EXPECT_EQ(blob->sprite, glue->originalSprite) << "frame 0 shows the loose look";
    Steps(12);
    ASSERT_TRUE(glue->IsSticking());

    c.leg->DetachItem();
    Frame();
    EXPECT_EQ(GlueCount(), 0);
    EXPECT_EQ(c.leg->CurrentItem(), nullptr);
}

TEST_F(GlueTest, FlyingTearsTheFootLooseAndItSticksAgainOnceFlightEnds) {
    Physics2D::SetGravity(scene, {0, 0});
    Build();
    WallBesideFoot();
    Object& wings = Instantiate(scene, *LoadPrefab("prefabs/Antenna1.json"), &c.body->GetTransform());
    wings.GetTransform().SetLocalPosition(Vec3{0, 0.3f, 0});
    auto* antenna = wings.GetComponent<Antenna>();
    Frame();
    ASSERT_TRUE(glue->IsSticking());
    c.quibo->wings1 = Ref<Object>(&wings);  // after the creature's start-up, which hides pairs
    Frame();  // standing (glued): the antenna fills up
    ASSERT_GT(antenna->Energy(), 0);
    auto* grab = antenna->ControlCollider();
    const Vec2 bulb = wings.GetTransform().TransformPoint(grab->offset);
    Press(bulb);
    Frame();  // bound: it pulls, so it flies
    ASSERT_TRUE(antenna->IsFlying());
    Frame();
    EXPECT_FALSE(glue->IsSticking()) << "let go within a step of taking off";
    Steps(3);
    EXPECT_FALSE(glue->IsSticking()) << "and does not stick while flying";
    c.body->SetVelocity({0, 0});
    Release(bulb);
    Frame();
    EXPECT_FALSE(antenna->IsFlying());
    Frame();
    EXPECT_TRUE(glue->IsSticking()) << "sticks again at the first step after the flight";
}

}  // namespace
}  // namespace quibo::testing
