// Hooks that change the world under the dispatcher: disabling, destroying, deactivating,
// ignoring, re-layering, flipping triggers, teleporting and retyping what they touch, from a
// fixed seed. Every receiver must see each contact as enter, stays, exit, in that order.
#include "PhysicsTestScene.h"

#include <map>

namespace quibo::physics_test {
namespace {

// Lets contact hooks alter a crowded scene while its events are being sent, and checks that the
// events still pair up. Each Chaos component counts its open contacts in Begin, Stay and End, and
// pushes a mismatch to the shared fault list. Begin, and now and then Stay, goes on to Act, which
// rolls one change to the world. The test resets the generator and the list for each seed, runs
// 300 frames and then reports the faults.
uint32_t g_seed = 12345;
std::vector<std::string> g_faults;  // kept here: a receiver may be destroyed before the end
// Unsigned overflow wraps, so the sequence is well defined. The low eight bits are dropped because
// they repeat soonest in a generator of this kind. The result lies in 0 to n - 1, and n must not
// be 0.
uint32_t Roll(uint32_t n) {
    g_seed = g_seed * 1664525u + 1013904223u;
    return (g_seed >> 8) % n;
}

class Chaos : public Component {
public:
    std::map<std::string, int> open;  // contacts begun and not yet ended, per other collider
    int events = 0;

    // Without the clear, an enter after reactivation would find a count of 1 and be recorded as a
    // double enter.
    void OnDisable() override { open.clear(); }  // an inactive object hears no exits
    void FixedUpdate() override {
        // Act switches colliders off, and this brings them back at odds of one in four per step.
        // The roll comes last, so an enabled collider uses up no random number.
        if (auto* c = GetComponent<Collider2D>(); c && !c->Enabled() && Roll(4) == 0) c->SetEnabled(true);
    }
    void OnTriggerEnter2D(Collider2D& o) override { Begin("T", o); }
    void OnTriggerStay2D(Collider2D& o) override { Stay("T", o); }
    void OnTriggerExit2D(Collider2D& o) override { End("T", o); }
    void OnCollisionEnter2D(const Collision2D& c) override { Begin("C", *c.collider); }
    void OnCollisionStay2D(const Collision2D& c) override {
        Stay("C", *c.collider);
        // Stay may just have run Act, so this reads the contact after the world may have changed
        // under it.
        if (c.ContactCount() > 0) (void)c.GetContact(0);
    }
    void OnCollisionExit2D(const Collision2D& c) override { End("C", *c.collider); }

private:
    // The kind keeps trigger and collision contacts with the same collider apart. Two colliders of
    // one type on one object would share a key, so the test gives its objects distinct names.
    static std::string Key(const char* kind, Collider2D& o) { return std::string(kind) + o.GetObject().Name() + o.TypeName(); }
    void Fault(const char* what, const char* kind, Collider2D& o) {
        g_faults.push_back(GetObject().Name() + ": " + what + " " + Key(kind, o));
    }
    void Begin(const char* kind, Collider2D& o) {
        // The count goes up before Act runs, because Act may disable a collider and so cause an
        // exit inside this call; End must then find 1.
        if (open[Key(kind, o)]++ != 0) Fault("double enter", kind, o);
        Act(o);
    }
    void Stay(const char* kind, Collider2D& o) {
        // A key never seen before is inserted as 0, so a stay with no enter fails this check as
        // well.
        if (open[Key(kind, o)] != 1) Fault("stay without enter", kind, o);
        if (Roll(20) == 0) Act(o);
    }
    void End(const char* kind, Collider2D& o) {
        // Compares the old count, so a proper exit takes 1 down to 0 and leaves the key ready for
        // the next enter.
        if (open[Key(kind, o)]-- != 1) Fault("exit without enter", kind, o);
    }
    void Act(Collider2D& other) {
        ++events;
        Scene& scene = GetScene();
        Object& them = other.GetObject();
        auto* mine = GetComponent<Collider2D>();
        switch (Roll(12)) {
            case 0: if (mine) mine->SetEnabled(false); break;
            case 1: if (them.Name() != "Ground") scene.Destroy(them); break;
            case 2: if (them.Name() != "Ground") them.SetActive(false); break;
            case 3: if (mine) Physics2D::IgnoreCollision(*mine, other, Roll(2) == 0); break;
            case 4: GetObject().SetLayer(static_cast<int>(Roll(3))); break;
            case 5: if (mine) mine->isTrigger = !mine->isTrigger; break;
            case 6: GetTransform().SetPosition(Vec2{static_cast<float>(Roll(10)) - 5, 3}); break;
            // Two rolls in three give Dynamic, so bodies tend to go back to falling.
            case 7: if (auto* rb = GetComponent<Rigidbody2D>()) rb->bodyType = Roll(3) ? RigidbodyType2D::Dynamic : RigidbodyType2D::Kinematic; break;
            case 8: if (auto* rb = GetComponent<Rigidbody2D>()) rb->simulated = Roll(3) != 0; break;
            case 9: if (auto* circle = GetComponent<CircleCollider2D>()) circle->radius = 0.2f + 0.1f * static_cast<float>(Roll(6)); break;
            case 10: if (auto* rb = other.AttachedRigidbody()) rb->AddImpulse({0, 1}); break;
            default: other.SetEnabled(false); break;
        }
    }
};

using ChaosTest = PhysicsTest;

TEST_F(ChaosTest, HooksThatChangeTheWorldNeverBreakTheOrderOfEvents) {
    for (uint32_t seed : {12345u, 777u, 4242u, 99u, 31337u, 2024u}) {
        SCOPED_TRACE(seed);
        g_seed = seed;
        g_faults.clear();
        scene = std::make_unique<Scene>();
        // Act moves objects among layers 0 to 2, so with this pair switched off a layer change can
        // also stop two objects from colliding.
        Layers::SetCollides(1, 2, false);
        Ground(0, 12);
        for (int w : {-6, 6}) {
            Object& wall = scene->CreateObject("Wall" + std::to_string(w));
            wall.GetTransform().SetPosition(Vec2{static_cast<float>(w), 5});
            wall.AddComponent<BoxCollider2D>()->size = {1, 10};
        }
        for (int i = 0; i < 8; ++i) {
            Object& zone = scene->CreateObject("Zone" + std::to_string(i));
            zone.GetTransform().SetPosition(Vec2{static_cast<float>(i) - 4, 1.0f + (i % 3)});
            auto* c = zone.AddComponent<CircleCollider2D>();
            c->radius = 0.8f;
            c->isTrigger = true;
            zone.AddComponent<Chaos>();
        }
        int spawned = 0;
        for (int frame = 0; frame < 300; ++frame) {
            // One ball every fifth frame makes 50 by frame 245, which leaves the last frames to
            // the survivors.
            if (frame % 5 == 0 && spawned < 50) {
                Object& b = Ball({static_cast<float>(spawned % 9) - 4, 6}, 0.3f, "B" + std::to_string(spawned));
                b.AddComponent<Chaos>();
                ++spawned;
            }
            if (frame % 37 == 0) {
                // Objects are gathered first and activated after the walk, so the scene is not
                // changed while it is being iterated.
                std::vector<Object*> inactive;
                scene->ForEachObject([&](Object& o) {
                    if (!o.ActiveSelf()) inactive.push_back(&o);
                });
                for (Object* o : inactive) o->SetActive(true);
            }
            Step();
        }
        int events = 0;
        std::vector<Chaos*> live;
        scene->FindObjectsOfType(live, true);
        // A destroyed component takes its count with it, so the sum covers survivors only.
        for (Chaos* c : live) events += c->events;
        for (const auto& f : g_faults) ADD_FAILURE() << f;
        EXPECT_GT(events, 50) << "the hooks had plenty to do";
    }
}

}  // namespace
}  // namespace quibo::physics_test
