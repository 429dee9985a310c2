/*
 * Opens small hidden devices and checks what survives between frames and between devices, and how
 * window input is read. Each test opens its own device through the same 32×32 settings. Frames are
 * cleared to a known colour, sometimes with one sprite, and read back as pixels. A device holds a
 * readable frame only if keepLastFrame was set before opening or a copy was requested before the
 * frame began.
 */
#include "engine/render/RenderDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/Log.h"

namespace quibo::test {
namespace {

RenderDeviceSettings Small(RenderBackend backend) {
    RenderDeviceSettings s;
    s.width = s.height = 32;
    s.hidden = true;
    s.vsync = false;
    s.highDpi = false;
    s.backend = backend;
    return s;
}

// Each clear uses a different colour, so the colour read back tells which frame was kept.
TEST(RenderDevice, FramesAreKeptOnlyWhenAsked) {
    RenderDevice device;
    ASSERT_TRUE(device.Open(Small(RenderBackend::Auto)));
    Image frame;
    EXPECT_FALSE(device.ReadPixels(frame)) << "nothing drawn yet";
    {
        // The capture lives in its own block, so the single expected error is counted apart from
        // the rest of the test.
        LogCapture cap;
        EXPECT_FALSE(device.SaveScreenshotPNG("/nonexistent/x.png"));
        EXPECT_EQ(cap.CountLevel(LogLevel::Error), 1);
    }
    device.BeginFrame({1, 0, 0, 1});
    device.EndFrame();
    EXPECT_FALSE(device.ReadPixels(frame)) << "keepLastFrame is off";

    device.RequestFrameCopy();
    device.BeginFrame({0, 1, 0, 1});
    device.EndFrame();
    ASSERT_TRUE(device.ReadPixels(frame));
    EXPECT_TRUE(Near(frame.At(5, 5), Green));

    // One-shot: the next frame is not copied, the kept one stays.
    device.BeginFrame({0, 0, 1, 1});
    device.EndFrame();
    ASSERT_TRUE(device.ReadPixels(frame));
    EXPECT_TRUE(Near(frame.At(5, 5), Green));
}

TEST(RenderDevice, TextureOutlivesItsRenderer) {
    auto red = RenderFixture::Solid(Red);
    Sprite s = RenderFixture::WholeSprite(*red);
    // 4 texels at 0.25 per unit make a sprite 16 units wide, centred on the origin, so the centre
    // pixel (16, 16) is well inside it.
    s.pixelsPerUnit = 0.25f;
    for (int round = 0; round < 2; ++round) {
        // The texture's device copy died with the first renderer; the second must make its own.
        RenderDeviceSettings settings = Small(round == 0 ? RenderBackend::Auto : RenderBackend::SoftwareSurface);
        settings.keepLastFrame = true;
        RenderDevice device;
        ASSERT_TRUE(device.Open(settings));
        Camera2D camera;
        camera.SetViewport(device.PixelWidth(), device.PixelHeight());
        SpriteBatch batch(device);
        device.BeginFrame({0, 0, 0, 1});
        batch.Begin(camera);
        batch.DrawSprite(s, SpriteDraw{}, {});
        batch.End();
        device.EndFrame();
        EXPECT_TRUE(Near(device.LastFrame().At(16, 16), Red)) << "round " << round;
    }
    // And destroying the texture after both renderers are gone is harmless.
    red.reset();
}

TEST(RenderDevice, FullscreenToggleKeys) {
    RenderDevice device;
    ASSERT_TRUE(device.Open(Small(RenderBackend::Auto)));
    // The software surface has no window to make fullscreen, so there is nothing to toggle.
    if (!device.Window()) GTEST_SKIP() << "no window on this machine (software surface)";
    auto key = [&](SDL_Keycode sym, Uint16 mod, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return device.HandleEvent(e);
    };
    EXPECT_FALSE(key(SDLK_RETURN, KMOD_NONE)) << "Enter alone is the game's";
    EXPECT_FALSE(key(SDLK_F11, KMOD_NONE, true)) << "a held key does not flicker the window";
    EXPECT_TRUE(key(SDLK_F11, KMOD_NONE));
    const bool afterF11 = device.IsFullscreen();
    EXPECT_TRUE(key(SDLK_RETURN, KMOD_LALT));
    // Compared with the state F11 left behind, not with a fixed value: Alt+Enter must flip
    // whatever that was.
    EXPECT_NE(device.IsFullscreen(), afterF11);
    EXPECT_GT(device.PixelWidth(), 0);
}

TEST(RenderDevice, WindowPointsBecomeBottomLeftPixels) {
    RenderDevice device;
    ASSERT_TRUE(device.Open(Small(RenderBackend::Auto)));
    const Vec2 topLeft = device.WindowToScreen({0, 0});
    EXPECT_FLOAT_EQ(topLeft.x, 0);
    EXPECT_FLOAT_EQ(topLeft.y, static_cast<float>(device.PixelHeight()));
    const Vec2 p = device.WindowToScreen({8, 24});
    // Window y runs down over 32 points and screen y runs up in pixels. At one pixel per point, 24
    // points down is 32 - 24 = 8 pixels up; the ratio covers denser displays.
    EXPECT_FLOAT_EQ(p.y, device.PixelHeight() - 24.0f * device.PixelHeight() / 32.0f);
}

}  // namespace
}  // namespace quibo::test
