// The drawing components through the scene: the render system draws the main camera's view of
// every enabled renderer in sorting order; lines honour their material's "_Clip".
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/assets/Asset.h"
#include "engine/EngineTypes.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParallaxLayer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace quibo {
namespace {

// Opens a hidden render device, registers small one-colour sprites and puts a main camera in the
// scene, so that a test can add components, draw a frame and read pixels back. The order of the
// members matters: they are destroyed in reverse, the scene first, then the textures, and the
// device last.
struct ComponentDrawTest : ::testing::Test {
    RenderDevice device;
    std::unique_ptr<Texture> red, blue, green, halves;
    Scene scene;
    // Done once for the suite, ahead of the tests that build components from the type names in
    // their JSON.
    static void SetUpTestSuite() { RegisterEngineTypes(); }
    void SetUp() override {
        RenderDeviceSettings settings;
        settings.width = settings.height = test::ViewSize;
        settings.hidden = true;
        settings.vsync = false;
        settings.highDpi = false;
        // ProbeWorld reads the picture after the frame has ended, so the device has to keep it.
        settings.keepLastFrame = true;
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to draw
        // without a device.
        ASSERT_TRUE(device.Open(settings));
        Screen::SetSize(device.PixelWidth(), device.PixelHeight());
        RenderSystem::SetDevice(&device);
        Scene::SetActive(&scene);
        red = test::RenderFixture::Solid({255, 0, 0, 255});
        blue = test::RenderFixture::Solid({0, 0, 255, 255});
        // Registered again for each test, because the textures live no longer than the fixture.
        AssetRegistry::Add("test_red", std::make_shared<Sprite>(test::RenderFixture::WholeSprite(*red)));
        AssetRegistry::Add("test_blue", std::make_shared<Sprite>(test::RenderFixture::WholeSprite(*blue)));
        green = test::RenderFixture::Solid({0, 255, 0, 255});
        AssetRegistry::Add("test_green", std::make_shared<Sprite>(test::RenderFixture::WholeSprite(*green)));
        // Two texels, red then blue: shows where a tiled picture starts and repeats.
        halves = Texture::Create(2, 1, TextureFormat::RGBA32, FilterMode::Point);
        const std::vector<std::uint8_t> px{255, 0, 0, 255, 0, 0, 255, 255};
        halves->UploadRGBA(px);
        AssetRegistry::Add("test_halves", std::make_shared<Sprite>(test::RenderFixture::WholeSprite(*halves)));
        Object& cam = scene.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition(Vec3{0, 0, -10});
        auto* camera = cam.AddComponent<Camera>();
        camera->orthographicSize = 4;  // 8 pixels per unit, origin at the centre
        // Black differs from the colours of the test sprites, so a probe can tell an empty spot
        // from a drawn one.
        camera->backgroundColor = Color::Black();
    }
    void TearDown() override {
        // RenderSystem and Scene were handed pointers to members of this fixture, so both are
        // cleared before those members are destroyed.
        RenderSystem::SetDevice(nullptr);
        Scene::SetActive(nullptr);
    }
    // Reads the pixel at a world point through the main camera as it stands now, so draw again
    // after moving the camera and before probing. Screen y counts up and frame rows count down,
    // hence the flip: with 8 units over 64 pixels, world (0, 0) is screen (32, 32), which is
    // column 32, row 31.
    Color32 ProbeWorld(Vec2 w) {
        Vec2 s = Camera::Main()->View().WorldToScreen(w);
        return device.LastFrame().At(static_cast<int>(s.x), test::ViewSize - 1 - static_cast<int>(s.y));
    }
    // Ends the frame after the scene has drawn, so that LastFrame holds the new picture. Each call
    // also moves the scene on by 0.02 s.
    void Draw() {
        scene.Frame(0.02f, 0.02f);
        device.EndFrame();
    }
    SpriteRenderer* AddSprite(const char* name, Vec2 at, const char* sprite, int order) {
        Object& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto* r = o.AddComponent<SpriteRenderer>();
        r->sprite = AssetRegistry::Load<Sprite>(sprite);
        r->sortingOrder = order;
        return r;
    }
};

TEST_F(ComponentDrawTest, SpritesLandWhereTheCameraSeesThemAndSortByOrder) {
    // Red is created first yet has the higher order, so creation order alone would put it
    // underneath. It covers x from 0.5 to 1.5 and blue from 1 to 2: 0.8 is red alone, 1.3 is
    // shared and 1.8 is blue alone.
    AddSprite("Red", {1, 1}, "test_red", 2);
    AddSprite("Blue", {1.5f, 1}, "test_blue", 1);  // overlaps the red one's right half, behind it
    Draw();
    EXPECT_EQ(ProbeWorld({0.8f, 1.0f}).r, 255);
    EXPECT_EQ(ProbeWorld({1.3f, 1.0f}).r, 255) << "the higher order draws on top";
    EXPECT_EQ(ProbeWorld({1.8f, 1.0f}).b, 255);
    EXPECT_EQ(ProbeWorld({-1.5f, -1.5f}).r, 0) << "nothing elsewhere";

    // Moving the camera moves the picture; a disabled renderer draws nothing.
    Camera::Main()->GetTransform().SetPosition(Vec3{1, 1, -10});
    scene.Find("Blue")->GetComponent<SpriteRenderer>()->SetEnabled(false);
    Draw();
    EXPECT_EQ(ProbeWorld({1.8f, 1.0f}).b, 0);
    // The probe uses the moved camera, so (1, 1) is now read at the middle of the view.
    EXPECT_EQ(ProbeWorld({1.0f, 1.0f}).r, 255);
}

TEST_F(ComponentDrawTest, LineClipHidesTheLineFromItsFirstPoint) {
    Object& o = scene.CreateObject("Line");
    auto* line = o.AddComponent<LineRenderer>();
    // The line is 6 long, so a clip of 0.5 hides it up to x = 0, with one probe two units to
    // either side of that point.
    line->positions = {Vec3{-3, 0, 0}, Vec3{3, 0, 0}};
    line->startWidth = line->endWidth = 0.5f;
    line->GetMaterial().SetLook(MaterialLook::Line);
    line->GetMaterial().SetFloat("_Clip", 0.5f);
    Draw();
    EXPECT_LT(ProbeWorld({-2, 0}).r, 50) << "the first half is hidden";
    EXPECT_GT(ProbeWorld({2, 0}).r, 200) << "the second half shows";
    // Set on the same material, so the hidden half has to come back in the next frame.
    line->GetMaterial().SetFloat("_Clip", 0.0f);
    Draw();
    EXPECT_GT(ProbeWorld({-2, 0}).r, 200);
}

TEST_F(ComponentDrawTest, ScenesLoadRenderersAndMaterialsFromData) {
    Object& o = SceneFile::BuildObject(scene, nlohmann::json::parse(R"({"name": "Fx", "components": [
        {"type": "ParticleSystem", "burstCount": 12, "startSpeed": [1, 2], "gravity": 9.8, "sortingLayer": "Effects"},
        {"type": "LineRenderer", "positions": [[0, 0], [1, 1]], "widthCurve": [[0, 0.2], [1, 0.05]]}]})"),
                                        "fx.json", nullptr);
    auto* ps = o.GetComponent<ParticleSystem>();
    // Read before any frame has run, so the burst must already have happened while the object was
    // being built.
    EXPECT_EQ(ps->ParticleCount(), 12) << "plays on awake";
    // 100 frames of 0.02 s make the 2 s.
    for (int i = 0; i < 100; ++i) scene.Frame(0.02f, 0.02f);
    EXPECT_EQ(ps->ParticleCount(), 0) << "short-lived particles are gone after 2 s";
    EXPECT_FALSE(ps->IsPlaying());
    // Each pair in the curve is a position along the line and a width, so the value at 0 is that
    // of the first pair.
    EXPECT_FLOAT_EQ(o.GetComponent<LineRenderer>()->widthCurve.Evaluate(0), 0.2f);
}

// Any outline gets the terrain look: the fill tiled from one sprite, a strip per facing.
TEST_F(ComponentDrawTest, TerrainLookFillsAnyOutlineAndGivesEachFacingItsEdge) {
    Object& o = scene.CreateObject("Ground");
    auto* shape = o.AddComponent<ShapeRenderer>();
    shape->points = {{-3, -3}, {3, -3}, {3, 1}, {-3, 1}};
    shape->fillColor = Color::White();
    shape->fillSprite = AssetRegistry::Load<Sprite>("test_red");
    shape->topSprite = AssetRegistry::Load<Sprite>("test_blue");  // one unit thick, the surface halfway
    shape->sideSprite = AssetRegistry::Load<Sprite>("test_green");
    Draw();
    // The strips are one unit thick and centred on the outline. The top one covers y from 0.5 to
    // 1.5 and the sides reach from 2.5 to 3.5 on either hand, so the probes at 1.3, 0.7 and 3.3
    // fall inside them. The corner probe (-2.8, 0.8) lies in both the top and the left strip,
    // which shows which of the two is drawn over the other.
    struct Case {
        Vec2 at;
        Color32 expected;
        const char* what;
    } cases[] = {
        {{0, -1.5f}, test::Red, "fill"},
        {{0, 1.3f}, test::Blue, "top strip, outside the outline"},
        {{0, 0.7f}, test::Blue, "top strip, over the fill"},
        {{-3.3f, -1.5f}, test::Green, "left side"},
        {{3.3f, -1.5f}, test::Green, "right side"},
        {{-2.8f, 0.8f}, test::Blue, "the top covers the side at a corner"},
        {{0, -3.3f}, test::Black, "no bottom sprite: nothing below, no plain line either"},
    };
    for (const Case& c : cases) EXPECT_TRUE(test::Near(ProbeWorld(c.at), c.expected)) << c.what << ": " << test::Str(ProbeWorld(c.at));

    // Strips belong to the shape's own faces: turned over by its transform, its bottom is on top.
    shape->sideSprite = {};
    shape->bottomSprite = AssetRegistry::Load<Sprite>("test_green");
    // The outline ran from y = -3 to 1 and now runs from -1 to 3. Its bottom edge lies at y = 3,
    // with a strip from 2.5 to 3.5 that the probe at 3.3 meets.
    o.GetTransform().SetLocalScale(Vec3{1, -1, 1});
    Draw();
    EXPECT_TRUE(test::Near(ProbeWorld({0, 3.3f}), test::Green)) << "the bottom strip, now on top";
    EXPECT_TRUE(test::Near(ProbeWorld({-3.3f, 0}), test::Black)) << "no side sprite";
}

// Two sides meeting at a sharp peak: each keeps its whole strip rather than sharing a mitre
// that would swing round and pinch it.
TEST_F(ComponentDrawTest, TerrainStripsStayWholeUpToASharpTurn) {
    Object& o = scene.CreateObject("Peak");
    auto* shape = o.AddComponent<ShapeRenderer>();
    shape->points = {{-0.5f, -3}, {0.5f, -3}, {0, 3}};
    shape->sideSprite = AssetRegistry::Load<Sprite>("test_green");  // reaches half a unit out
    Draw();
    const Vec2 from{0.5f, -3}, to{0, 3};
    // The side's direction turned a quarter clockwise, which points away from the shape on its
    // right.
    const Vec2 dir = (to - from).Normalized(), out{dir.y, -dir.x};
    for (float t : {0.25f, 0.5f, 0.75f}) {
        // 0.38 of the half unit that the strip reaches is close to its outer edge, where a pinched
        // strip would leave a gap. Halfway up, at (0.25, 0), the probe is at about (0.63, 0.03).
        const Vec2 p = Vec2::Lerp(from, to, t) + out * 0.38f;
        EXPECT_TRUE(test::Near(ProbeWorld(p), test::Green)) << "at " << t << " along the right side: " << test::Str(ProbeWorld(p));
    }
}

TEST_F(ComponentDrawTest, TerrainFillTilesAcrossAConcaveOutline) {
    Object& o = scene.CreateObject("Ledge");
    auto* shape = o.AddComponent<ShapeRenderer>();
    // An L: the notch at the upper right stays empty.
    shape->points = {{-3, -3}, {3, -3}, {3, 0}, {0, 0}, {0, 3}, {-3, 3}};
    shape->fillColor = Color::White();
    shape->fillSprite = AssetRegistry::Load<Sprite>("test_halves");  // one unit: red half, blue half
    Draw();
    // Tiles start at whole units, with red in the first half and blue in the second: 1.3 is red
    // and 1.7 is blue. On the upper arm, -2.7 is 0.3 past -3 and red again, and -2.3 is 0.7 past
    // it and blue.
    EXPECT_TRUE(test::Near(ProbeWorld({1.3f, -1.5f}), test::Red)) << test::Str(ProbeWorld({1.3f, -1.5f}));
    EXPECT_TRUE(test::Near(ProbeWorld({1.7f, -1.5f}), test::Blue)) << test::Str(ProbeWorld({1.7f, -1.5f}));
    EXPECT_TRUE(test::Near(ProbeWorld({-2.7f, 2.5f}), test::Red)) << "the pattern repeats a whole unit over";
    EXPECT_TRUE(test::Near(ProbeWorld({-2.3f, 2.5f}), test::Blue));
    // The point lies within the outline's bounding box, so a fill that ignored the concave corner
    // would colour it.
    EXPECT_TRUE(test::Near(ProbeWorld({1.5f, 1.5f}), test::Black)) << "the notch";
}

// A level piece gives its shape once, to its collider: the drawing follows that shape, also
// when the collider changes after loading.
TEST_F(ComponentDrawTest, TerrainOutlineCanComeFromTheCollider) {
    Object& o = SceneFile::BuildObject(scene, nlohmann::json::parse(R"({"name": "Ledge", "components": [
        {"type": "ShapeRenderer", "fromCollider": true, "points": [[-1, -1], [1, -1], [0, 1]], "fillColor": "#ffffff",
         "fillSprite": "test_red", "topSprite": "test_blue"},
        {"type": "BoxCollider2D", "size": [4, 2], "offset": [1, -1]}]})"),
                                        "ledge.json", nullptr);
    // The renderer is listed before its collider, so the outline must be found by the time of
    // drawing and not when the renderer is added.
    Draw();
    // The box covers x from -1 to 3 and y from -2 to 0. (2.5, -1.5) is inside it but outside the
    // triangle of the renderer's own points, so red there shows which outline was used.
    struct Case {
        Vec2 at;
        Color32 expected;
        const char* what;
    } box[] = {
        {{2.5f, -1.5f}, test::Red, "inside the box, far from its own points' triangle"},
        {{1, 0.3f}, test::Blue, "the top strip on the box's top edge"},
        {{1, -2.7f}, test::Black, "nothing below the box"},
    };
    for (const Case& c : box) EXPECT_TRUE(test::Near(ProbeWorld(c.at), c.expected)) << c.what << ": " << test::Str(ProbeWorld(c.at));

    // Around the same offset the top edge moves from y = 0 to y = 1, and its strip now covers 0.5
    // to 1.5. The probe at 1.3 was above the old strip.
    o.GetComponent<BoxCollider2D>()->size = {4, 4};
    Draw();
    EXPECT_TRUE(test::Near(ProbeWorld({1, 1.3f}), test::Blue)) << "a grown box moves its top: " << test::Str(ProbeWorld({1, 1.3f}));

    // An edge collider is a surface, not an area: its strip and no fill.
    o.SetActive(false);
    // The box object is switched off first, as its red fill would cover the first probe here. The
    // new strip lies around y = -2, from -2.5 to -1.5.
    Object& line = SceneFile::BuildObject(scene, nlohmann::json::parse(R"({"name": "Bough", "components": [
        {"type": "ShapeRenderer", "fromCollider": true, "fillColor": "#ffffff", "fillSprite": "test_red", "topSprite": "test_blue"},
        {"type": "EdgeCollider2D", "points": [[-3, -2], [3, -2]]}]})"),
                                           "bough.json", nullptr);
    // Without the collider there would be no edge to follow, and the pixel checks would say
    // nothing about edges.
    ASSERT_NE(line.GetComponent<EdgeCollider2D>(), nullptr);
    Draw();
    EXPECT_TRUE(test::Near(ProbeWorld({0, -1.7f}), test::Blue)) << "the edge's strip: " << test::Str(ProbeWorld({0, -1.7f}));
    EXPECT_TRUE(test::Near(ProbeWorld({0, -3.2f}), test::Black)) << "no fill under a line: " << test::Str(ProbeWorld({0, -3.2f}));
}

// A look laid over a piece that another object owns follows that piece's collider and place.
TEST_F(ComponentDrawTest, ALookCanFollowAnotherObjectsCollider) {
    Object& piece = scene.CreateObject("Piece");
    piece.AddComponent<BoxCollider2D>()->size = {2, 2};
    Object& skin = scene.CreateObject("Skin");
    skin.GetTransform().SetPosition(Vec3{-1, 1, 0});  // its own place does not matter
    auto* look = skin.AddComponent<ShapeRenderer>();
    look->fromCollider = true;
    look->colliderObject = Ref<Object>(&piece);
    look->fillColor = Color::White();
    look->fillSprite = AssetRegistry::Load<Sprite>("test_red");
    Draw();
    // The piece covers -1 to 1 both ways. Placed by the skin's own position, the square would
    // cover x from -2 to 0 and y from 0 to 2, and this probe would miss it.
    EXPECT_TRUE(test::Near(ProbeWorld({0.5f, -0.5f}), test::Red)) << test::Str(ProbeWorld({0.5f, -0.5f}));
    EXPECT_TRUE(test::Near(ProbeWorld({1.5f, 0}), test::Black)) << "the piece is 2 wide";

    // The piece now covers x from 1 to 3, so 2.7 must be filled and the earlier probe left empty,
    // although the skin was not touched.
    piece.GetTransform().SetPosition(Vec3{2, 0, 0});
    Draw();
    EXPECT_TRUE(test::Near(ProbeWorld({2.7f, 0}), test::Red)) << "moved with the piece: " << test::Str(ProbeWorld({2.7f, 0}));
    EXPECT_TRUE(test::Near(ProbeWorld({0.5f, -0.5f}), test::Black));

    scene.Destroy(piece);
    // Two frames are drawn, which gives the removal one frame to take effect before the pixel is
    // checked.
    Draw();
    Draw();
    // The skin is still in the scene, but with its piece gone it has no outline left to fill.
    EXPECT_TRUE(test::Near(ProbeWorld({2.7f, 0}), test::Black)) << "gone with it";
}

TEST_F(ComponentDrawTest, ParallaxLayerCoversTheWholeViewAndScrollsSlower) {
    Object& o = scene.CreateObject("Far");
    auto* layer = o.AddComponent<ParallaxLayer>();
    layer->sprite = AssetRegistry::Load<Sprite>("test_halves");
    o.GetTransform().SetLocalScale(Vec3{2, 1, 1});  // red over [-1, 0], blue over [0, 1], repeating
    layer->parallax = {0.5f, 0};
    layer->fillBelow = Color{0, 1, 0, 1};
    Camera& camera = *Camera::Main();
    // The start, a small move and a long way out on both sides, so the repeated picture has to
    // reach wherever the camera goes.
    for (float x : {0.0f, 1.0f, -250.0f, 4000.0f}) {
        camera.GetTransform().SetPosition(Vec3{x, 0, -10});
        Draw();
        // The first, middle and last columns, since a gap would show first at the edges of the
        // view.
        for (int px : {0, test::ViewSize / 2, test::ViewSize - 1}) {
            const Color32 c = device.LastFrame().At(px, test::ViewSize / 2);
            // Which half shows depends on the scroll, so either colour will do; the background or
            // the green fill has neither red nor blue at 255.
            EXPECT_TRUE(c.r == 255 || c.b == 255) << "camera at " << x << ", column " << px << ": " << test::Str(c);
            // This row is about 3.6 units below the centre, well under the strip, so the fillBelow
            // colour has to show there.
            EXPECT_TRUE(test::Near(device.LastFrame().At(px, test::ViewSize - 4), test::Green)) << "below the strip";
        }
    }
    // The camera moved one unit; the layer half of that: red now spans [-0.5, 0.5].
    camera.GetTransform().SetPosition(Vec3{1, 0, -10});
    Draw();
    // Without the shift, 0.25 would lie in the blue half, which spans [0, 1]. Moved by 1 × 0.5,
    // blue spans [0.5, 1.5], where the next probe finds it.
    EXPECT_TRUE(test::Near(ProbeWorld({0.25f, 0}), test::Red)) << test::Str(ProbeWorld({0.25f, 0}));
    EXPECT_TRUE(test::Near(ProbeWorld({1.0f, 0}), test::Blue));
}

}  // namespace
}  // namespace quibo
