#pragma once
// The creature's tiny world plus a probe: a weightless ball on the default layer that a test
// moves into and out of trigger areas, standing for any collider (a leg, the body).
#include "engine/assets/SceneFile.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/game/creature/CreatureFixture.h"

namespace quibo::testing {

struct VolumeWorld : CreatureWorld {
    Rigidbody2D* probe = nullptr;
    static constexpr Vec2 kAway{-25, 6};

    /// The world with the creature parked far to the left, out of every test's volumes.
    void BuildWith(const SaveData& record) {
        Build(record, {-20, 0.9f});
        Object& o = scene.CreateObject("Probe");
        probe = o.AddComponent<Rigidbody2D>();
        probe->gravityScale = 0;
        o.AddComponent<CircleCollider2D>()->radius = 0.2f;
        probe->SetPosition(kAway);
        Step();
    }
    Object& Place(const char* prefabName, Vec2 at) {
        Asset<Prefab> prefab = AssetRegistry::Load<Prefab>(prefabName);
        EXPECT_TRUE(prefab) << prefabName;
        return Instantiate(scene, *prefab, Vec3{at.x, at.y, 0}, 0);
    }
    /// Moves the probe to `at` and runs two frames, so the contact begins (or ends).
    void ProbeTo(Vec2 at) {
        probe->SetPosition(at);
        probe->SetVelocity({0, 0});
        Step(2);
    }
};

}  // namespace quibo::testing
