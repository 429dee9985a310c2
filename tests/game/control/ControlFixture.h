#pragma once
// Tiny scenes for the drag control, antennae and items: a camera, the input latches, the real
// drag-control template, and a creature built in code (a body with up to one leg of two
// segments and a foot control point) driven by real pointer input.
#include <gtest/gtest.h>

#include <functional>

#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "game/GameTypes.h"
#include "game/creature/LegController.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"

namespace quibo::testing {

inline Asset<Prefab> LoadPrefab(const std::string& name) {
    std::string error;
    Asset<Prefab> prefab = AssetRegistry::Load<Prefab>(name, &error);
    EXPECT_TRUE(prefab) << name << ": " << error;
    return prefab;
}

struct TestCreature {
    Quibo* quibo = nullptr;
    Rigidbody2D* body = nullptr;
    Leg* leg = nullptr;
    Object* foot = nullptr;
};

struct ControlScene : ::testing::Test {
    static constexpr float kStep = 0.02f;
    Scene scene;
    Camera* camera = nullptr;
    PlayerInput* input = nullptr;
    LegController* control = nullptr;
    LineRenderer* line = nullptr;

    void SetUp() override {
        RegisterGameTypes();
        Scene::SetActive(&scene);
        Screen::SetSize(1600, 900);  // 90 pixels per world unit with a half-height of 5
        Pointer::Reset();
        Object& cam = scene.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition(Vec3{0, 0, -10});
        camera = cam.AddComponent<Camera>();
        camera->orthographicSize = 5;
        input = scene.CreateObject("Input").AddComponent<PlayerInput>();
        input->isActive = true;
        Asset<Prefab> prefab = LoadPrefab("prefabs/DragControl.json");
        if (prefab) {
            Object& drag = Instantiate(scene, *prefab);
            control = drag.GetComponent<LegController>();
            line = drag.GetComponent<LineRenderer>();
        }
        ASSERT_NE(control, nullptr);
        ASSERT_NE(line, nullptr);
    }
    void TearDown() override {
        Pointer::Reset();
        Scene::SetActive(nullptr);
    }

    Vec2 ScreenOf(Vec2 world) const { return camera->WorldToScreenPoint(Vec3(world)).XY(); }

    /// One frame of one physics step after the given pointer events.
    void Frame(const std::function<void()>& events = {}) {
        Pointer::BeginFrame();
        if (events) events();
        scene.Frame(kStep, kStep);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The latches are read by the next frame's physics step: each of these is one frame, and
    // the frame after it acts on it.
    void Press(Vec2 world) {
        Frame([&] { Pointer::Press(Pointer::Primary, ScreenOf(world)); });
    }
    void Move(Vec2 world) {
        Frame([&] { Pointer::Move(ScreenOf(world)); });
    }
    void Release(Vec2 world) {
        Frame([&] { Pointer::Release(Pointer::Primary, ScreenOf(world)); });
    }
    float Clip() const { return line->GetMaterial().GetFloat(LegController::Clip(), -1); }

    /// A box body on "QuiboBody" with a Quibo; with `withLeg`, one leg hanging below it with its
    /// foot control point tagged "Leg" on "ControlPoint".
    /// `legRotation` turns the leg about its attachment point (180: it points up).
    TestCreature MakeCreature(Vec2 at, bool withLeg = true, float legRotation = 0) {
        TestCreature c;
        Object& root = scene.CreateObject("Quibo");
        root.SetLayer(Layers::NameToLayer("QuiboBody"));
        root.GetTransform().SetPosition(Vec3{at.x, at.y, 0});
        c.body = root.AddComponent<Rigidbody2D>();
        c.body->mass = 1;
        root.AddComponent<BoxCollider2D>()->size = Vec2{0.6f, 0.4f};
        c.quibo = root.AddComponent<Quibo>();
        if (!withLeg) return c;

        Object& attach = scene.CreateObject("LegPoint0", &root.GetTransform());
        attach.GetTransform().SetLocalPosition(Vec3{0, legRotation == 0 ? -0.2f : 0.2f, 0});
        attach.GetTransform().SetLocalRotation(legRotation);
        Object& legObject = scene.CreateObject("Leg", &root.GetTransform());
        const int legLayer = Layers::NameToLayer("Leg");
        auto segment = [&](const char* name, Vec3 local) -> Rigidbody2D* {
            Object& o = scene.CreateObject(name, &legObject.GetTransform());
            o.SetLayer(legLayer);
            o.GetTransform().SetLocalPosition(local);
            auto* rb = o.AddComponent<Rigidbody2D>();
            rb->mass = 0.2f;
            auto* box = o.AddComponent<BoxCollider2D>();
            box->size = Vec2{0.1f, 0.4f};
            box->offset = Vec2{0, -0.2f};
            return rb;
        };
        Rigidbody2D* upper = segment("Upper", Vec3{0, 0, 0});
        Rigidbody2D* lower = segment("Lower", Vec3{0, -0.4f, 0});
        // Off until the leg is fitted, as in a template: a joint made before Initialize moves
        // the leg would hold the segments where they were.
        upper->GetObject().AddComponent<HingeJoint2D>()->SetEnabled(false);
        auto* lowerJoint = lower->GetObject().AddComponent<HingeJoint2D>();
        lowerJoint->SetEnabled(false);
        lowerJoint->connectedBody = Ref<Rigidbody2D>(upper);
        lowerJoint->autoConfigureConnectedAnchor = false;
        lowerJoint->connectedAnchor = Vec2{0, -0.4f};
        Object& foot = scene.CreateObject("Foot", &lower->GetObject().GetTransform());
        foot.GetTransform().SetLocalPosition(Vec3{0, -0.4f, 0});
        foot.SetTag("Leg");
        foot.SetLayer(Layers::NameToLayer("ControlPoint"));
        auto* grab = foot.AddComponent<CapsuleCollider2D>();
        grab->isTrigger = true;
        grab->size = Vec2{0.15f, 0.15f};

        c.leg = legObject.AddComponent<Leg>();
        c.leg->upperLegBody = Ref<Rigidbody2D>(upper);
        c.leg->lowerLegBody = Ref<Rigidbody2D>(lower);
        c.leg->legPoint = Ref<Object>(&foot);
        c.leg->Initialize(*c.quibo, attach, false, true);
        c.foot = &foot;
        return c;
    }
    Vec2 FootAt(const TestCreature& c) const { return c.foot->GetTransform().Position().XY(); }

    /// A static box on `layer` (and `tag`).
    Object& MakeWall(const char* name, Vec2 center, Vec2 size, const char* layer = "Ground", const char* tag = "") {
        Object& o = scene.CreateObject(name);
        o.SetLayer(Layers::NameToLayer(layer));
        if (*tag) o.SetTag(tag);
        o.GetTransform().SetPosition(Vec3{center.x, center.y, 0});
        o.AddComponent<BoxCollider2D>()->size = size;
        return o;
    }
};

}  // namespace quibo::testing
