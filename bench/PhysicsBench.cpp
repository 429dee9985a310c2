// The physics bridge's step (transform sync, Box2D step, write-back, contact dispatch) against
// a bare Box2D step of the same world, in the same run: 300 bodies falling into a bin, 40
// trigger areas among them, and a 13-body creature on hinge joints. Each iteration builds
// the world (untimed) and runs the same 250 steps (5 s of game time). BM_BridgeOverBare steps
// both worlds in turn and prints the ratio at the end (best iteration).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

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

namespace quibo {
namespace {

constexpr int kSteps = 250;
constexpr float kDt = 0.02f;
double g_ratio = 0;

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
            box.SetAsBox(p.w / 2, p.h / 2, at, 0);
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

/// Where the moving bodies ended up: both worlds should agree closely (they are the same world).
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
    Layout layout = MakeLayout();
    double meanHeight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = BuildBare(layout);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) world->Step(kDt, 8, 3);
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

/// Both worlds stepped in turn, each step timed, so that both see the same machine load; the
/// ratio of the summed times is the figure the goal is about.
void BM_BridgeOverBare(benchmark::State& state) {
    RegisterEngineTypes();
    Layers::EnsureLoaded();
    Layout layout = MakeLayout();
    using Clock = std::chrono::steady_clock;
    double best = 1e9;
    for (auto _ : state) {
        auto bare = BuildBare(layout);
        auto scene = BuildScene(layout);
        PhysicsWorld2D& world = scene->System<PhysicsWorld2D>();
        Clock::duration bareTime{}, bridgeTime{};
        for (int i = 0; i < kSteps; ++i) {
            auto t0 = Clock::now();
            // The same solver work as the bridge does (the project's iterations and sub-steps).
            for (int part = 0; part < world.subSteps; ++part)
                bare->Step(kDt / world.subSteps, world.velocityIterations, world.positionIterations);
            auto t1 = Clock::now();
            world.FixedStep(kDt);
            auto t2 = Clock::now();
            bareTime += t1 - t0;
            bridgeTime += t2 - t1;
        }
        best = std::min(best, std::chrono::duration<double>(bridgeTime).count() / std::chrono::duration<double>(bareTime).count());
    }
    state.counters["ratio"] = best;
    g_ratio = best;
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
        std::printf("bridge step / bare Box2D step: %.3fx (goal: at most 1.10x)\n", quibo::g_ratio);
    benchmark::Shutdown();
    return 0;
}
