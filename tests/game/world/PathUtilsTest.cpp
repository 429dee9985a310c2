#include "game/world/PathUtils.h"

#include <gtest/gtest.h>

namespace quibo {
namespace {

const std::vector<Vec2> kBent = {{0, 0}, {3, 4}, {3, 10}};

TEST(PathUtilsTest, Length) {
    EXPECT_EQ(PathUtils::CalculatePathLength(nullptr), 0.0f);
    EXPECT_EQ(PathUtils::CalculatePathLength(std::vector<Vec2>{}), 0.0f);
    EXPECT_EQ(PathUtils::CalculatePathLength(std::vector<Vec2>{{5, 5}}), 0.0f);
    EXPECT_FLOAT_EQ(PathUtils::CalculatePathLength(kBent), 11.0f);
}

TEST(PathUtilsTest, PointAtDistance) {
    struct Case {
        std::vector<Vec2> path;
        float distance;
        Vec2 expected;
    };
    const Case cases[] = {
        {{}, 3, {0, 0}},
        {{{2, 7}}, -4, {2, 7}},
        {{{2, 7}}, 100, {2, 7}},
        {kBent, -1, {0, 0}},
        {kBent, 50, {3, 10}},
        {kBent, 5, {3, 4}},  // an inner point is the end of the earlier segment
        {kBent, 8, {3, 7}},
        {{{1, 1}, {1, 1}, {4, 1}}, 0, {1, 1}},  // zero-length first segment, no division by zero
    };
    for (const auto& c : cases) {
        Vec2 p = PathUtils::GetPointAtDistance(c.path, c.distance);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5) << "distance " << c.distance;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5) << "distance " << c.distance;
    }
    EXPECT_EQ(PathUtils::GetPointAtDistance(nullptr, 1), Vec2(0, 0));
}

TEST(PathUtilsTest, ClosestDistance) {
    const std::vector<Vec2> straight = {{0, 0}, {10, 0}};
    EXPECT_EQ(PathUtils::GetClosestDistanceOnPath(std::vector<Vec2>{{1, 1}}, {0, 0}), 0.0f);
    EXPECT_EQ(PathUtils::GetClosestDistanceOnPath(nullptr, {0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(PathUtils::GetClosestDistanceOnPath(straight, {5, 3}), 5.0f);
    EXPECT_FLOAT_EQ(PathUtils::GetClosestDistanceOnPath(straight, {15, 1}), 10.0f);
    EXPECT_FLOAT_EQ(PathUtils::GetClosestDistanceOnPath(straight, {-3, -1}), 0.0f);
    // A U: both arms are 1 away from (1, 5); the earlier arm wins.
    const std::vector<Vec2> u = {{0, 10}, {0, 0}, {2, 0}, {2, 10}};
    EXPECT_FLOAT_EQ(PathUtils::GetClosestDistanceOnPath(u, {1, 5}), 5.0f);
    // A zero-length segment adds nothing and, when nearest, maps to its own start.
    const std::vector<Vec2> dup = {{0, 0}, {4, 0}, {4, 0}, {4, 4}};
    EXPECT_FLOAT_EQ(PathUtils::CalculatePathLength(dup), 8.0f);
    EXPECT_FLOAT_EQ(PathUtils::GetClosestDistanceOnPath(dup, {4, 2}), 6.0f);
    EXPECT_FLOAT_EQ(PathUtils::GetClosestDistanceOnPath(dup, {5, -1}), 4.0f);
}

}  // namespace
}  // namespace quibo
