// Counts C++ heap allocations made by the batcher during a steady frame: there must be none.
#include "RenderFixture.h"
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

INSTANTIATE_TEST_SUITE_P(Backends, SteadyFrame, ::testing::Values(RenderBackend::Auto, RenderBackend::SoftwareSurface),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

}  // namespace
}  // namespace quibo::test
