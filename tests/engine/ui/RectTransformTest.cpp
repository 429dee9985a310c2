// Rect maths: anchors, pivot, stretch, nesting and scale, in canvas units and screen pixels,
// on a 16:9 screen (k = 1.5) and a wide phone screen (k = 0.8).
#include "engine/ui/RectTransform.h"

#include "engine/ui/Canvas.h"
#include "tests/engine/ui/UiTestScene.h"

namespace quibo::ui::test {
namespace {

// The parameter is the screen's width and height in pixels. The canvas is 1920 units wide on both
// screens, so only its height differs: 1080 units at 1280×720 and 864 at 2400×1080.
class RectTransformTest : public UiSceneTest,
                          public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // Reads the test parameter to set the screen size, so it can only be called from a TEST_P
    // body.
    void LoadLayout() {
        Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "TopRight", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
               "pivot": [1, 1], "anchoredPosition": [-20, -30], "sizeDelta": [200, 100]}],
             "children": [{"name": "Inner", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
               "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [5, 5], "sizeDelta": [10, 10]}]}]},
            {"name": "BottomLeft", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
               "pivot": [0, 0], "anchoredPosition": [10, 20], "sizeDelta": [50, 60]}]},
            {"name": "Stretch", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
               "sizeDelta": [-40, -40]}],
             "children": [{"name": "Plain", "children": [{"name": "HalfRight", "components": [{"type": "RectTransform",
               "anchorMin": [0.5, 0], "anchorMax": [1, 1], "pivot": [0, 0], "sizeDelta": [0, 0]}]}]}]},
            {"name": "OffPivot", "components": [{"type": "RectTransform", "pivot": [0.25, 0.75],
               "anchoredPosition": [100, 0], "sizeDelta": [400, 200]}]},
            {"name": "Scaled", "scale": [2, 2], "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}],
             "children": [{"name": "ScaledChild", "components": [{"type": "RectTransform", "anchorMin": [1, 1],
               "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [10, 10]}]}]}
        ]}]})",
             GetParam().first, GetParam().second);
    }
};

TEST_P(RectTransformTest, RectsFollowAnchorsPivotAndCanvasScale) {
    LoadLayout();
    const auto [w, h] = GetParam();
    Canvas* canvas = Get<Canvas>("Canvas");
    // k is canvas units per pixel: 1920 / 1280 = 1.5 and 1920 / 2400 = 0.8. Dividing canvas units
    // by k therefore gives pixels.
    const float k = 1920.0f / static_cast<float>(w);
    ASSERT_FLOAT_EQ(canvas->ScaleFactor(), k);
    const float H = 1920.0f * static_cast<float>(h) / static_cast<float>(w);
    ASSERT_FLOAT_EQ(canvas->Size().y, H);

    struct Expect {
        const char* path;
        UiRect rect;
    };
    // Rects are minimum and maximum corners in canvas units, with y pointing up. TopRight: the
    // anchor (1920, H) plus (-20, -30) puts the pivot at (1900, H - 30), and as the pivot is the
    // top-right corner, the 200×100 size extends left and down to (1700, H - 130). OffPivot: its
    // pivot is at x = 960 + 100 = 1060, with a quarter of the 400 width to the left, giving 960 to
    // 1360.
    const Expect cases[] = {
        {"Canvas/TopRight", {{1700, H - 130}, {1900, H - 30}}},
        {"Canvas/TopRight/Inner", {{1705, H - 125}, {1715, H - 115}}},
        {"Canvas/BottomLeft", {{10, 20}, {60, 80}}},
        {"Canvas/Stretch", {{20, 20}, {1900, H - 20}}},
        // An object without a RectTransform passes its parent's rect on.
        {"Canvas/Stretch/Plain/HalfRight", {{960, 20}, {1900, H - 20}}},
        {"Canvas/OffPivot", {{960, H / 2 - 150}, {1360, H / 2 + 50}}},
        // Scale 2 about the centre pivot; the child's 10×10 becomes 20×20 in the corner.
        {"Canvas/Scaled", {{860, H / 2 - 50}, {1060, H / 2 + 50}}},
        {"Canvas/Scaled/ScaledChild", {{1040, H / 2 + 30}, {1060, H / 2 + 50}}},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.path);
        Object* o = scene->Find(c.path);
        // The object is dereferenced below, so a wrong path has to end the test here.
        ASSERT_NE(o, nullptr);
        UiRect r = RectTransform::WorldRectOf(*o);
        EXPECT_NEAR(r.min.x, c.rect.min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.rect.min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, c.rect.max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, c.rect.max.y, 1e-3f);
        // The same rect in pixels: the left edge of TopRight, 1700 units, is at 1133.3 on the 1280
        // screen and at 2125 on the 2400 one.
        UiRect px = RectTransform::ScreenRectOf(*o);
        EXPECT_NEAR(px.min.x, c.rect.min.x / k, 1e-3f);
        EXPECT_NEAR(px.max.y, c.rect.max.y / k, 1e-3f);
    }
    // Size() is the resolved size, not sizeDelta: between stretched anchors the -40 is added to
    // the parent's 1920, giving 1880.
    EXPECT_EQ(Get<RectTransform>("Canvas/Stretch")->Size(), Vec2(1880, H - 40)) << "stretched size";
    EXPECT_EQ(Get<RectTransform>("Canvas/TopRight")->Size(), Vec2(200, 100));
}

// The HUD buttons slide so that their centre sits on a world object's screen point, with
// anchoredPosition = k·P + (pivot − 0.5)·size − (1920, k·screen height) for a top-right anchor.
TEST_P(RectTransformTest, TopRightButtonCentresOnAScreenPoint) {
    LoadLayout();
    const auto [w, h] = GetParam();
    RectTransform* rt = Get<RectTransform>("Canvas/TopRight");
    const float k = 1920.0f / static_cast<float>(w);
    const Vec2 target{static_cast<float>(w) * 0.3f, static_cast<float>(h) * 0.6f};
    // At 1280×720 the target is (384, 432), so this gives (576, 648) + (100, 50) - (1920, 1080) =
    // (-1244, -382). sizeDelta can stand for the size only because both anchors are the same
    // point.
    rt->anchoredPosition = target * k + Vec2::Scale(rt->pivot - Vec2{0.5f, 0.5f}, rt->sizeDelta) -
                           Vec2{1920.0f, k * static_cast<float>(h)};
    // Read straight after the write with no frame in between, so the rect must already reflect the
    // new anchoredPosition.
    Vec2 centre = rt->ScreenRect().Center();
    EXPECT_NEAR(centre.x, target.x, 1e-2f);
    EXPECT_NEAR(centre.y, target.y, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Screens, RectTransformTest,
                         ::testing::Values(std::pair{1280, 720}, std::pair{2400, 1080}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, hence "1280x720" with a plain x.
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// Uses the plain fixture because the result does not depend on the screen size. Despite its 10×10
// sizeDelta, an object with no canvas above it gets a default rect and a null canvas, so callers
// of GetCanvas have to expect null.
TEST_F(UiSceneTest, ObjectsOutsideACanvasHaveNoRect) {
    Load(R"({"objects": [{"name": "Loose", "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}]}]})");
    EXPECT_EQ(RectTransform::WorldRectOf(*scene->Find("Loose")), UiRect{});
    EXPECT_EQ(Get<RectTransform>("Loose")->GetCanvas(), nullptr);
}

}  // namespace
}  // namespace quibo::ui::test
