/*
 * Draws sprites, lines, polygons, textures and overlays through the sprite batch and checks single
 * pixels or pixel counts of the finished frame. Each test queues its draws inside the fixture's
 * Frame, where a sort key and an optional material decide order and look. Expected positions
 * follow from the view: 8 pixels per unit with the world origin at pixel (32, 32). The tests run
 * for both backend values, so the renderers must agree within the tolerances.
 */
#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "RenderFixture.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"

namespace quibo::test {
namespace {

using Batch = RenderFixture;

TEST_P(Batch, SpriteLandsOnItsWorldPoint) {
    auto red = Solid(Red);
    Sprite centred = WholeSprite(*red);
    Sprite cornered = WholeSprite(*red, {0, 0});
    // (1, 2) is screen (40, 48); the 1-unit sprite covers 8×8 pixels around it.
    Frame([&] { batch->DrawSprite(centred, SpriteDraw{{1, 2}}, {}); });
    EXPECT_TRUE(Near(Probe(40, 48), Red)) << Str(Probe(40, 48));
    // The sprite covers x 36 to 43 and y 44 to 51, so this is near its lower left corner and the
    // next two probes fall just outside.
    EXPECT_TRUE(Near(Probe(37, 45), Red));
    EXPECT_TRUE(Near(Probe(34, 48), Black)) << "left of the sprite";
    EXPECT_TRUE(Near(Probe(40, 54), Black)) << "above the sprite";

    // A bottom-left pivot puts the picture up and to the right of the point; scale grows it
    // about the pivot.
    Frame([&] { batch->DrawSprite(cornered, SpriteDraw{{1, 2}, 0, {2, 1}}, {}); });
    EXPECT_TRUE(Near(Probe(41, 49), Red));
    // Two units wide and one high from (40, 48), the picture ends at x = 55 and y = 55; this is
    // near its far corner.
    EXPECT_TRUE(Near(Probe(54, 55), Red));
    EXPECT_TRUE(Near(Probe(38, 49), Black));
    EXPECT_TRUE(Near(Probe(58, 52), Black));
}

TEST_P(Batch, FlipAndRotationTurnAboutThePivot) {
    // Left half red, right half blue.
    auto t = Texture::Create(16, 8, TextureFormat::RGBA32, FilterMode::Point);
    std::vector<std::uint8_t> px(16 * 8 * 4);
    for (int i = 0; i < 16 * 8; ++i) {
        // i % 16 is the column, so the left 8 texels of each row are red.
        const bool left = i % 16 < 8;
        px[i * 4] = left ? 255 : 0, px[i * 4 + 2] = left ? 0 : 255, px[i * 4 + 3] = 255;
    }
    t->UploadRGBA(px);
    // The pivot is at the middle of the left side. With a centred pivot a flip or a turn would
    // leave the picture over the same point, and these probes could not see it move.
    Sprite s = WholeSprite(*t, {0, 0.5f});
    s.pixelsPerUnit = 4;  // 4 × 2 world units

    Frame([&] { batch->DrawSprite(s, SpriteDraw{{0, 0}}, {}); });
    EXPECT_TRUE(Near(ProbeWorld({0.5f, 0}), Red));
    EXPECT_TRUE(Near(ProbeWorld({3.5f, 0}), Blue));

    SpriteDraw flipped{{0, 0}};
    flipped.flipX = true;
    Frame([&] { batch->DrawSprite(s, flipped, {}); });
    EXPECT_TRUE(Near(ProbeWorld({-0.5f, 0}), Red)) << "mirrored to the left of the pivot";
    EXPECT_TRUE(Near(ProbeWorld({-3.5f, 0}), Blue));
    // The flipped picture spans x from -4 to 0, so nothing is left on the old side.
    EXPECT_TRUE(Near(ProbeWorld({0.5f, 0}), Black));

    Frame([&] { batch->DrawSprite(s, SpriteDraw{{0, 0}, 90}, {}); });
    EXPECT_TRUE(Near(ProbeWorld({0, 0.5f}), Red)) << "rotated counter-clockwise";
    // A quarter turn takes the picture's +x to +y, so its blue end is now at the top.
    EXPECT_TRUE(Near(ProbeWorld({0, 3.5f}), Blue));
}

// Red covers x 28 to 35 and blue, a quarter unit further right, x 30 to 37. Pixel 33 lies under
// both and shows which is on top; pixel 28 belongs to red alone and proves that red was drawn too.
TEST_P(Batch, SortingDecidesOverlap) {
    auto red = Solid(Red), blue = Solid(Blue);
    Sprite r = WholeSprite(*red), b = WholeSprite(*blue);
    struct Case {
        const char* name;
        SortKey redKey, blueKey;  // red is submitted first
        Color32 expected;
    };
    // Keys are layer, then order. Order only matters within a layer, and submission only when both
    // are equal.
    const Case cases[] = {
        {"equal keys keep submission order", {0, 0}, {0, 0}, Blue},
        {"higher order draws on top", {0, 5}, {0, 4}, Red},
        {"layer beats order", {1, -100}, {0, 100}, Red},
        {"lower layer is behind", {-1, 0}, {0, 0}, Blue},
    };
    for (const Case& c : cases) {
        Frame([&] {
            batch->DrawSprite(r, SpriteDraw{{0, 0}}, c.redKey);
            batch->DrawSprite(b, SpriteDraw{{0.25f, 0}}, c.blueKey);
        });
        EXPECT_TRUE(Near(Probe(33, 32), c.expected)) << c.name << " got " << Str(Probe(33, 32));
        EXPECT_TRUE(Near(Probe(28, 32), Red)) << c.name;
    }

    // Many sprites in a mixed order still go out in one call per texture change.
    Frame([&] {
        // The orders run from 10 down to 1, against submission order, and blue has 20. Sorted, the
        // reds are next to each other and blue comes last, so there is one texture change and two
        // draw calls.
        for (int i = 0; i < 10; ++i) batch->DrawSprite(r, SpriteDraw{{-2, 0}}, {0, 10 - i});
        batch->DrawSprite(b, SpriteDraw{{2, 0}}, {0, 20});
    });
    EXPECT_EQ(batch->LastStats().items, 11);
    // (The software renderer draws textured quads one by one: see SpriteBatch::SubmitSoftware.)
    if (!device.IsSoftware()) {
        EXPECT_EQ(batch->LastStats().drawCalls, 2);
    }
}

TEST_P(Batch, OffScreenItemsAreCulled) {
    auto red = Solid(Red);
    Sprite r = WholeSprite(*red);
    Frame([&] {
        // The view reaches only 4 units to each side, so x = 100 is far outside and must not count
        // as an item.
        batch->DrawSprite(r, SpriteDraw{{100, 0}}, {});
        batch->DrawSprite(r, SpriteDraw{{0, 0}}, {});
    });
    EXPECT_EQ(batch->LastStats().items, 1);
}

// Counts the pixels in a row near a colour, with y counted from the bottom as in Probe. The
// tolerance of 8 allows for slight colour differences along a line.
int CountRow(const RenderFixture& f, int y, Color32 c) {
    int n = 0;
    for (int x = 0; x < ViewSize; ++x) n += Near(f.device.LastFrame().At(x, ViewSize - 1 - y), c, 8);
    return n;
}

// The clip value is the share of the line's length hidden from its first point. The line is 6
// units or 48 pixels long, so 0.5 leaves about 24 pixels, 0.75 about 12, and 1 none.
TEST_P(Batch, LineClipHidesItFromTheStart) {
    const Vec2 points[] = {{-3, 0}, {0, 0}, {3, 0.0001f}};
    LineStyle style;
    style.startWidth = style.endWidth = 1;
    style.startColor = style.endColor = {0, 1, 0, 1};
    Material line(MaterialLook::Line);
    const int clip = Material::PropertyToID("_Clip");
    // Name lookup and the built-in ID must give the same property, as the test sets the clip
    // through both.
    EXPECT_EQ(clip, Material::ClipID());

    line.SetFloat(clip, 0);
    Frame([&] { batch->DrawLine(points, style, {}, &line); });
    const int full = CountRow(*this, 32, Green);
    EXPECT_NEAR(full, 48, 2);

    line.SetFloat("_Clip", 0.5f);
    Frame([&] { batch->DrawLine(points, style, {}, &line); });
    // Measured against the unclipped count, so small differences in how a backend draws the ends
    // do not matter.
    EXPECT_NEAR(CountRow(*this, 32, Green), full / 2, 2);
    EXPECT_TRUE(Near(ProbeWorld({-2, 0}), Black)) << "the start is hidden";
    EXPECT_TRUE(Near(ProbeWorld({2, 0}), Green, 8)) << "the end stays";

    line.SetFloat(clip, 0.75f);
    Frame([&] { batch->DrawLine(points, style, {}, &line); });
    EXPECT_NEAR(CountRow(*this, 32, Green), full / 4, 2);

    line.SetFloat(clip, 1);
    Frame([&] { batch->DrawLine(points, style, {}, &line); });
    EXPECT_EQ(CountRow(*this, 32, Green), 0);
}

TEST_P(Batch, LineWidthFollowsTheCurve) {
    const Vec2 points[] = {{-3, 0}, {3, 0}};
    // The curve runs over the line's length from 0 to 1 and gives the width in world units, here
    // from 0.5 to 2.
    AnimationCurve widths = AnimationCurve::Linear(0, 0.5f, 1, 2);
    LineStyle style;
    style.widthCurve = &widths;
    Frame([&] { batch->DrawLine(points, style, {}); });
    // Counts white pixels in the column at a world x, which is the line's thickness there. White
    // is the style's default colour, left unchanged above.
    auto column = [&](float worldX) {
        int n = 0;
        const int x = static_cast<int>(camera.WorldToScreen({worldX, 0}).x);
        for (int y = 0; y < ViewSize; ++y) n += Near(Probe(x, y), {255, 255, 255, 255}, 8);
        return n;
    };
    // Width at t = 1/6 is 0.75 units (6 px), at t = 5/6 it is 1.75 units (14 px).
    EXPECT_NEAR(column(-2), 6, 1);
    EXPECT_NEAR(column(2), 14, 1);
}

TEST_P(Batch, PolygonFillsConcaveOutlines) {
    // An L shape, clockwise: the notch must stay empty.
    const Vec2 outline[] = {{-3, -3}, {-3, 3}, {-1, 3}, {-1, -1}, {3, -1}, {3, -3}};
    Frame([&] { batch->DrawPolygon(outline, {0, 0, 1, 1}, {}); });
    EXPECT_TRUE(Near(ProbeWorld({-2, 2}), Blue));
    EXPECT_TRUE(Near(ProbeWorld({2, -2}), Blue));
    EXPECT_TRUE(Near(ProbeWorld({-2, -2}), Blue));
    // (1, 1) is within the outline's bounding box but outside the L, so a fill of the box would
    // fail here.
    EXPECT_TRUE(Near(ProbeWorld({1, 1}), Black)) << "notch";
}

TEST_P(Batch, FadeOverlayEnds) {
    auto green = Solid(Green);
    Sprite g = WholeSprite(*green);
    // 4 texels at 0.25 per unit make 16 units, twice the 8 units the view shows.
    g.pixelsPerUnit = 0.25f;  // covers the view
    Material fade(MaterialLook::Fade, {0, 0, 0, 1});
    // Draws a whole frame at one fade value and returns its centre pixel. The material is shared
    // between calls, so _Invert, once set below, stays on for the later ones.
    auto frameWith = [&](float alphaClip) {
        fade.SetFloat("_AlphaClip", alphaClip);
        Frame([&] {
            batch->DrawOverlay(fade, {100, 0});  // submitted first, still on top
            batch->DrawSprite(g, SpriteDraw{}, {});
        });
        return Probe(32, 32);
    };
    EXPECT_TRUE(Near(frameWith(0), Green)) << "clear at 0";
    EXPECT_TRUE(Near(frameWith(1), Black)) << "hidden at 1";
    // Halfway, black covers half of the green: 255 / 2 is about 128.
    EXPECT_TRUE(Near(frameWith(0.5f), {0, 128, 0, 255}, 4)) << Str(frameWith(0.5f));
    fade.SetFloat("_Invert", 1);
    EXPECT_TRUE(Near(frameWith(1), Green)) << "inverted: clear at 1";
    EXPECT_TRUE(Near(frameWith(0), Black)) << "inverted: hidden at 0";
}

TEST_P(Batch, GlowAddsLight) {
    auto grey = Solid({100, 100, 100, 255});
    Sprite s = WholeSprite(*grey);
    Material glow(MaterialLook::Glow);
    Frame([&] {
        batch->DrawSprite(s, SpriteDraw{}, {});
        // Order 1 draws the glow after the plain sprite. Its colour is added, 100 + 100 = 200,
        // where an ordinary opaque draw would leave 100.
        batch->DrawSprite(s, SpriteDraw{}, {0, 1}, &glow);
    });
    EXPECT_TRUE(Near(Probe(32, 32), {200, 200, 200, 255}, 4)) << Str(Probe(32, 32));
}

TEST_P(Batch, PointAndBilinearFilteringOnATwoByTwoTexture) {
    // Black and white columns, stretched over the whole view.
    const std::uint8_t px[16] = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    auto t = Texture::Create(2, 2, TextureFormat::RGBA32, FilterMode::Point);
    t->UploadRGBA(px);
    // 8×8 units fill the view, so each texel covers 32 pixels and the hard edge lies at x = 32.
    auto draw = [&] { Frame([&] { batch->DrawTexture(*t, {0, 0}, {8, 8}, 0, Color::White(), {}); }); };

    draw();
    EXPECT_TRUE(Near(Probe(29, 32), Black)) << "point: hard edge " << Str(Probe(29, 32));
    EXPECT_TRUE(Near(Probe(34, 32), {255, 255, 255, 255}));

    t->SetFilter(FilterMode::Bilinear);
    draw();
    // Texel centres sit at x = 16 and 48; halfway between them the value is about half.
    EXPECT_TRUE(Near(Probe(8, 32), Black, 6));
    const Color32 mid = Probe(32, 32);
    EXPECT_GT(mid.r, 100) << Str(mid);
    EXPECT_LT(mid.r, 160) << Str(mid);
    // x = 24 is a quarter of the way from 16 to 48, so about 64: above black, but darker than the
    // middle.
    const Color32 quarter = Probe(24, 32);
    EXPECT_GT(quarter.r, 40) << Str(quarter);
    EXPECT_LT(quarter.r, mid.r);
}

TEST_P(Batch, OneChannelMaskShowsTintedAlpha) {
    // Rows from the bottom: byte 0 is the bottom-left texel.
    auto mask = Texture::Create(2, 2, TextureFormat::R8, FilterMode::Point);
    const std::uint8_t bytes[4] = {255, 0, 0, 0};
    ASSERT_TRUE(mask->Upload(bytes));
    // The texture supplies only coverage and the material the colour: a byte of 255 shows red, 0
    // shows the background.
    Material fog(MaterialLook::Mask, {1, 0, 0, 1});
    auto draw = [&] { Frame([&] { batch->DrawTexture(*mask, {0, 0}, {8, 8}, 0, Color::White(), {}, &fog); }); };
    draw();
    EXPECT_TRUE(Near(Probe(16, 16), Red)) << "bottom-left is byte 0";
    EXPECT_TRUE(Near(Probe(48, 16), Black));
    EXPECT_TRUE(Near(Probe(16, 48), Black));

    fog.SetFloat("_Invert", 1);
    draw();
    EXPECT_TRUE(Near(Probe(16, 16), Black));
    // With _Invert set the zero bytes show instead, so the three other quarters turn red.
    EXPECT_TRUE(Near(Probe(48, 48), Red));

    // A whole-buffer upload replaces the picture on the next draw.
    const std::uint8_t next[4] = {0, 0, 0, 255};
    ASSERT_TRUE(mask->Upload(next));
    fog.SetFloat("_Invert", 0);
    draw();
    EXPECT_TRUE(Near(Probe(48, 48), Red));
    EXPECT_TRUE(Near(Probe(16, 16), Black));

    LogCapture cap;
    // A 2×2 one-channel texture needs exactly 4 bytes; 3 must be refused with an error.
    const std::uint8_t wrong[3] = {};
    EXPECT_FALSE(mask->Upload(wrong));
    EXPECT_EQ(cap.CountLevel(LogLevel::Error), 1);
    EXPECT_EQ(mask->Pixels()[3], 255) << "a refused upload leaves the texture as it was";
}

TEST_P(Batch, RotatedCamera) {
    auto red = Solid(Red);
    Sprite r = WholeSprite(*red);
    // Set before Frame, because the camera is handed to the batch in Begin.
    camera.rotation = 90;
    // Turning the camera counter-clockwise turns the world clockwise on screen: a point to
    // the right of the camera appears below the centre.
    Frame([&] { batch->DrawSprite(r, SpriteDraw{{2, 0}}, {}); });
    // The point is 2 units from the centre, 16 pixels, so it lands at (32, 32 - 16).
    EXPECT_TRUE(Near(Probe(32, 16), Red)) << Str(Probe(32, 16));
    EXPECT_TRUE(Near(Probe(48, 32), Black));
    // The camera's own mapping must give the same place as the drawn picture, or probes by world
    // point would miss.
    const Vec2 s = camera.WorldToScreen({2, 0});
    EXPECT_NEAR(s.x, 32, 1e-3f);
    EXPECT_NEAR(s.y, 16, 1e-3f);
}

TEST_P(Batch, ScreenshotRoundTrip) {
    auto red = Solid(Red);
    Sprite r = WholeSprite(*red);
    // A red sprite on a blue ground, so swapped colour channels in the saved file would show.
    Frame([&] { batch->DrawSprite(r, SpriteDraw{}, {}); }, {0, 0, 1, 1});
    // The process id and backend name keep parallel runs from writing to the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quibo_shot_" + std::to_string(::getpid()) + BackendName(GetParam()) + ".png")).string();
    ASSERT_TRUE(device.SaveScreenshotPNG(path));
    Image back;
    ASSERT_TRUE(back.LoadPNG(path));
    // Removed before the pixel checks, so a failed check leaves no file behind.
    std::remove(path.c_str());
    EXPECT_EQ(back.Width(), ViewSize);
    EXPECT_TRUE(Near(back.At(32, 32), Red));
    EXPECT_TRUE(Near(back.At(2, 2), Blue));
}

// Auto may itself end up on the software surface where no other renderer is available; naming
// SoftwareSurface makes sure that path is tested everywhere.
INSTANTIATE_TEST_SUITE_P(Backends, Batch, ::testing::Values(RenderBackend::Auto, RenderBackend::SoftwareSurface),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

}  // namespace
}  // namespace quibo::test
