/*
 * Checks the points that curve sampling produces, how sorting layer names turn into indices, and
 * finally a sampled curve drawn as a filled shape with an edge. The sampling tests reuse one
 * output vector, which each call refills. The expected values follow from the curve formulas, so
 * sample counts and midpoints can be worked out by hand. The drawing test runs on the shared
 * fixture, once per backend value.
 */
#include "engine/render/Spline.h"

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/SortingLayers.h"

namespace quibo {
namespace {

TEST(Spline, CatmullRomPassesThroughItsPoints) {
    const Vec2 square[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<Vec2> out;
    Spline::SampleCatmullRom(square, true, 4, out);
    // Four spans of 4 samples. A closed curve does not repeat its first point, and each corner
    // sits at a multiple of 4.
    ASSERT_EQ(out.size(), 16u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i * 4)], square[i]);
    // Between corners the closed curve bulges outward.
    EXPECT_LT(out[2].y, -1.0f);

    Spline::SampleCatmullRom(square, false, 4, out);
    // Open, there are three spans of 4 samples plus the last control point: 13.
    ASSERT_EQ(out.size(), 13u);
    EXPECT_EQ(out.back(), square[3]);
}

TEST(Spline, BezierWithZeroTangentsIsThePolygon) {
    const SplinePoint points[] = {{{0, 0}, {}, {}}, {{2, 0}, {}, {}}, {{2, 2}, {}, {}}};
    std::vector<Vec2> out;
    Spline::SampleBezier(points, false, 2, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_NEAR(out[1].x, 1, 1e-5f);
    EXPECT_NEAR(out[3].y, 1, 1e-5f);

    // Tangents pull the curve: a right tangent up lifts the first half.
    const SplinePoint arc[] = {{{0, 0}, {}, {0, 1}}, {{2, 0}, {0, 1}, {}}};
    Spline::SampleBezier(arc, false, 2, out);
    // Tangents are offsets from their point, so the control heights are 0, 1, 1, 0 and the middle
    // is (3·1 + 3·1) / 8 = 0.75.
    EXPECT_NEAR(out[1].y, 0.75f, 1e-5f);

    // Sampling the same curve again into the same vector must not reallocate.
    const std::size_t capacity = out.capacity();
    Spline::SampleBezier(arc, false, 2, out);
    EXPECT_EQ(out.capacity(), capacity);
    Spline::SampleBezier({}, true, 3, out);
    EXPECT_TRUE(out.empty());
}

TEST(SortingLayers, NamesResolveToDrawOrder) {
    const std::string names[] = {"Background", "Default", "Creature", "Creature", "HUD"};
    LogCapture cap;
    SortingLayers::Set(names);
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "Duplicate sorting layer Creature"));
    EXPECT_EQ(SortingLayers::IndexOf("Background"), 0);
    EXPECT_EQ(SortingLayers::IndexOf("Creature"), 2);
    // The second Creature takes no index, so HUD is 3 and not 4.
    EXPECT_EQ(SortingLayers::IndexOf("HUD"), 3);
    // An unknown name falls back to the index of Default, here 1.
    EXPECT_EQ(SortingLayers::IndexOf("Nope"), 1);
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "Unknown sorting layer Nope"));
    const std::string none[] = {"Back"};
    SortingLayers::Set(none);
    // A list without Default gets it in front, which moves Back to 1.
    EXPECT_EQ(SortingLayers::IndexOf("Default"), 0);
    EXPECT_EQ(SortingLayers::IndexOf("Back"), 1);
    // The layer list is static state; emptying it keeps these names out of later tests.
    SortingLayers::Set({});
}

}  // namespace

namespace test {
namespace {

using Shapes = RenderFixture;

TEST_P(Shapes, SplineShapeWithAnEdge) {
    const Vec2 controls[] = {{-2.5f, -2.5f}, {2.5f, -2.5f}, {2.5f, 2.5f}, {-2.5f, 2.5f}};
    std::vector<Vec2> outline;
    Spline::SampleCatmullRom(controls, true, 8, outline);
    LineStyle edge;
    edge.startWidth = edge.endWidth = 0.5f;
    edge.startColor = edge.endColor = {1, 0, 0, 1};
    edge.loop = true;
    Frame([&] {
        batch->DrawPolygon(outline, {0, 0, 1, 1}, {0, 0});
        // Order 1 puts the edge over the fill, which has order 0.
        batch->DrawLine(outline, edge, {0, 1});
    });
    EXPECT_TRUE(Near(ProbeWorld({0, 0}), Blue));
    // The curve through the corners bulges out to x = 3.125 halfway up the right side.
    EXPECT_NEAR(outline[12].x, 3.125f, 1e-4f);
    EXPECT_TRUE(Near(ProbeWorld(outline[12]), Red, 8));
    // Sample 28 is the middle of the last span, at x = -3.125. Scaled by 0.99 it is about -3.09,
    // still within the edge's half width of 0.25.
    EXPECT_TRUE(Near(ProbeWorld(outline[28] * 0.99f), Red, 8)) << "closing segment of the edge";
    // x = 2.6 lies outside the control square (2.5) but inside the edge's inner side (3.125 - 0.25
    // = 2.875).
    EXPECT_TRUE(Near(ProbeWorld({2.6f, 0}), Blue)) << "filled out to the curve, not the control polygon";
    EXPECT_TRUE(Near(ProbeWorld({3.8f, 3.8f}), Black));
}

INSTANTIATE_TEST_SUITE_P(Backends, Shapes, ::testing::Values(RenderBackend::Auto, RenderBackend::SoftwareSurface),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

}  // namespace
}  // namespace test
}  // namespace quibo
