// Input scripts: what parses, what is refused (naming the line), and how events reach the
// pointer frame by frame.
#include "engine/input/InputScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/input/Pointer.h"
#include "engine/platform/Screen.h"

namespace quibo {
namespace {

// Scripted input is checked in two halves: text that must fail to parse with an exact message, and
// text whose events are played into the global Pointer and read back through its queries. A played
// frame calls Pointer::BeginFrame first and the script's Apply after it. The last test leaves
// scripts out and feeds the Pointer unusual coordinates directly.
TEST(InputScriptTest, BadLinesAreRefusedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 down 1 2\n1 jump 3 4\n", "line 2: unknown event \"jump\""},
        {"x down 1 2\n", "line 1: bad number"},
        {"-1 down 1 2\n", "line 1: bad number"},
        {"3 down 1\n", "line 1: expected FRAME down|move|up|rdown|rup X Y"},
        {"3 up 1 2 3\n", "line 1: unexpected \"3\""},
        {"3 up nan 2\n", "line 1: bad number"},
    };
    for (const auto& c : cases) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(InputScriptTest, EventsReachThePointerInTheirFrames) {
    InputScript s;
    std::string error;
    // Frames 2, 2, 4, 3 have to become 2, 2, 3, 4. The two events of frame 2 must keep their
    // order: a release applied before its press would leave the button held.
    ASSERT_TRUE(s.Parse("# comment\n\n2 down 10 20  # press\n2 up 10 20\n4 rdown 5 5\n3 move 30 40\n", error)) << error;
    ASSERT_EQ(s.Events().size(), 4u);
    EXPECT_EQ(s.Events()[2].frame, 3) << "sorted by frame";
    Pointer::Reset();
    for (long f = 0; f < 5; ++f) {
        Pointer::BeginFrame();
        s.Apply(f);
        if (f == 2) {
            EXPECT_TRUE(Pointer::GetButtonDown(Pointer::Primary));
            EXPECT_TRUE(Pointer::GetButtonUp(Pointer::Primary)) << "a tap within one frame is both";
            EXPECT_FALSE(Pointer::GetButton(Pointer::Primary));
        } else if (f == 3) {
            EXPECT_FALSE(Pointer::GetButtonDown(Pointer::Primary));
            EXPECT_EQ(Pointer::Position(), Vec2(30, 40));
        } else if (f == 4) {
            EXPECT_TRUE(Pointer::GetButton(Pointer::Secondary));
        }
    }
    Pointer::Reset();
}

}  // namespace
}  // namespace quibo

namespace quibo {
namespace {

TEST(PointerTest, PositionsStayNearTheScreen) {
    // The allowed band is measured in screen sizes, so the size is fixed first: x may run from
    // -20480 to 21760 and y from -11520 to 12240.
    Screen::SetSize(1280, 720);
    Pointer::Reset();
    Pointer::Move({100, 200});
    Pointer::Move({std::nanf(""), 300});
    EXPECT_EQ(Pointer::Position(), (Vec2{100, 300})) << "a coordinate that is not a number keeps the last one";
    // Far off the screen, as a script or a driver may say: held to a band that nothing overflows in.
    Pointer::Press(Pointer::Primary, {1e30f, -1e30f});
    EXPECT_EQ(Pointer::Position(), (Vec2{17 * 1280.0f, -16 * 720.0f}));
    // Unlike NaN, an infinity has a direction, so it is held to the edge on its side.
    Pointer::Release(Pointer::Primary, {-std::numeric_limits<float>::infinity(), 3e38f});
    EXPECT_EQ(Pointer::Position(), (Vec2{-16 * 1280.0f, 17 * 720.0f}));
    Pointer::Move({-100, -100});
    EXPECT_EQ(Pointer::Position(), (Vec2{-100, -100})) << "just past the edge is kept: a mouse dragged out of the window";
    Pointer::Reset();
}

}  // namespace
}  // namespace quibo
