// What the draw list holds for raw images with the fade and mask looks, for atlas sprites and
// pictures named in scene data, and draw order.
#include "engine/ui/UiDrawList.h"

#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiTestScene.h"

namespace quibo::ui::test {
namespace {

// The scene lists Top before Hud but gives it the higher sortingOrder, so file order and drawing
// order disagree and a test can tell which one was followed. Hud contributes three quads (A, A1,
// B). Top/Fade adds a fourth only once its material's clip lets it show, which is why the counts
// below are 3 or 4.
class DrawListTest : public UiSceneTest {
protected:
    void SetUp() override {
        Load(R"({"objects": [
          {"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
            {"name": "Fade", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
              "sizeDelta": [0, 0]}, {"type": "RawImage", "material": "ui-test/Fade"}]}]},
          {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
            {"name": "A", "components": [{"type": "Image", "color": [1, 0, 0, 1]}],
             "children": [{"name": "A1", "components": [{"type": "Image", "color": [0, 1, 0, 1]}]}]},
            {"name": "B", "components": [{"type": "Image", "color": [0, 0, 1, 1]}]}]}]})");
        fade = Get<RawImage>("Top/Fade");
    }
    // Rebuilds the list from the scene's present state and returns a copy, so quads a test already
    // holds are not changed by a later build.
    std::vector<UiQuad> Quads() {
        list.Build(*scene);
        return list.Quads();
    }
    UiDrawList list;
    RawImage* fade = nullptr;
};

TEST_F(DrawListTest, CanvasesDrawInSortingOrderAndHierarchyOrder) {
    // Without this the overlay would be fully clear and give no quad at all.
    fade->MakeMaterialInstance().SetFloat("_AlphaClip", 1);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].color, (Color{1, 0, 0, 1})) << "parent first";
    EXPECT_EQ(quads[1].color, (Color{0, 1, 0, 1})) << "then its child";
    EXPECT_EQ(quads[2].color, (Color{0, 0, 1, 1})) << "then the later sibling";
    EXPECT_EQ(quads[3].color, (Color{0, 0, 0, 1})) << "the higher sorting order last, on top";
    // Stretched anchors with a zero sizeDelta make the overlay cover the whole 1280 by 720 screen.
    EXPECT_EQ(quads[3].rect, (UiRect{{0, 0}, {1280, 720}}));
}

TEST_F(DrawListTest, TheFadeOverlayFollowsItsAlphaClip) {
    // The instance is made once and changed through this reference, so both parameters must be set
    // for each case or the previous case's values would carry over.
    Material& m = fade->MakeMaterialInstance();
    struct Case {
        float clip;
        float invert;
        float alpha;  // < 0: no quad at all
    };
    // The clip is held to the range 0 to 1 and then turned round when invert is set. A clip of 2
    // gives alpha 1; clip 0 inverted gives 1 - 0 = 1; clip 1 inverted gives 0, so the quad is left
    // out.
    const Case cases[] = {{0, 0, -1}, {0.5f, 0, 0.5f}, {1, 0, 1}, {2, 0, 1}, {0, 1, 1}, {1, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip << " invert " << c.invert);
        m.SetFloat("_AlphaClip", c.clip);
        m.SetFloat("_Invert", c.invert);
        auto quads = Quads();
        if (c.alpha < 0) {
            EXPECT_EQ(quads.size(), 3u) << "a clear overlay draws nothing";
        } else {
            ASSERT_EQ(quads.size(), 4u);
            EXPECT_FLOAT_EQ(quads.back().color.a, c.alpha);
        }
    }
}

TEST_F(DrawListTest, MaterialInstancesAreIndependent) {
    Object& other = scene->CreateObject("Other", &scene->Find("Top")->GetTransform());
    RawImage* second = other.AddComponent<RawImage>();
    // Both images point at one material until the next line gives the first its own instance.
    second->material = fade->material;
    fade->MakeMaterialInstance().SetFloat("_AlphaClip", 0.75f);
    EXPECT_FLOAT_EQ(fade->material->GetFloat("_AlphaClip"), 0.75f);
    // The second argument is the value returned when the parameter is not set, so -1 means nothing
    // was written to the shared material.
    EXPECT_FLOAT_EQ(second->material->GetFloat("_AlphaClip", -1), -1) << "the shared material is untouched";
}

TEST_F(DrawListTest, AnInvertedMaskUsesTheOtherAlpha) {
    // Added last under Hud, so its quad comes after A, A1 and B at index 3. The fade overlay has
    // no clip set in this test and adds nothing behind it.
    Object& o = scene->CreateObject("Mask", &scene->Find("Hud")->GetTransform());
    auto* raw = o.AddComponent<RawImage>();
    raw->SetTexture(Texture::Create(4, 4, TextureFormat::R8, FilterMode::Point));
    std::string error;
    raw->material = AssetRegistry::Load<Material>("ui-test/Mask", &error);
    ASSERT_TRUE(raw->material) << error;
    raw->MakeMaterialInstance().SetFloat("_Invert", 1);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[3].texture, raw->texture.Get());
    EXPECT_TRUE(quads[3].invertAlpha);

    // A material whose look is not known fails to load, and the error names that look.
    EXPECT_FALSE(AssetRegistry::Load<Material>("ui-test/Glass", &error));
    EXPECT_NE(error.find("unknown look \"Glass\""), std::string::npos) << error;
}

TEST_F(DrawListTest, SceneDataNamesAtlasSpritesAndPictures) {
    // This scene takes the place of the one from SetUp, so the fade pointer is not used from here
    // on.
    Load(R"({"objects": [{"name": "Hud", "components": [{"type": "Canvas"}], "children": [
      {"name": "Head", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": "quibo_head"}]},
      {"name": "Page", "components": [{"type": "RectTransform"}, {"type": "RawImage", "texture": "art/sprites_0.png"}]}]}]})");
    Image* head = Get<Image>("Hud/Head");
    ASSERT_TRUE(head->sprite);
    const Sprite& sprite = *head->sprite;
    ASSERT_NE(sprite.texture, nullptr);
    head->SetNativeSize();
    // The native size is the sprite's rectangle on its page, in pixels.
    EXPECT_EQ(Get<RectTransform>("Hud/Head")->sizeDelta,
              Vec2(static_cast<float>(sprite.rect.width), static_cast<float>(sprite.rect.height)));
    RawImage* page = Get<RawImage>("Hud/Page");
    ASSERT_TRUE(page->texture);
    EXPECT_EQ(page->texture->Format(), TextureFormat::RGBA32);
    EXPECT_GT(page->texture->Width(), 1);

    auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // Texture coordinates are the sprite's rectangle divided by the page size, with y counted from
    // the top row. On a page 256 wide, a sprite at x = 64 with width 32 would run from 0.25 to
    // 0.375.
    const float w = static_cast<float>(sprite.texture->Width()), h = static_cast<float>(sprite.texture->Height());
    EXPECT_EQ(quads[0].texture, sprite.texture) << "the atlas page";
    EXPECT_FLOAT_EQ(quads[0].uvTopLeft.x, static_cast<float>(sprite.rect.x) / w);
    EXPECT_FLOAT_EQ(quads[0].uvTopLeft.y, static_cast<float>(sprite.rect.y) / h);
    EXPECT_FLOAT_EQ(quads[0].uvBottomRight.x, static_cast<float>(sprite.rect.x + sprite.rect.width) / w);
    EXPECT_FLOAT_EQ(quads[0].uvBottomRight.y, static_cast<float>(sprite.rect.y + sprite.rect.height) / h);
    EXPECT_EQ(quads[1].texture, page->texture.Get());

    std::string error;
    EXPECT_FALSE(AssetRegistry::Load<Texture>("art/no_such_picture.png", &error));
    EXPECT_NE(error.find("no_such_picture.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace quibo::ui::test
