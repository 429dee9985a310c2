/*
 * Gives each physics test a scene of its own, helpers that fill it with slabs, balls and crates,
 * and a component that turns contact hooks into a list that can be counted and searched. A test
 * builds objects, puts the recorder on one of them, steps the scene and then reads the events.
 * SetUp registers the engine types and defines the layer names before the scene exists, and the
 * slab helper looks up one of those names. Objects belong to the scene, so references from the
 * helpers end with it in TearDown.
 */
#pragma once
// Tiny scenes for the physics tests: a ground slab, bodies and triggers built in code, and a
// component that records every contact hook it receives, stamped with the physics step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace quibo::physics_test {

struct Event {
    std::string kind;   // "TriggerEnter", "CollisionStay", ...
    std::string other;  // name of the other collider's object
    uint64_t step;
    // Keeps its default for trigger events and for collisions that report no contacts.
    Vec2 normal;        // first contact normal (collisions)
    int contacts = 0;
    Vec2 relativeVelocity;  // collisions
};

class Recorder : public Component {
public:
    std::vector<Event> events;
    // Optional. Runs inside the hook once the event is stored; the reference it receives points
    // into events and is good until that vector grows or is cleared.
    std::function<void(const Event&)> onEvent;

    int Count(const std::string& kind) const {
        int n = 0;
        for (const auto& e : events)
            if (e.kind == kind) ++n;
        return n;
    }
    // Returns null when the kind never came. The pointer leads into events, so read it before more
    // steps add to the vector.
    const Event* First(const std::string& kind) const {
        for (const auto& e : events)
            if (e.kind == kind) return &e;
        return nullptr;
    }
    void OnTriggerEnter2D(Collider2D& other) override { Add("TriggerEnter", other); }
    void OnTriggerStay2D(Collider2D& other) override { Add("TriggerStay", other); }
    void OnTriggerExit2D(Collider2D& other) override { Add("TriggerExit", other); }
    void OnCollisionEnter2D(const Collision2D& c) override { Add("CollisionEnter", c); }
    void OnCollisionStay2D(const Collision2D& c) override { Add("CollisionStay", c); }
    void OnCollisionExit2D(const Collision2D& c) override { Add("CollisionExit", c); }

private:
    // Trigger hooks bring just the other collider, so normal, contact count and relative velocity
    // stay at their defaults.
    void Add(const char* kind, Collider2D& other) {
        Push({kind, other.GetObject().Name(), GetScene().Time().physicsStepCount, {}, 0, {}});
    }
    void Add(const char* kind, const Collision2D& c) {
        Event e{kind, c.GetObject().Name(), GetScene().Time().physicsStepCount, {}, c.ContactCount(), c.relativeVelocity};
        // Contact 0 may be read only when the count is above zero.
        if (e.contacts > 0) e.normal = c.GetContact(0).normal;
        Push(e);
    }
    void Push(const Event& e) {
        events.push_back(e);
        if (onEvent) onEvent(events.back());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineTypes();
        Layers::Define({"Default", "Ground", "Player", "Ghost", "Item"}, {"Leg"});
        scene = std::make_unique<Scene>("PhysicsTest");
    }
    void TearDown() override { scene.reset(); }

    PhysicsWorld2D& World() { return scene->System<PhysicsWorld2D>(); }
    void Step(int steps = 1) {
        // Counts frames of 0.02 s; Steps() tells how many physics steps the scene has counted.
        for (int i = 0; i < steps; ++i) scene->Frame(0.02f, 0.02f);
    }
    uint64_t Steps() const { return scene->Time().physicsStepCount; }

    /// A static slab whose top face is at y = top.
    Object& Ground(float top = 0, float width = 20, float thickness = 1, const std::string& name = "Ground") {
        Object& g = scene->CreateObject(name);
        g.SetLayer(Layers::NameToLayer("Ground"));
        // The position is the slab's centre, so it lies half a thickness below the top: top 0 and
        // thickness 1 give y = -0.5.
        g.GetTransform().SetPosition(Vec2{0, top - thickness * 0.5f});
        g.AddComponent<BoxCollider2D>()->size = {width, thickness};
        return g;
    }
    Object& Ball(Vec2 at, float radius = 0.5f, const std::string& name = "Ball") {
        Object& b = scene->CreateObject(name);
        b.GetTransform().SetPosition(at);
        b.AddComponent<Rigidbody2D>();
        b.AddComponent<CircleCollider2D>()->radius = radius;
        return b;
    }
    Object& Crate(Vec2 at, Vec2 size = {1, 1}, const std::string& name = "Crate") {
        Object& b = scene->CreateObject(name);
        b.GetTransform().SetPosition(at);
        b.AddComponent<Rigidbody2D>();
        b.AddComponent<BoxCollider2D>()->size = size;
        return b;
    }
    // Dereferences without a check, so the object needs a Rigidbody2D, as Ball and Crate add and
    // Ground does not.
    static Rigidbody2D& Body(Object& o) { return *o.GetComponent<Rigidbody2D>(); }

    std::unique_ptr<Scene> scene;
};

}  // namespace quibo::physics_test
