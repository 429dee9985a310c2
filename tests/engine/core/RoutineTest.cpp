// Routines: where each kind of wait resumes, nesting, stopping, and deactivation ending them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace quibo {
namespace {

// A routine's progress is read here as an order of words: Runner's callbacks and routines and the
// Mark system append to this one list, and tests compare it with the sequence they expect. The
// fixture puts both into a scene and runs one frame, so start-up work is over before a test
// begins. A test then starts routines on the runner, advances time with scene.Frame(game seconds,
// real seconds), and reads the list, the tick counter or the scene's count of live routines. The
// list is global, so the fixture clears it for each test.
std::vector<std::string> g_log;

// Puts the fixed step into the same list as the callbacks, so its place relative to Update and to
// a waiting routine can be compared.
struct Mark : SceneSystem {
    explicit Mark(Scene&) {}
    void FixedStep(float) override { g_log.push_back("step"); }
};

class Runner : public Component {
public:
    void Update() override { g_log.push_back("update"); }
    void LateUpdate() override { g_log.push_back("late"); }

    // The r0 part runs inside StartRoutine itself; r1 and r2 follow one frame apart, so the
    // routine is over after two frames.
    Routine Frames() {
        g_log.push_back("r0");
        co_await NextFrame();
        g_log.push_back("r1");
        co_await NextFrame();
        g_log.push_back("r2");
    }
    Routine Timed(double s) {
        co_await Seconds(s);
        // The frame number goes into the entry, so a wait that ends a frame early or late gives a
        // different string.
        g_log.push_back("timed@" + std::to_string(Time().frameCount));
    }
    Routine Real(double s) {
        co_await RealSeconds(s);
        g_log.push_back("real@" + std::to_string(Time().frameCount));
    }
    Routine Physics() {
        co_await NextPhysicsStep();
        g_log.push_back("after-step");
    }
    Routine Child() {
        g_log.push_back("child-begin");
        co_await NextFrame();
        g_log.push_back("child-end");
    }
    Routine Parent() {
        g_log.push_back("parent-begin");
        // The child begins in place, before the parent suspends, and the parent goes on in the
        // same frame in which the child ends.
        co_await Child();
        g_log.push_back("parent-end");
    }
    bool flag = false;
    Routine Waiter() {
        // The predicate reads flag through this, so the component has to outlive the wait.
        co_await Until([this] { return flag; });
        g_log.push_back("until@" + std::to_string(Time().frameCount));
    }
    Routine Forever() {
        for (;;) {
            // Counted before the wait, so starting the routine already adds one and each resume
            // adds another.
            ++ticks;
            co_await NextFrame();
        }
    }
    Routine SelfStopping() {
        g_log.push_back("self-a");
        // Called from inside the routine it stops. C++ lets a coroutine be destroyed only while it
        // is suspended, so the code runs on to the wait below and ends there.
        StopAllRoutines();
        co_await NextFrame();
        g_log.push_back("self-b");  // never reached
    }
    Routine Throws() {
        // Waiting first makes the exception come out of a resume during a frame, not out of
        // StartRoutine.
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
    int ticks = 0;
};

struct RoutineTest : ::testing::Test {
    Scene scene;
    // Borrowed: the component belongs to its object in the scene, so the pointer is good only
    // while that object lives.
    Runner* runner = nullptr;
    void SetUp() override {
        g_log.clear();
        scene.System<Mark>();
        Object& o = scene.CreateObject("R");
        runner = o.AddComponent<Runner>();
        scene.Frame(0.001f, 0.001f);  // Start, first update, no physics step yet
        g_log.clear();
    }
};

TEST_F(RoutineTest, FrameWaitsResumeAfterUpdateOfTheNextFrame) {
    runner->StartRoutine(runner->Frames());
    EXPECT_EQ(g_log, (std::vector<std::string>{"r0"})) << "runs at once up to its first wait";
    g_log.clear();
    scene.Frame(0.001f, 0.001f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"update", "r1", "late"}));
    g_log.clear();
    scene.Frame(0.001f, 0.001f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"update", "r2", "late"}));
    EXPECT_EQ(scene.Routines().Count(), 0);
}

TEST_F(RoutineTest, SecondsCountGameTimeAndRealSecondsRealTime) {
    uint64_t start = scene.Time().frameCount;
    runner->StartRoutine(runner->Timed(0.1));
    runner->StartRoutine(runner->Real(0.05));
    // The two deltas differ so that mixed-up clocks would show: 0.1 s of real time would take
    // about 10 frames, and 0.05 s of game time would take 3.
    for (int i = 0; i < 12; ++i) scene.Frame(0.02f, 0.01f);
    // Game time: 0.1 s = 5 frames of 0.02; real time: 0.05 s = 5 frames of 0.01.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "timed@" + std::to_string(start + 5)), g_log.end());
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "real@" + std::to_string(start + 5)), g_log.end());
}

TEST_F(RoutineTest, PhysicsWaitResumesRightAfterTheStep) {
    runner->StartRoutine(runner->Physics());
    scene.Frame(0.001f, 0.001f);  // no step this frame
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "after-step"), 0);
    g_log.clear();
    // The frames so far brought in 0.002 s, too little for a step; this one makes it 0.022 s,
    // enough for a single step, which runs before Update.
    scene.Frame(0.02f, 0.02f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"step", "after-step", "update", "late"}));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
    runner->StartRoutine(runner->Parent());
    scene.Frame(0.001f, 0.001f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"parent-begin", "child-begin", "update", "child-end", "parent-end", "late"}));
}

TEST_F(RoutineTest, UntilChecksEveryFrame) {
    runner->StartRoutine(runner->Waiter());
    scene.Frame(0.001f, 0.001f);
    scene.Frame(0.001f, 0.001f);
    runner->flag = true;
    // The frame count goes up before routines resume, so the entry should carry the present count
    // plus one.
    uint64_t expected = scene.Time().frameCount + 1;
    scene.Frame(0.001f, 0.001f);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "until@" + std::to_string(expected)), g_log.end());
}

TEST_F(RoutineTest, StopOneStopAllAndSelfStop) {
    RoutineHandle a = runner->StartRoutine(runner->Forever());
    runner->StartRoutine(runner->Forever());
    scene.Frame(0.001f, 0.001f);
    // Two routines count 1 each when started and 1 each in the frame: 2 + 2 = 4. With one of them
    // stopped, the next frame adds 1, giving 5.
    EXPECT_EQ(runner->ticks, 4);
    runner->StopRoutine(a);
    EXPECT_FALSE(a);
    scene.Frame(0.001f, 0.001f);
    EXPECT_EQ(runner->ticks, 5);
    runner->StopAllRoutines();
    scene.Frame(0.001f, 0.001f);
    EXPECT_EQ(runner->ticks, 5);

    runner->StartRoutine(runner->SelfStopping());
    scene.Frame(0.001f, 0.001f);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "self-b"), 0);
    EXPECT_EQ(scene.Routines().Count(), 0);
}

TEST_F(RoutineTest, DeactivatingTheObjectEndsItsRoutinesButDisablingDoesNot) {
    runner->StartRoutine(runner->Forever());
    runner->SetEnabled(false);
    scene.Frame(0.001f, 0.001f);
    EXPECT_EQ(runner->ticks, 2) << "a disabled component's routines go on";
    runner->GetObject().SetActive(false);
    // No frame runs in between: deactivation drops the routines on the spot.
    EXPECT_EQ(scene.Routines().Count(), 0);
    runner->GetObject().SetActive(true);
    scene.Frame(0.001f, 0.001f);
    // Still 2 from before: reactivating the object does not bring an ended routine back.
    EXPECT_EQ(runner->ticks, 2);
    LogCapture log;
    runner->GetObject().SetActive(false);
    EXPECT_FALSE(runner->StartRoutine(runner->Forever())) << "refused on an inactive object";
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
    LogCapture log;
    runner->StartRoutine(runner->Throws());
    runner->StartRoutine(runner->Forever());
    // The first frame throws; the second shows that the scene keeps running afterwards, with
    // Forever as the one routine left.
    scene.Frame(0.001f, 0.001f);
    scene.Frame(0.001f, 0.001f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Routine stopped by an exception: boom"));
    EXPECT_EQ(scene.Routines().Count(), 1);
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutines) {
    runner->StartRoutine(runner->Forever());
    scene.Destroy(runner->GetObject());
    scene.Frame(0.001f, 0.001f);
    EXPECT_EQ(scene.Routines().Count(), 0);
}

}  // namespace
}  // namespace quibo
