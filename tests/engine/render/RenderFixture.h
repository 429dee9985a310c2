/*
 * Gives render tests a device, a camera and a sprite batch for one backend, and helpers to draw a
 * frame and read its pixels. SetUp opens the device first, since the camera's viewport and the
 * batch depend on it. A test passes its draw calls to Frame, then probes the result, which stays
 * readable because keepLastFrame is on. Colours are compared with a tolerance, as backends may
 * round differently.
 */
#pragma once
// A tiny headless drawing target for pixel probes: 64×64 pixels, 8 pixels per world unit
// (camera half-height 4), world origin at the centre. Runs on the offscreen OpenGL renderer
// when it is available and on the software renderer otherwise.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/Camera2D.h"
#include "engine/render/Image.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace quibo::test {

constexpr int ViewSize = 64;

inline const char* BackendName(RenderBackend b) { return b == RenderBackend::SoftwareSurface ? "Software" : "Default"; }

class RenderFixture : public ::testing::TestWithParam<RenderBackend> {
protected:
    void SetUp() override {
        RenderDeviceSettings settings;
        settings.width = settings.height = ViewSize;
        settings.hidden = true;
        settings.vsync = false;
        settings.highDpi = false;
        settings.keepLastFrame = true;
        settings.backend = GetParam();
        ASSERT_TRUE(device.Open(settings));
        // Probes use fixed pixel positions, so a drawable of another size would make them miss.
        ASSERT_EQ(device.PixelWidth(), ViewSize);
        camera.SetViewport(device.PixelWidth(), device.PixelHeight());
        camera.orthographicSize = 4;
        camera.position = {0, 0, -10};
        batch = std::make_unique<SpriteBatch>(device);
    }

    /// Pixel at screen point (x, y), origin bottom-left like the camera's screen points.
    Color32 Probe(int x, int y) const { return device.LastFrame().At(x, ViewSize - 1 - y); }
    // Fractions are cut off, not rounded: world (0, 0) gives pixel (32, 32), the one up and right
    // of the exact centre.
    Color32 ProbeWorld(Vec2 world) const {
        Vec2 s = camera.WorldToScreen(world);
        return Probe(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    template <typename Draw>
    void Frame(const Draw& draw, Color clear = {0, 0, 0, 1}) {
        // The draw callback must run between the batch's Begin and End, and End must come before
        // EndFrame so the batch's output is part of the kept frame.
        device.BeginFrame(clear);
        batch->Begin(camera);
        draw();
        batch->End();
        device.EndFrame();
    }

public:
    static std::unique_ptr<Texture> Solid(Color32 c, int size = 4) {
        auto t = Texture::Create(size, size, TextureFormat::RGBA32, FilterMode::Point);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
        for (std::size_t i = 0; i < px.size(); i += 4) px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = c.a;
        t->UploadRGBA(px);
        return t;
    }
    /// A one-world-unit sprite covering all of `texture`.
    static Sprite WholeSprite(const Texture& texture, Vec2 pivot = {0.5f, 0.5f}) {
        Sprite s;
        // The sprite holds only a pointer, so the texture must outlive it.
        s.texture = &texture;
        s.rect = {0, 0, texture.Width(), texture.Height()};
        s.pivot = pivot;
        // Width alone sets the scale: a 16×8 texture becomes 1 × 0.5 units.
        s.pixelsPerUnit = static_cast<float>(texture.Width());
        return s;
    }

public:
    RenderDevice device;
    Camera2D camera;
    // Declared after the device, so it is destroyed before the device it was built on.
    std::unique_ptr<SpriteBatch> batch;
};

// Compares red, green and blue one by one and ignores alpha.
inline bool Near(Color32 a, Color32 b, int tolerance = 3) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance;
}

inline std::string Str(Color32 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) + ")";
}

constexpr Color32 Black{0, 0, 0, 255};
constexpr Color32 Red{255, 0, 0, 255};
constexpr Color32 Blue{0, 0, 255, 255};
constexpr Color32 Green{0, 255, 0, 255};

}  // namespace quibo::test
