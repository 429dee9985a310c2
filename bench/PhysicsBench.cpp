// The physics bridge's step (transform sync, Box2D step, write-back, contact dispatch) against
// a bare Box2D step of the same world, in the same run: 300 bodies falling into a bin, 40
// trigger areas among them, and a 13-body creature on hinge joints. Each iteration builds
// the world (untimed) and runs the same 250 steps (5 s of game time); the bare side steps
// with the bridge's own sub-steps and iterations, so both do the same solver work.
// BM_BridgeOverBare steps both worlds in turn, the bare one first in even rounds and second
// in odd ones. The world that goes second runs the very branches the first just ran and is a
// few percent faster for it, so the rounds' ratios fall in two clusters (bare first: low;
// bridge first: high) and a plain median jumps between them: each even round is paired with
// the odd one after it, and the pair counts as the geometric mean of its two ratios. It checks that they end in the same state (body by body; the run fails if not),
// counts the heap allocations of each side's steps and prints the median ratio over the
// rounds with its spread, in wall time and in the thread's CPU time (on a shared machine a
// step that loses the processor for a while lands whole on one side's wall time, never on
// its CPU time). Box2D 2.4.1 always runs its profile timers inside b2World::Step
// (there is no switch): both sides pay for them alike.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {
namespace {

constexpr int kSteps = 250;
constexpr float kDt = 0.02f;
double g_ratio = 0, g_ratioLow = 0, g_ratioHigh = 0;
double g_cpuRatio = 0, g_cpuRatioLow = 0, g_cpuRatioHigh = 0;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

/// The bridge's solver settings, read from a world built the way scenes build theirs.
struct SolverSettings {
    int subSteps, velocityIterations, positionIterations;
};
SolverSettings BridgeSettings() {
    Scene scene("Settings");
    PhysicsWorld2D& w = scene.System<PhysicsWorld2D>();
    return {w.subSteps, w.velocityIterations, w.positionIterations};
}

void BareStep(b2World& world, const SolverSettings& s) {
    for (int part = 0; part < s.subSteps; ++part) world.Step(kDt / s.subSteps, s.velocityIterations, s.positionIterations);
}

/// What one world holds, described once and built twice.
struct Piece {
    enum Shape { Box, Circle } shape;
    float x, y, w, h;  // circles use w as the radius
    bool dynamic;
    bool trigger;
};
struct Hinge {
    int bodyA, bodyB;  // indices into pieces (A is the connected body)
    float x, y;        // world anchor
};

struct Layout {
    std::vector<Piece> pieces;
    std::vector<Hinge> hinges;
};

Layout MakeLayout() {
    Layout l;
    l.pieces.push_back({Piece::Box, 0, -0.5f, 40, 1, false, false});   // floor
    l.pieces.push_back({Piece::Box, -20, 10, 1, 20, false, false});    // walls
    l.pieces.push_back({Piece::Box, 20, 10, 1, 20, false, false});
    for (int i = 0; i < 300; ++i) {
        float x = -18 + (i % 30) * 1.2f + (i / 30 % 2) * 0.4f, y = 1 + (i / 30) * 1.3f;
        if (i % 2) l.pieces.push_back({Piece::Box, x, y, 0.8f, 0.6f, true, false});
        else l.pieces.push_back({Piece::Circle, x, y, 0.4f, 0, true, false});
    }
    for (int i = 0; i < 40; ++i)
        l.pieces.push_back({Piece::Box, -17.5f + (i % 10) * 3.8f, 1 + (i / 10) * 3.0f, 1.5f, 1.5f, false, true});
    // The creature: a round body with six legs of two segments each, standing at x = 0, y = 16.
    int body = static_cast<int>(l.pieces.size());
    l.pieces.push_back({Piece::Circle, 0, 16, 0.6f, 0, true, false});
    for (int leg = 0; leg < 6; ++leg) {
        float x = -0.75f + leg * 0.3f;
        int upper = static_cast<int>(l.pieces.size());
        l.pieces.push_back({Piece::Box, x, 15.2f, 0.12f, 0.6f, true, false});
        int lower = upper + 1;
        l.pieces.push_back({Piece::Box, x, 14.6f, 0.1f, 0.6f, true, false});
        l.hinges.push_back({body, upper, x, 15.5f});
        l.hinges.push_back({upper, lower, x, 14.9f});
    }
    return l;
}

/// Contact hooks that do a little work, as game code would.
class Counter : public Component {
public:
    int stays = 0, enters = 0;
    void OnTriggerEnter2D(Collider2D&) override { ++enters; }
    void OnTriggerStay2D(Collider2D&) override { ++stays; }
    void OnCollisionEnter2D(const Collision2D&) override { ++enters; }
    void OnCollisionStay2D(const Collision2D&) override { ++stays; }
};

std::unique_ptr<Scene> BuildScene(const Layout& l) {
    auto scene = std::make_unique<Scene>("Bench");
    std::vector<Object*> objects;
    for (size_t i = 0; i < l.pieces.size(); ++i) {
        const Piece& p = l.pieces[i];
        Object& o = scene->CreateObject("P" + std::to_string(i));
        o.GetTransform().SetPosition(Vec2{p.x, p.y});
        if (p.dynamic) o.AddComponent<Rigidbody2D>()->useAutoMass = true;
        if (p.shape == Piece::Box) {
            auto* c = o.AddComponent<BoxCollider2D>();
            c->size = {p.w, p.h};
            c->isTrigger = p.trigger;
        } else {
            auto* c = o.AddComponent<CircleCollider2D>();
            c->radius = p.w;
            c->isTrigger = p.trigger;
        }
        if (p.trigger || i % 10 == 0) o.AddComponent<Counter>();
        objects.push_back(&o);
    }
    for (const Hinge& h : l.hinges) {
        Object& o = *objects[static_cast<size_t>(h.bodyB)];
        auto* j = o.AddComponent<HingeJoint2D>();
        j->connectedBody = o.GetScene().Find("P" + std::to_string(h.bodyA))->GetComponent<Rigidbody2D>();
        j->anchor = o.GetTransform().InverseTransformPoint({h.x, h.y});
    }
    scene->System<PhysicsWorld2D>().SyncTransforms();
    return scene;
}

std::unique_ptr<b2World> BuildBare(const Layout& l) {
    auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    // The bridge's world holds a second fixture-less static body (what axis locks pin to).
    world->CreateBody(&groundDef);
    std::vector<b2Body*> bodies;
    for (const Piece& p : l.pieces) {
        b2Body* body = ground;
        if (p.dynamic) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = {p.x, p.y};
            def.angularDamping = 0.05f;
            body = world->CreateBody(&def);
        }
        b2Vec2 at = p.dynamic ? b2Vec2(0, 0) : b2Vec2(p.x, p.y);
        b2FixtureDef fd;
        fd.density = 1;
        fd.friction = 0.4f;
        fd.isSensor = p.trigger;
        b2PolygonShape box;
        b2CircleShape circle;
        if (p.shape == Piece::Box) {
            // Corner by corner, as the bridge builds a box (its hull then starts at the same
            // vertex, and the solver meets the same shapes).
            const float hx = p.w * 0.5f, hy = p.h * 0.5f;
            const b2Vec2 corners[4] = {{at.x - hx, at.y - hy}, {at.x + hx, at.y - hy}, {at.x + hx, at.y + hy}, {at.x - hx, at.y + hy}};
            box.Set(corners, 4);
            fd.shape = &box;
        } else {
            circle.m_p = at;
            circle.m_radius = p.w;
            fd.shape = &circle;
        }
        body->CreateFixture(&fd);
        bodies.push_back(body);
    }
    for (const Hinge& h : l.hinges) {
        b2RevoluteJointDef def;
        def.Initialize(bodies[static_cast<size_t>(h.bodyA)], bodies[static_cast<size_t>(h.bodyB)], {h.x, h.y});
        world->CreateJoint(&def);
    }
    return world;
}

/// The largest gap in position or angle between the two worlds' bodies, body by body in
/// creation order: both are built alike and step the same input, so it is 0 unless the
/// bridge steps differently from a bare world.
double StateGap(b2World& a, b2World& b) {
    double gap = 0;
    b2Body* x = a.GetBodyList();
    b2Body* y = b.GetBodyList();
    for (; x && y; x = x->GetNext(), y = y->GetNext()) {
        gap = std::max(gap, static_cast<double>(b2Distance(x->GetPosition(), y->GetPosition())));
        gap = std::max(gap, static_cast<double>(std::abs(x->GetAngle() - y->GetAngle())));
    }
    if (x || y) return INFINITY;  // not even the same bodies
    return gap;
}
bool g_worldsApart = false;

/// Where the moving bodies ended up.
double MeanHeight(b2World& world) {
    double sum = 0;
    int n = 0;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) {
            sum += b->GetPosition().y;
            ++n;
        }
    return n ? sum / n : 0;
}

void BM_BareBox2DStep(benchmark::State& state) {
    RegisterEngineTypes();
    Layers::EnsureLoaded();
    Layout layout = MakeLayout();
    const SolverSettings settings = BridgeSettings();
    double meanHeight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = BuildBare(layout);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) BareStep(*world, settings);
        state.PauseTiming();
        meanHeight = MeanHeight(*world);
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["mean_height"] = meanHeight;
}

void BM_BridgeStep(benchmark::State& state) {
    RegisterEngineTypes();
    Layers::EnsureLoaded();
    Layout layout = MakeLayout();
    int touching = 0;
    double meanHeight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = BuildScene(layout);
        PhysicsWorld2D& world = scene->System<PhysicsWorld2D>();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) world.FixedStep(kDt);
        state.PauseTiming();
        touching = world.TouchingPairCount();
        meanHeight = MeanHeight(world.Box2DWorld());
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["touching_pairs"] = touching;
    state.counters["mean_height"] = meanHeight;
}

/// Both worlds stepped in turn, each step timed, so that both see the same machine load.
void BM_BridgeOverBare(benchmark::State& state) {
    RegisterEngineTypes();
    Layers::EnsureLoaded();
    Layout layout = MakeLayout();
    const SolverSettings settings = BridgeSettings();
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios, cpuRatios;
    double heightGap = 0, stateGap = 0;
    long bareAllocs = 0, bridgeAllocs = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        auto bare = BuildBare(layout);
        auto scene = BuildScene(layout);
        PhysicsWorld2D& world = scene->System<PhysicsWorld2D>();
        Clock::duration bareTime{}, bridgeTime{};
        double bareCpu = 0, bridgeCpu = 0;
        for (int i = 0; i < kSteps; ++i) {
            for (int side = 0; side < 2; ++side) {
                const bool doBare = (side == 0) == bareFirst;
                const long allocs = test::HeapAllocationCount();
                const double c0 = ThreadCpuSeconds();
                const auto t0 = Clock::now();
                if (doBare) BareStep(*bare, settings);
                else world.FixedStep(kDt);
                const auto t = Clock::now() - t0;
                (doBare ? bareCpu : bridgeCpu) += ThreadCpuSeconds() - c0;
                (doBare ? bareTime : bridgeTime) += t;
                (doBare ? bareAllocs : bridgeAllocs) += test::HeapAllocationCount() - allocs;
            }
        }
        bareFirst = !bareFirst;
        ratios.push_back(std::chrono::duration<double>(bridgeTime).count() / std::chrono::duration<double>(bareTime).count());
        cpuRatios.push_back(bareCpu > 0 ? bridgeCpu / bareCpu : 0);
        heightGap = std::max(heightGap, std::abs(MeanHeight(*bare) - MeanHeight(world.Box2DWorld())));
        stateGap = std::max(stateGap, StateGap(*bare, world.Box2DWorld()));
    }
    // A lone last round (an odd count) stands for itself.
    auto pairUp = [](const std::vector<double>& rounds) {
        std::vector<double> pairs;
        for (size_t i = 0; i + 1 < rounds.size(); i += 2) pairs.push_back(std::sqrt(rounds[i] * rounds[i + 1]));
        if (pairs.empty()) pairs = rounds;
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    const std::vector<double> wall = pairUp(ratios), cpu = pairUp(cpuRatios);
    g_ratio = wall[wall.size() / 2];
    g_ratioLow = wall.front();
    g_ratioHigh = wall.back();
    g_cpuRatio = cpu[cpu.size() / 2];
    g_cpuRatioLow = cpu.front();
    g_cpuRatioHigh = cpu.back();
    const double steps = static_cast<double>(state.iterations()) * kSteps;
    state.counters["ratio_median"] = g_ratio;
    state.counters["ratio_min"] = g_ratioLow;
    state.counters["ratio_max"] = g_ratioHigh;
    state.counters["ratio_cpu_median"] = g_cpuRatio;
    state.counters["ratio_cpu_min"] = g_cpuRatioLow;
    state.counters["ratio_cpu_max"] = g_cpuRatioHigh;
    // The same world on both sides: the moving bodies' mean height agrees (metres).
    state.counters["mean_height_gap"] = heightGap;
    state.counters["state_gap"] = stateGap;
    if (stateGap > 0) {
        g_worldsApart = true;
        state.SkipWithError("the two worlds ended apart: the comparison is not of the same work");
    }
    state.counters["bare_allocs_per_step"] = static_cast<double>(bareAllocs) / steps;
    state.counters["bridge_allocs_per_step"] = static_cast<double>(bridgeAllocs) / steps;
}


BENCHMARK(BM_BareBox2DStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeOverBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quibo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (quibo::g_ratio > 0)
        std::printf("bridge step / bare Box2D step, same world: median %.3fx (%.3f-%.3f; goal: at most 1.05x)\n", quibo::g_ratio,
                    quibo::g_ratioLow, quibo::g_ratioHigh);
    if (quibo::g_cpuRatio > 0)
        std::printf("bridge step / bare Box2D step, same world, CPU time of the thread: median %.3fx (%.3f-%.3f; goal: at most 1.05x)\n",
                    quibo::g_cpuRatio, quibo::g_cpuRatioLow, quibo::g_cpuRatioHigh);
    benchmark::Shutdown();
    return quibo::g_worldsApart ? 1 : 0;
}
