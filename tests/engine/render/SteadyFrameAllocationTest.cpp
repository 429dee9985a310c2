// Counts C++ heap allocations made by the batcher during a steady frame: there must be none.
#include "RenderFixture.h"

#include <cmath>

#include "engine/anim/AnimationCurve.h"
#include "engine/render/Material.h"
#include "tests/support/AllocationCounter.h"

namespace quibo::test {
namespace {

using SteadyFrame = RenderFixture;

TEST_P(SteadyFrame, DoesNotAllocate) {
    auto red = Solid(Red);
    Sprite s = WholeSprite(*red);
    auto mask = Texture::Create(8, 8, TextureFormat::R8, FilterMode::Bilinear);
    std::vector<std::uint8_t> bytes(64, 128);
    Material line(MaterialLook::Line), fade(MaterialLook::Fade, {0, 0, 0, 1}), glow(MaterialLook::Glow), fog(MaterialLook::Mask);
    AnimationCurve widths;
    widths.Reserve(3);
    const Vec2 path[] = {{-3, -1}, {0, 1}, {3, -1}};
    const Vec2 shape[] = {{-2, -2}, {2, -2}, {2, 2}, {0, 0.5f}, {-2, 2}};

    auto frame = [&](int n) {
        // What components do every frame: rebuild a width curve, move parameters, upload a mask.
        const Keyframe keys[] = {{0, 0.1f, 0, 0}, {0.5f, 0.3f + 0.01f * n, 0, 0}, {1, 0.1f, 0, 0}};
        widths.SetKeys(keys);
        line.SetFloat(Material::ClipID(), 0.1f * (n % 10));
        fade.SetFloat(Material::AlphaClipID(), 0.5f);
        bytes[static_cast<std::size_t>(n % 64)] ^= 0xff;
        mask->Upload(bytes);
        LineStyle style;
        style.widthCurve = &widths;
        Frame([&] {
            for (int i = 0; i < 200; ++i) batch->DrawSprite(s, SpriteDraw{{(i % 7) - 3.0f, (i % 5) - 2.0f}, i * 3.0f}, {i % 3, -i});
            batch->DrawLine(path, style, {1, 0}, &line);
            batch->DrawPolygon(shape, {0, 1, 0, 0.5f}, {0, 3});
            batch->DrawSprite(s, SpriteDraw{}, {2, 0}, &glow);
            batch->DrawTexture(*mask, {0, 0}, {4, 4}, 0, Color::White(), {3, 0}, &fog);
            batch->DrawOverlay(fade, {4, 0});
        });
    };
    for (int n = 0; n < 3; ++n) frame(n);
    const long before = AllocationCount();
    for (int n = 3; n < 6; ++n) frame(n);
    EXPECT_EQ(AllocationCount() - before, 0);
}

TEST_P(SteadyFrame, AFrameDenserThanAnyBeforeItDoesNotAllocate) {
    // A walk brings a denser view into sight long after the scene started: up to the level's
    // busiest frame (about 9,700 vertices and 21,500 indices in 130 items), the batcher has
    // the room already.
    auto red = Solid(Red);
    auto blue = Solid(Blue);
    Sprite r = WholeSprite(*red), b = WholeSprite(*blue);
    std::vector<MeshVertex> ground(9000);
    std::vector<int> triangles(21000);
    for (std::size_t i = 0; i < ground.size(); ++i) ground[i] = {{-4.0f + 8.0f * (i % 90) / 90, -4.0f + (i / 90) * 0.02f}, {0, 0}};
    for (std::size_t i = 0; i < triangles.size(); ++i) triangles[i] = static_cast<int>((i / 3 + i % 3) % ground.size());
    std::vector<Vec2> path(300), outline(100);
    for (std::size_t i = 0; i < path.size(); ++i) path[i] = {-4.0f + 0.025f * i, std::sin(0.1f * i)};
    for (std::size_t i = 0; i < outline.size(); ++i) outline[i] = {2 * std::cos(0.0628f * i), 2 * std::sin(0.0628f * i)};
    // The batcher's allocations only: the GL driver compiles its shaders for the new state
    // inside the present (thousands of allocations, once), which is not ours to count.
    auto frame = [&](int sprites, bool dense) {
        device.BeginFrame({0, 0, 0, 1});
        const long before = AllocationCount();
        batch->Begin(camera);
        // Out of order, so the sorted copy is made too.
        for (int i = 0; i < sprites; ++i)
            batch->DrawSprite(i % 2 ? b : r, SpriteDraw{{(i % 9) - 4.0f, (i % 7) - 3.0f}, i * 1.0f}, {(i * 7) % 5, -i});
        if (dense) {
            batch->DrawMesh(nullptr, ground, triangles, {2, 0});
            // The first line and polygon this batcher draws (a drag's line appears mid-play).
            batch->DrawLine(path, LineStyle{}, {3, 0});
            batch->DrawPolygon(outline, {0, 1, 0, 0.5f}, {3, 1});
        }
        batch->End();
        const long made = AllocationCount() - before;
        device.EndFrame();
        return made;
    };
    frame(8, false);
    frame(8, false);
    EXPECT_EQ(frame(128, true), 0);
    EXPECT_GE(batch->LastStats().vertices, 9000);
}

INSTANTIATE_TEST_SUITE_P(Backends, SteadyFrame, ::testing::Values(RenderBackend::Auto, RenderBackend::SoftwareSurface),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

}  // namespace
}  // namespace quibo::test
