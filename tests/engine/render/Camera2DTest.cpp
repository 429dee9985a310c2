/*
 * Checks the 2D camera's arithmetic with no window or render device. A test sets viewport, size
 * and position by hand, maps points between world and screen, and compares them with known numbers
 * or with the point it started from. Screen y grows upwards from the bottom left, while the pixel
 * transform has y growing downwards.
 */
#include "engine/render/Camera2D.h"

#include <gtest/gtest.h>

namespace quibo {
namespace {

TEST(Camera2D, ScreenPointsFromTheBottomLeft) {
    Camera2D camera;
    camera.SetViewport(1920, 1080);
    // Half the visible height in units, so 1080 pixels over 10 units give 108 per unit. The point
    // (11, -1) is one unit right of and above the centre: 960 + 108 = 1068 and 540 + 108 = 648.
    camera.orthographicSize = 5;
    camera.position = {10, -2, -10};
    EXPECT_FLOAT_EQ(camera.Aspect(), 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(camera.PixelsPerUnit(), 108.0f);

    struct Case {
        Vec2 world, screen;
    } cases[] = {
        {{10, -2}, {960, 540}},                        // centre
        {{10 - 5 * 1920.0f / 1080.0f, -7}, {0, 0}},    // bottom-left corner
        {{10 + 5 * 1920.0f / 1080.0f, 3}, {1920, 1080}},  // top-right corner
        {{11, -1}, {1068, 648}},
    };
    for (const Case& c : cases) {
        const Vec2 s = camera.WorldToScreen(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-2f);
        const Vec2 w = camera.ScreenToWorld(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
    }
    // z: distance in front of the camera, both ways.
    EXPECT_FLOAT_EQ(camera.WorldToScreenPoint({10, -2, 0}).z, 10.0f);
    // The camera stands at z = -10, so a depth of 10 leads back to z = 0.
    EXPECT_FLOAT_EQ(camera.ScreenToWorldPoint({960, 540, 10}).z, 0.0f);
}

TEST(Camera2D, RotationAboutTheViewAxis) {
    Camera2D camera;
    camera.SetViewport(100, 100);
    camera.orthographicSize = 5;  // 10 px per unit
    camera.position = {1, 1, -10};
    camera.rotation = 30;
    for (Vec2 w : {Vec2{1, 1}, Vec2{3, -2}, Vec2{-4, 0.5f}}) {
        const Vec2 back = camera.ScreenToWorld(camera.WorldToScreen(w));
        EXPECT_NEAR(back.x, w.x, 1e-4f);
        EXPECT_NEAR(back.y, w.y, 1e-4f);
    }
    // The camera's own up axis, turned 30° counter-clockwise, points straight up on screen.
    const Vec2 up = Vec2::Rotate({0, 2}, 30) + Vec2{1, 1};
    const Vec2 s = camera.WorldToScreen(up);
    EXPECT_NEAR(s.x, 50, 1e-3f);
    // Two units at 10 pixels each above the centre at 50.
    EXPECT_NEAR(s.y, 70, 1e-3f);
    // The pixel transform the batcher uses agrees, with y flipped for SDL.
    const Vec2 px = camera.WorldToPixels().Apply(up);
    EXPECT_NEAR(px.x, 50, 1e-3f);
    // The same point counted from the top: 100 - 70 = 30.
    EXPECT_NEAR(px.y, 30, 1e-3f);
}

TEST(Camera2D, RayThroughAScreenPointMeetsThePlaneBelowIt) {
    Camera2D camera;
    camera.SetViewport(200, 100);
    camera.orthographicSize = 2;
    camera.position = {3, 4, -10};
    // 100 pixels over 4 units give 25 per unit, so (150, 75) is 50 and 25 pixels from the centre,
    // or 2 and 1 units.
    const Ray ray = camera.ScreenPointToRay({150, 75});
    EXPECT_FLOAT_EQ(ray.direction.z, 1.0f);
    EXPECT_FLOAT_EQ(ray.direction.x, 0.0f);
    // The pointer formula: (o.x, o.y) + (r̂.x, r̂.y) × |o.z ÷ r.z|.
    EXPECT_NEAR(ray.origin.x, 3 + 2, 1e-4f);
    EXPECT_NEAR(ray.origin.y, 4 + 1, 1e-4f);
    // The ray starts 0.3 in front of the camera, not at its position.
    EXPECT_NEAR(ray.origin.z, -9.7f, 1e-4f);
}

TEST(Camera2D, VisibleBoundsGrowWhenRotated) {
    Camera2D camera;
    camera.SetViewport(200, 100);
    camera.orthographicSize = 1;
    WorldRect r = camera.VisibleBounds();
    EXPECT_FLOAT_EQ(r.max.x, 2);
    EXPECT_FLOAT_EQ(r.max.y, 1);
    camera.rotation = 90;
    r = camera.VisibleBounds();
    // A quarter turn swaps the half extents of 2 and 1.
    EXPECT_NEAR(r.max.x, 1, 1e-5f);
    EXPECT_NEAR(r.max.y, 2, 1e-5f);
}

TEST(Camera2D, ScreenSpaceCameraMapsUnitsToPixels) {
    Camera2D hud = Camera2D::ScreenSpace(640, 360);
    const Vec2 s = hud.WorldToScreen({100, 20});
    EXPECT_NEAR(s.x, 100, 1e-3f);
    EXPECT_NEAR(s.y, 20, 1e-3f);
}

TEST(Camera2D, ZeroViewportIsSafe) {
    Camera2D camera;
    camera.SetViewport(0, 0);
    // A width of 0 is reported as 1, and mapping a point must still give finite numbers.
    EXPECT_EQ(camera.PixelWidth(), 1);
    EXPECT_TRUE(camera.WorldToScreen({1, 1}).IsFinite());
}

}  // namespace
}  // namespace quibo
