// The shared vocabulary: sprite groups, slot numbering, and names that data uses.
#include <gtest/gtest.h>

#include "engine/assets/Asset.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "game/GameTypes.h"
#include "game/vocabulary/BodyType.h"
#include "game/vocabulary/ItemType.h"
#include "game/creature/SpriteGroupObject.h"

namespace quibo {
namespace {

TEST(SpriteGroupObjectTest, OutOfRangeIndicesWarnAndBlank) {
    SpriteGroupObject one;
    one.sprites.push_back(AssetRegistry::Add("test_only", std::make_shared<Sprite>()));
    LogCapture log;
    EXPECT_TRUE(one.GetSprite(0));
    EXPECT_FALSE(one.GetSprite(-1));
    EXPECT_FALSE(one[1]);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No Sprite -1"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No Sprite 1"));

    SpriteGroupObject empty;
    std::string error;
    ASSERT_TRUE(empty.FromJson(nlohmann::json::object(), error));
    EXPECT_EQ(empty.GetSpriteCount(), 0);
    EXPECT_FALSE(empty.GetSprite(0));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No Sprite 0"));
}

TEST(SpriteGroupObjectTest, LoadsNamedAtlasSpritesAndRefusesUnknownOnes) {
    RegisterGameTypes();
    std::string error;
    Asset<SpriteGroupObject> glue = AssetRegistry::Load<SpriteGroupObject>("sprites/GlueStick", &error);
    ASSERT_TRUE(glue) << error;
    EXPECT_EQ(glue->GetSpriteCount(), 4);
    EXPECT_EQ(glue->GetSprite(3)->name, "item_glue_3");
    SpriteGroupObject bad;
    EXPECT_FALSE(bad.FromJson(nlohmann::json::parse(R"({"sprites": ["no_such_sprite"]})"), error));
    EXPECT_NE(error.find("no_such_sprite"), std::string::npos);
}

TEST(VocabularyTest, SlotsItemsAndLayers) {
    EXPECT_STREQ(BodyTypeName(BodyType::Chest), "Chest");
    EXPECT_EQ(LegIndex(BodyType::L2), 2);
    EXPECT_TRUE(IsLeftLeg(LegIndex(BodyType::L3)));
    EXPECT_FALSE(IsBiLeg(LegIndex(BodyType::R1)));
    EXPECT_TRUE(IsBiLeg(LegIndex(BodyType::L2)));
    EXPECT_EQ(static_cast<int>(ItemType::Shell), 11);
    ItemType t;
    EXPECT_FALSE(ItemTypeFromName("glue", t)) << "case matters";
    // A layer the project does not define never matches.
    EXPECT_EQ(Layers::NameToLayer("NoSuchLayer"), -1);
    EXPECT_NE(Layers::NameToLayer("ItemPicker"), -1);
}

}  // namespace
}  // namespace quibo
