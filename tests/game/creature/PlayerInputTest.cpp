// Pointer latching across frames and physics steps, and the isActive switch.
#include "game/creature/PlayerInput.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "game/GameTypes.h"

namespace quibo {
namespace {

// Records what each physics step sees, as the drag control would.
class StepObserver : public Component {
public:
    // One entry per physics step, in the order the steps ran. Tests clear it so that index 0 is
    // the first step they care about.
    std::vector<std::array<bool, 3>> seen;  // down, up, held
    void FixedUpdate() override {
        // Asks the accessor on each step, as game code would, instead of holding the fixture's
        // pointer. The accessor works on the active scene.
        PlayerInput* in = PlayerInput::GetPlayerInput();
        seen.push_back({in->MouseLeftButtonDown(), in->MouseLeftButtonUp(), in->MouseLeftButton()});
    }
};

struct PlayerInputTest : ::testing::Test {
    Scene scene;
    PlayerInput* input = nullptr;
    StepObserver* observer = nullptr;
    void SetUp() override {
        RegisterGameTypes();
        // Has to come before the first frame, because the observer's accessor call depends on the
        // active scene.
        Scene::SetActive(&scene);
        Pointer::Reset();
        input = scene.CreateObject("Input").AddComponent<PlayerInput>();
        input->isActive = true;
        observer = scene.CreateObject("Observer").AddComponent<StepObserver>();
        Frame(0.02f);  // starts; one step leaves the accumulator empty
        // Drops the step of the start-up frame, so that seen[0] belongs to the test itself.
        observer->seen.clear();
    }
    void TearDown() override {
        Pointer::Reset();
        Scene::SetActive(nullptr);
    }
    // One frame of `dt` (0.01: no physics step, 0.02: one, 0.04: two) after these pointer events.
    template <class F>
    void Frame(float dt, F events) {
        // The events go in after BeginFrame and before the scene runs, so components meet them
        // within this same frame.
        Pointer::BeginFrame();
        events();
        scene.Frame(dt, dt);
    }
    void Frame(float dt) {
        Frame(dt, [] {});
    }
};

// The 0.01 frame runs no step, so both edges have to wait in the latches. The 0.02 frame then
// brings the accumulator to 0.03, which gives one step and leaves 0.01. Held is false because the
// button was already up again when the frame's input was read.
TEST_F(PlayerInputTest, APressAndReleaseInOneFrameReachTheNextStep) {
    Frame(0.01f, [] {
        Pointer::Press(Pointer::Primary, {10, 10});
        Pointer::Release(Pointer::Primary, {10, 10});
    });
    EXPECT_TRUE(input->MouseLeftButtonDown());
    EXPECT_TRUE(input->MouseLeftButtonUp());
    Frame(0.02f);
    ASSERT_EQ(observer->seen.size(), 1u);
    EXPECT_EQ(observer->seen[0], (std::array<bool, 3>{true, true, false}));
    // Cleared at the first frame update after the step.
    EXPECT_FALSE(input->MouseLeftButtonDown());
    EXPECT_FALSE(input->MouseLeftButtonUp());
}

// 0.01 + 0.005 gives 0.015, still short of a step; the third frame raises it to 0.035 and one step
// runs. Held is true here although the pointer is already up: the first frame latched it, and
// nothing is cleared before a step has run.
TEST_F(PlayerInputTest, FramesWithoutAStepAccumulate) {
    Frame(0.01f, [] { Pointer::Press(Pointer::Primary, {0, 0}); });
    Frame(0.005f, [] { Pointer::Release(Pointer::Primary, {0, 0}); });
    Frame(0.02f);
    ASSERT_FALSE(observer->seen.empty());
    EXPECT_EQ(observer->seen.front(), (std::array<bool, 3>{true, true, true}));
}

TEST_F(PlayerInputTest, SeveralStepsInOneFrameSeeTheSameLatches) {
    Frame(0.01f, [] { Pointer::Press(Pointer::Primary, {0, 0}); });
    observer->seen.clear();
    // 0.01 left over plus 0.04 makes two steps. Both run before the update that clears the
    // latches.
    Frame(0.04f);
    ASSERT_GE(observer->seen.size(), 2u);
    EXPECT_EQ(observer->seen[0], observer->seen[1]);
    EXPECT_TRUE(observer->seen[1][0]) << "the second step still sees the press";
}

TEST_F(PlayerInputTest, InactiveInputReadsAsReleasedAfterTheNextStep) {
    Frame(0.02f, [] { Pointer::Press(Pointer::Primary, {0, 0}); });
    EXPECT_TRUE(input->MouseLeftButton());
    input->isActive = false;
    Frame(0.02f);  // the step sets ready-to-clear, the update clears and latches nothing
    EXPECT_TRUE(Pointer::GetButton(Pointer::Primary)) << "the finger is still down";
    EXPECT_FALSE(input->MouseLeftButton());
    Frame(0.02f);
    // The last entry is the step of this extra frame, the first to run after the clear.
    EXPECT_FALSE(observer->seen.back()[2]);
}

TEST(PlayerInputAccessorTest, CreatesExactlyOneInactiveInputObject) {
    RegisterGameTypes();
    Scene scene;
    Scene::SetActive(&scene);
    PlayerInput* a = PlayerInput::GetPlayerInput();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetObject().Name(), "PlayerInput");
    EXPECT_FALSE(a->isActive);
    // The second call must return the existing object; the count below would be 2 if it had made
    // another.
    EXPECT_EQ(PlayerInput::GetPlayerInput(), a);
    int count = 0;
    scene.ForEachObject([&](Object& o) { count += o.Name() == "PlayerInput"; });
    EXPECT_EQ(count, 1);
    {
        // A new scene gets its own.
        Scene next;
        scene.Destroy(a->GetObject());
        scene.Frame(0.01f, 0.01f);
        Scene::SetActive(&next);
        PlayerInput* b = PlayerInput::GetPlayerInput();
        EXPECT_EQ(&b->GetScene(), &next);
    }
    Scene::SetActive(nullptr);
}

}  // namespace
}  // namespace quibo
