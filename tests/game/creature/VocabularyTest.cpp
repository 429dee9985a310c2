// The shared vocabulary: sprite groups, slot numbering, and names that data uses.
#include <gtest/gtest.h>

#include "engine/assets/Asset.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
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

// The frames of things that fly apart (the offering's blast, a crumbling stone, a shattered
// target) keep every piece inside their picture: a puff or a chip reaching past the canvas
// shows as a straight cut edge. The bottom may touch: those frames stand on the ground.
TEST(SpriteGroupObjectTest, FramesThatFlyApartAreNotCutAtTheirSides) {
    RegisterGameTypes();
    for (const char* group : {"sprites/Explosion", "sprites/StoneBreak", "sprites/TargetBreak"}) {
        std::string error;
        Asset<SpriteGroupObject> frames = AssetRegistry::Load<SpriteGroupObject>(group, &error);
        ASSERT_TRUE(frames) << error;
        for (int i = 0; i < frames->GetSpriteCount(); ++i) {
            const Asset<Sprite> sprite = frames->GetSprite(i);
            ASSERT_TRUE(sprite && sprite->texture) << group << " " << i;
            const Texture& texture = *sprite->texture;
            ASSERT_EQ(texture.Format(), TextureFormat::RGBA32);
            const PixelRect r = sprite->rect;
            auto alpha = [&](int x, int y) {
                return texture.Pixels()[(static_cast<std::size_t>(r.y + y) * texture.Width() + r.x + x) * 4 + 3];
            };
            int cut = 0;
            for (int y = 0; y < r.height; ++y) cut += (alpha(0, y) > 8) + (alpha(r.width - 1, y) > 8);
            for (int x = 0; x < r.width; ++x) cut += alpha(x, 0) > 8;
            EXPECT_EQ(cut, 0) << sprite->name << " is cut at its left, right or top edge";
        }
    }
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
