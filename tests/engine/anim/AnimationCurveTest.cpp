/*
 * Checks curve evaluation, key editing, storage reuse and JSON reading of AnimationCurve. A table
 * of small curves, each with one time and one expected value, feeds a single parameterised test,
 * while the plain tests build curves through factories, AddKey, SetKeys or JSON and then judge
 * them mostly by what Evaluate returns. The tests share no state, since each builds its own
 * curves. Expected values are worked by hand from the Hermite form, so a changed tangent or hold
 * rule shows up as a wrong number.
 */
#include "engine/anim/AnimationCurve.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quibo {
namespace {

// As an out-tangent this turns a segment into a step: the table row using it still expects the
// left value 1 at time 0.9, though the right key is 3.
constexpr float Inf = std::numeric_limits<float>::infinity();

// Keys are written as time, value, in-tangent, out-tangent; swapping the last two would break the
// rows that tell the two tangents apart.
struct CurveCase {
    const char* name;
    std::vector<Keyframe> keys;
    float time;
    float expected;
};

class CurveCases : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveCases, Evaluates) {
    const CurveCase& c = GetParam();
    // Keys go in exactly as the row lists them, so the unsorted row relies on the constructor to
    // sort.
    AnimationCurve curve(c.keys);
    EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f) << c.name;
}

// Hermite with dt = 2 between (0,0,out 1) and (2,4,in 0): at s = 0.5,
// h00=0.5 h10=0.125 h01=0.5 h11=-0.125 -> 0 + 0.125*2*1 + 2 + 0 = 2.25.
INSTANTIATE_TEST_SUITE_P(Table, CurveCases, ::testing::Values(
    CurveCase{"empty curve is zero", {}, 3.0f, 0.0f},
    CurveCase{"single key everywhere", {{1, 7, 5, 5}}, -10.0f, 7.0f},
    CurveCase{"single key after", {{1, 7, 5, 5}}, 10.0f, 7.0f},
    CurveCase{"held before first key, ignoring its tangent", {{1, 2, 3, 3}, {2, 4, 0, 0}}, 0.0f, 2.0f},
    CurveCase{"held after last key, ignoring its tangent", {{1, 2, 0, 0}, {2, 4, 9, 9}}, 5.0f, 4.0f},
    CurveCase{"exactly on first key", {{1, 2, 0, 0}, {2, 4, 0, 0}}, 1.0f, 2.0f},
    CurveCase{"exactly on an inner key", {{0, 0, 0, 0}, {1, 5, 3, 3}, {2, 0, 0, 0}}, 1.0f, 5.0f},
    CurveCase{"linear tangents give a straight line", {{0, 0, 2, 2}, {1, 2, 2, 2}}, 0.25f, 0.5f},
    CurveCase{"flat tangents ease: midpoint is the mean", {{0, 0, 0, 0}, {1, 10, 0, 0}}, 0.5f, 5.0f},
    CurveCase{"flat tangents ease: quarter is smoothstep", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.25f, 0.15625f},
    CurveCase{"tangents scale with segment length", {{0, 0, 0, 1}, {2, 4, 0, 0}}, 1.0f, 2.25f},
    CurveCase{"in-tangent of the right key is used", {{0, 0, 0, 0}, {1, 0, 4, 0}}, 0.5f, -0.5f},
    CurveCase{"out-tangent of the left key is used", {{0, 0, 0, 4}, {1, 0, 0, 0}}, 0.5f, 0.5f},
    CurveCase{"second segment of three keys", {{0, 0, 0, 0}, {1, 1, 0, 0}, {3, 3, 0, 0}}, 2.0f, 2.0f},
    CurveCase{"infinite tangent steps (holds left value)", {{0, 1, 0, Inf}, {1, 3, 0, 0}}, 0.9f, 1.0f},
    CurveCase{"unsorted keys are sorted", {{2, 4, 0, 0}, {0, 0, 0, 0}}, 1.0f, 2.0f},
    CurveCase{"negative times", {{-2, -1, 0, 0}, {-1, 1, 0, 0}}, -1.5f, 0.0f}));

TEST(AnimationCurve, FactoriesAndSmoothedKeys) {
    // From (0, 1) to (2, 5) the slope is 2, so time 0.5 gives 1 + 0.5 * 2 = 2, and time 3 lies
    // past the end and holds 5.
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(0, 1, 2, 5).Evaluate(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(0, 1, 2, 5).Evaluate(3.0f), 5.0f);
    EXPECT_FLOAT_EQ(AnimationCurve::Constant(0, 1, 0.3f).Evaluate(0.7f), 0.3f);
    EXPECT_FLOAT_EQ(AnimationCurve::EaseInOut(0, 0, 1, 1).Evaluate(0.5f), 0.5f);

    // Smoothed keys on a straight line reproduce the line exactly.
    AnimationCurve curve;
    curve.AddKey(0, 0);
    curve.AddKey(2, 4);
    // Added last but lying between the others, this key must land at index 1. It is never smoothed
    // explicitly, yet its in-tangent is expected to be 2, so AddKey has to derive tangents from
    // the neighbours.
    curve.AddKey(1, 2);
    // The end keys are smoothed once the middle key exists, so their tangents follow the final
    // neighbours.
    curve.SmoothTangents(0);
    curve.SmoothTangents(2);
    ASSERT_EQ(curve.Length(), 3);
    EXPECT_FLOAT_EQ(curve[1].inTangent, 2.0f);
    EXPECT_NEAR(curve.Evaluate(0.5f), 1.0f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(1.7f), 3.4f, 1e-5f);

    // A peak's smoothed tangent is flat; weight 1 flattens any key.
    AnimationCurve peak{{0, 0, 0, 0}, {1, 1, 5, 5}, {2, 0, 0, 0}};
    // The slopes on either side are 1 and -1, which cancel to 0 and replace the given tangents of
    // 5.
    peak.SmoothTangents(1);
    EXPECT_FLOAT_EQ(peak[1].outTangent, 0.0f);
    AnimationCurve slope{{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}};
    // Both neighbouring slopes are 1 here, so the 0 expected below comes from the weight and not
    // from the keys.
    slope.SmoothTangents(1, 1.0f);
    EXPECT_FLOAT_EQ(slope[1].inTangent, 0.0f);
}

TEST(AnimationCurve, EditingKeys) {
    AnimationCurve curve{{0, 0, 0, 0}, {1, 1, 0, 0}};
    EXPECT_EQ(curve.AddKey(Keyframe{1, 9, 0, 0}), 1) << "same time replaces";
    EXPECT_EQ(curve.Length(), 2);
    EXPECT_FLOAT_EQ(curve.Evaluate(5), 9.0f);
    // Moving the key from time 0 to time 3 carries it past the key at time 1, so the returned
    // index is its new place, 1, and the curve now runs from 9 to -1.
    EXPECT_EQ(curve.MoveKey(0, Keyframe{3, -1, 0, 0}), 1);
    EXPECT_FLOAT_EQ(curve.Evaluate(0), 9.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(4), -1.0f);
    // An index outside the curve is answered with -1.
    EXPECT_EQ(curve.MoveKey(7, Keyframe{}), -1);
    curve.RemoveKey(0);
    // One key is left by now, so index 5 is out of range and the removal must change nothing.
    curve.RemoveKey(5);
    EXPECT_EQ(curve.Length(), 1);
}

TEST(AnimationCurve, RebuildingEveryFrameReusesStorage) {
    AnimationCurve curve;
    // Room for four keys covers the three set per frame, so SetKeys has no need to grow the
    // storage and the data pointer must stay the same.
    curve.Reserve(4);
    const Keyframe* storage = curve.Keys().data();
    for (int frame = 0; frame < 100; ++frame) {
        Keyframe keys[3] = {{0, 0.1f * frame, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}};
        curve.SetKeys(keys);
        ASSERT_EQ(curve.Keys().data(), storage);
        // The first key's value changes each frame, which shows that the new keys really replaced
        // the old ones in the same storage.
        ASSERT_FLOAT_EQ(curve.Evaluate(0), 0.1f * frame);
    }
}

TEST(AnimationCurve, Json) {
    AnimationCurve curve;
    std::string error;
    ASSERT_TRUE(curve.FromJson(nlohmann::json::parse(
        R"({"keys":[{"time":0,"value":0,"inTangent":0,"outTangent":2},{"time":1,"value":2,"inTangent":2,"outTangent":2}]})"), &error))
        << error;
    EXPECT_NEAR(curve.Evaluate(0.5f), 1.0f, 1e-6f);

    AnimationCurve copy;
    ASSERT_TRUE(copy.FromJson(curve.ToJson()));
    EXPECT_EQ(copy.Keys().size(), 2u);
    EXPECT_EQ(copy[1], curve[1]);

    // The short form gives only time and value. Smoothing yields slope 1 along this line, hence
    // 1.5 at time 1.5; flat tangents would also pass at this midpoint.
    ASSERT_TRUE(curve.FromJson(nlohmann::json::parse("[[0,0],[1,1],[2,2]]")));
    EXPECT_NEAR(curve.Evaluate(1.5f), 1.5f, 1e-5f) << "short keys are smoothed";

    // In order: no key list, a time that is not a number, a key with one number, a key that is no
    // array or object, and a key without a time.
    const char* bad[] = {R"({"nokeys":1})", R"([{"time":"a","value":1}])", R"([[0]])", R"([3])", R"([{"value":1}])"};
    for (const char* text : bad) {
        AnimationCurve kept{{0, 5, 0, 0}};
        error.clear();
        EXPECT_FALSE(kept.FromJson(nlohmann::json::parse(text), &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_FLOAT_EQ(kept.Evaluate(0), 5.0f) << "a refused curve is left unchanged";
    }
}

}  // namespace
}  // namespace quibo
