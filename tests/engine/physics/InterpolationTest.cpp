// Drawing between physics steps (bodies shown between their last two states, gameplay still
// reading the physics state) and the game time scale that slows bodies and routines together.
#include <cmath>

#include "engine/core/Routine.h"
#include "engine/core/SceneSystem.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace quibo::physics_test {
namespace {

// Sits between the physics world and the renderers: what it sees is what a frame draws.
class DrawProbe : public SceneSystem {
public:
    explicit DrawProbe(Scene&) {}
    void Draw() override {
        for (size_t i = 0; i < watched.size(); ++i) drawn[i].push_back(watched[i]->Position().XY());
    }
    int Order() const override { return 0; }
    std::vector<const Transform*> watched;
    std::vector<std::vector<Vec2>> drawn;
};

// What gameplay code sees in its Update: the object's Transform against the body's state.
class Reader : public Component {
public:
    void Update() override {
        const Rigidbody2D* rb = GetComponent<Rigidbody2D>();
        if (!(GetTransform().Position().XY() == rb->Position())) ++mismatches;
        if (teleportAtFrame == static_cast<int>(GetScene().Time().frameCount)) GetTransform().SetPosition(teleportTo);
    }
    int mismatches = 0;
    int teleportAtFrame = -1;
    Vec2 teleportTo;
};

class Timer : public Component {
public:
    Routine Wait(double s) {
        co_await Seconds(s);
        done = true;
    }
    bool done = false;
};

struct InterpolationTest : PhysicsTest {
    // A ball gliding right at a constant 3 units/s with nothing to touch, and a marker riding on it.
    Object& Glider() {
        Object& ball = Ball({0, 5});
        Body(ball).gravityScale = 0;
        Body(ball).linearDrag = 0;
        Body(ball).SetVelocity({3, 0});
        scene->CreateObject("Marker", &ball.GetTransform()).GetTransform().SetLocalPosition({0, 1, 0});
        return ball;
    }
    DrawProbe& Probe(std::initializer_list<const Object*> objects) {
        DrawProbe& probe = scene->System<DrawProbe>();
        for (const Object* o : objects) {
            probe.watched.push_back(&o->GetTransform());
            probe.drawn.emplace_back();
        }
        return probe;
    }
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) scene->Frame(dt, dt);
    }
};

TEST_F(InterpolationTest, AtSixtyFramesASecondABodyAtConstantSpeedAdvancesEvenlyEveryDrawnFrame) {
    Object& ball = Glider();
    Reader* reader = ball.AddComponent<Reader>();
    Object& marker = *scene->Find("Ball/Marker");
    DrawProbe& probe = Probe({&ball, &marker});
    Frames(120);

    const float perFrame = 3.0f / 60;
    for (size_t object = 0; object < probe.drawn.size(); ++object) {
        const auto& xs = probe.drawn[object];
        // From the second step on both states are the ball's own gliding ones.
        for (size_t i = 5; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i].x - xs[i - 1].x, perFrame, 1e-4f) << "object " << object << ", frame " << i + 1;
    }
    EXPECT_EQ(reader->mismatches, 0) << "gameplay reads the physics state, never the drawn one";
    EXPECT_EQ(ball.GetTransform().Position().XY(), Body(ball).Position()) << "the Transform is given back after drawing";
    EXPECT_NEAR(ball.GetTransform().Position().x - probe.drawn[0].back().x, 0.0f, perFrame * 1.3f)
        << "drawn at most one step behind";
}

TEST_F(InterpolationTest, ABodyMovedByGameCodeIsDrawnWhereItWasPut) {
    Object& ball = Glider();
    Reader* reader = ball.AddComponent<Reader>();
    reader->teleportAtFrame = 40;
    reader->teleportTo = {-7, 2};
    DrawProbe& probe = Probe({&ball});
    Frames(40);
    EXPECT_EQ(probe.drawn[0].back(), Vec2(-7, 2));
    Frames(3);
    EXPECT_LT(probe.drawn[0].back().x, -6.5f) << "and glides on from there, not from where it was";
}

TEST_F(InterpolationTest, TheTimeScaleSlowsOrStopsBodiesAndRoutinesTogether) {
    struct Case {
        float scale;
        uint64_t steps;     // physics steps in one real second
        bool timerDone;     // a routine waiting 0.8 game seconds
    };
    for (const Case& c : {Case{1, 50, true}, Case{0.5f, 25, false}, Case{0, 0, false}}) {
        SCOPED_TRACE(c.scale);
        scene = std::make_unique<Scene>("TimeScale");
        Object& ball = Glider();
        Timer* timer = ball.AddComponent<Timer>();
        timer->StartRoutine(timer->Wait(0.8));
        DrawProbe& probe = Probe({&ball});
        scene->MutableTime().timeScale = c.scale;
        Frames(60);
        EXPECT_EQ(scene->Time().physicsStepCount, c.steps);
        EXPECT_NEAR(Body(ball).Position().x, 3.0f * c.steps * 0.02f, 1e-3f);
        EXPECT_EQ(timer->done, c.timerDone);
        if (c.scale == 0) {
            EXPECT_EQ(probe.drawn[0].front(), probe.drawn[0].back()) << "a paused game draws a still picture";
        }
    }
}

TEST_F(InterpolationTest, ATimeScaleThatIsNegativeOrNotANumberIsRefused) {
    for (float bad : {-1.0f, std::nanf("")}) {
        scene->MutableTime().timeScale = bad;
        const uint64_t before = scene->Time().physicsStepCount;
        Frames(3, 0.02f);
        EXPECT_EQ(scene->Time().timeScale, 1.0f);
        EXPECT_EQ(scene->Time().physicsStepCount - before, 3u) << "the game goes on at its normal pace";
    }
}

}  // namespace
}  // namespace quibo::physics_test
