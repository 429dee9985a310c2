// The level's scripted happenings: the staged entrance of a new game, drops recorded in the
// save and found in their dropped places after a reload from the slot file, and the hooks
// animation events call.
#include <gtest/gtest.h>

#include "engine/assets/EventList.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/presentation/CameraFollow.h"
#include "game/world/AnimationEventHelper.h"
#include "game/world/SpecialEventRecorder.h"
#include "tests/game/creature/CreatureFixture.h"

namespace quibo {
namespace {

using testing::NewCreatureRecord;

// Checks that the level's one-time happenings leave their mark in the save record and are honoured
// by a later start. AddProps fills whichever scene it is given and points the shared recorder,
// follow, target and rocks at that scene's objects, so after a call they speak for the latest
// scene. Build adds the creature on top of the props, while the reload test makes two scenes of
// its own and lets only the slot file connect them. The other tests cover load errors and the way
// from an animation event to the recorder.
struct EventsWorld : testing::CreatureWorld {
    SpecialEventRecorder* recorder = nullptr;
    CameraFollow* follow = nullptr;
    Object* target = nullptr;
    std::vector<Object*> rocks;

    /// The props of the scene: a camera, the entrance's target, a rock, a group of two and a tail.
    void AddProps(Scene& into) {
        Object& cam = into.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition(Vec3{0, 0, -10});
        cam.AddComponent<Camera>();
        follow = cam.AddComponent<CameraFollow>();
        // With the clamp off, no rectangle can hold the camera away from the target's x that the
        // tests compare it with.
        follow->useClamp = false;
        target = &into.CreateObject("FirstTarget");
        target->GetTransform().SetPosition(Vec2{8, 4});
        rocks.clear();
        for (const char* name : {"Rock1", "GroupRock0", "GroupRock1", "Tail"}) {
            Object& r = into.CreateObject(name);
            // All four props start in one place, and none of the drop places below has x = 20, so
            // a later x of 20 proves a prop was not moved.
            r.GetTransform().SetPosition(Vec2{20, 6});
            auto* body = r.AddComponent<Rigidbody2D>();
            // Kinematic bodies hang at y = 6 without falling, and a later change to Dynamic shows
            // that a drop was applied.
            body->bodyType = RigidbodyType2D::Kinematic;
            rocks.push_back(&r);
        }
        recorder = into.CreateObject("SpecialEventRecorder").AddComponent<SpecialEventRecorder>();
        recorder->firstTarget = Ref<Object>(target);
        recorder->rock1 = Ref<Object>(rocks[0]);
        recorder->rock1Pos = {21, 0.5f};
        recorder->rock1Angle = 30;
        // Entry i of these three lists belongs to the same rock, so GroupRock1 goes to (23, 0.4)
        // at -20. The lengths must agree; a scene file in which they differ is refused at load.
        recorder->rockGroupRocks = {Ref<Object>(rocks[1]), Ref<Object>(rocks[2])};
        recorder->rockGroupPos = {{22, 0.2f}, {23, 0.4f}};
        recorder->rockGroupAngle = {10, -20};
        recorder->tail = Ref<Object>(rocks[3]);
        recorder->tailPos = {24, 0.1f};
        recorder->tailAngle = 90;
    }
    void Build(SaveData record, Vec2 at) {
        AddProps(scene);
        testing::CreatureWorld::Build(record, at);
        // Set only now, because the object named Quibo comes from the creature build above.
        follow->target = Ref<Object>(scene.Find("Quibo"));
    }
    Vec3 CameraAt() const { return follow->GetTransform().Position(); }
};

TEST_F(EventsWorld, ANewGameHoldsControlUntilTheCreatureLandsWithTheCameraOnTheTarget) {
    SaveData r = NewCreatureRecord();
    r.isNewlyQuibo = true;
    Build(r, {0, 2.5f});  // in the air
    input->isActive = false;  // as the level's input starts
    EXPECT_TRUE(recorder->IsStaging());
    EXPECT_NEAR(CameraAt().x, 8, 0.01f) << "the camera jumps to the entrance's target";
    EXPECT_FALSE(save->GetSaveData().isNewlyQuibo) << "cleared for every later start";
    // -1 means not seen yet. The loop gives the entrance at most 200 frames of 0.02 s, 4 s in all,
    // and ends early once control is given.
    int landedAt = -1, activeAt = -1;
    for (int i = 0; i < 200 && activeAt < 0; ++i) {
        Step();
        if (landedAt < 0 && quibo->ContactCount() >= 1) landedAt = i;
        if (input->isActive) activeAt = i;
    }
    ASSERT_GE(landedAt, 0);
    ASSERT_GE(activeAt, 0) << "control comes once the creature has landed";
    // Both indices are read after the same Step, so their difference counts frames: landing at 20
    // and control at 45 would be 25 × 0.02 = 0.5 s. The tolerance lets two whole frames, 0.04 s,
    // slip either way.
    EXPECT_NEAR((activeAt - landedAt) * 0.02f, SpecialEventRecorder::kLandedDelay, 0.045f);
    EXPECT_FALSE(follow->tempTarget) << "the camera is released back to the creature";
    // Relies on the leg types being consecutive in BodyType from L1 to R3. A slot without a leg
    // gives null and is skipped.
    for (int b = static_cast<int>(BodyType::L1); b <= static_cast<int>(BodyType::R3); ++b)
        if (Leg* leg = quibo->GetLeg(LegIndex(static_cast<BodyType>(b)))) {
            EXPECT_EQ(leg->upperLegBody->GetComponent<SpriteRenderer>()->sprite, leg->legUpperSprite) << "plain legs";
        }
}

TEST_F(EventsWorld, AContinuedGameHasControlAtOnceAndTheCameraStays) {
    Build(NewCreatureRecord(), {0, 0.9f});
    EXPECT_TRUE(input->isActive);
    EXPECT_FALSE(recorder->IsStaging());
    EXPECT_FALSE(follow->tempTarget);
    // A loose bound, since the camera is free to follow the creature near x = 0: a camera at 3 is
    // still 5 away from the target's 8 and passes.
    EXPECT_GT(std::fabs(CameraAt().x - 8), 4) << "no jump to the target";
}

TEST_F(EventsWorld, EachRecordedDropIsFoundInItsDroppedPlaceAfterAReloadFromTheSlot) {
    // The numbers in placed index rocks in the order AddProps makes them: 0 is Rock1, 1 and 2 the
    // group, 3 the tail.
    struct Case { const char* which; void (*set)(SpecialEventRecorder&); std::vector<int> placed; };
    const Case cases[] = {{"rock", [](SpecialEventRecorder& r) { r.SetRock1Dropped(); }, {0}},
                          {"group", [](SpecialEventRecorder& r) { r.SetRockGroupDropped(); }, {1, 2}},
                          {"tail", [](SpecialEventRecorder& r) { r.SetTailDropped(); }, {3}}};
    for (const Case& c : cases) {
        // Starts each case without a slot file; otherwise the rock drop saved by the first case
        // would also show up in the group case.
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        {
            // The block destroys the first scene before the second is built, so the drop has to
            // come back from the file.
            Scene first;
            Scene::SetActive(&first);
            auto* manager = first.CreateObject("SaveManager").AddComponent<SaveManager>();
            manager->defaultSaveData = NewCreatureRecord();
            AddProps(first);
            first.Frame(0.02f, 0.02f);
            EXPECT_EQ(rocks[0]->GetTransform().Position().x, 20) << c.which << ": nothing moves before the drop";
            c.set(*recorder);
            manager->Save();
        }
        Scene again;
        Scene::SetActive(&again);
        auto* manager = again.CreateObject("SaveManager").AddComponent<SaveManager>();
        // The default is again a record without drops, so it cannot be what moves a prop in this
        // scene.
        manager->defaultSaveData = NewCreatureRecord();
        // Also renews recorder and rocks, which still point into the destroyed first scene until
        // this call.
        AddProps(again);
        again.Frame(0.02f, 0.02f);
        const std::vector<Vec2> places = {recorder->rock1Pos, recorder->rockGroupPos[0], recorder->rockGroupPos[1], recorder->tailPos};
        const std::vector<float> angles = {recorder->rock1Angle, recorder->rockGroupAngle[0], recorder->rockGroupAngle[1], recorder->tailAngle};
        for (int k = 0; k < 4; ++k) {
            const bool placed = std::find(c.placed.begin(), c.placed.end(), k) != c.placed.end();
            const Transform& t = rocks[static_cast<size_t>(k)]->GetTransform();
            if (placed) {
                EXPECT_NEAR(t.LocalPosition().x, places[static_cast<size_t>(k)].x, 1e-4f) << c.which << " " << k;
                // Wider than the tolerance for x, because a group made Dynamic may already sink
                // during the one frame: at a gravity of 9.81 that is about 9.81 × 0.02² = 0.004.
                EXPECT_NEAR(t.LocalPosition().y, places[static_cast<size_t>(k)].y, 0.01f) << c.which << " " << k;
                EXPECT_NEAR(t.LocalRotation(), angles[static_cast<size_t>(k)], 1e-3f) << c.which << " " << k;
            } else {
                EXPECT_EQ(t.LocalPosition().x, 20) << c.which << ": " << k << " stays where the scene put it";
            }
        }
        const bool groupDynamic = rocks[1]->GetComponent<Rigidbody2D>()->bodyType == RigidbodyType2D::Dynamic;
        EXPECT_EQ(groupDynamic, std::string(c.which) == "group") << "a fallen group lies loose";
        // The second scene ends with this pass of the loop, so the fixture's own scene becomes
        // active again before that.
        Scene::SetActive(&scene);
    }
}

// Runs without the fixture, so it registers the component types itself before building from JSON.
TEST(WorldMechanismData, WhatCannotBeMeantIsRefusedAtLoadNamingFileObjectAndField) {
    RegisterGameTypes();
    struct Case { const char* component; const char* where; };
    for (const Case& c : {Case{R"({"type": "SpecialEventRecorder", "rockGroupRocks": ["Thing", "Thing"], "rockGroupPos": [[1, 2]], "rockGroupAngle": [0, 0]})",
                               "bad.json: Thing: SpecialEventRecorder.rockGroupPos"},
                          Case{R"({"type": "SpecialEventRecorder", "rockGroupRocks": ["Thing"], "rockGroupPos": [[1, 2]], "rockGroupAngle": []})",
                               "bad.json: Thing: SpecialEventRecorder.rockGroupAngle"},
                          Case{R"({"type": "SimpleWaterSurface", "iterations": 0})", "bad.json: Thing: SimpleWaterSurface.iterations"},
                          Case{R"({"type": "SimpleWaterSurface", "sampleSpacing": -0.1})", "bad.json: Thing: SimpleWaterSurface.sampleSpacing"}}) {
        // The JSON library reads braced key-value pairs as an object and other braced lists as an
        // array, so the extra braces make a list of one object holding a list of one component.
        const nlohmann::json data = {{"objects", {{{"name", "Thing"}, {"components", {nlohmann::json::parse(c.component)}}}}}};
        // Stays empty if nothing is thrown, and then the search below fails the test too.
        std::string error;
        try {
            SceneFile::Build(data, "bad.json", "Bad");
        } catch (const LoadError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.where), std::string::npos) << c.component << " gave: " << error;
    }
}

TEST_F(EventsWorld, AnAnimationEventPassesABoundEventOnThatRecordsADrop) {
    Build(NewCreatureRecord(), {0, 0.9f});
    const nlohmann::json desc = nlohmann::json::parse(R"({"name": "DropHelper", "components": [{"type": "AnimationEventHelper",
        "triggerEvent": [{"target": "SpecialEventRecorder", "type": "SpecialEventRecorder", "op": "SetTailDropped"}]}]})");
    // Built after the props, so the recorder that the event names as its target is already in the
    // scene.
    Object& o = SceneFile::BuildObject(scene, desc, "test.json", nullptr);
    ASSERT_NE(o.GetComponent<AnimationEventHelper>(), nullptr);
    EXPECT_FALSE(save->GetSaveData().isTailDropped);
    EXPECT_TRUE(InvokeOperation(o, "TriggerEvent"));
    EXPECT_TRUE(save->GetSaveData().isTailDropped);
    EXPECT_TRUE(InvokeOperation(o, "PlayRockDropSound")) << "quiet without a sound player, never a crash";
    EXPECT_TRUE(InvokeOperation(o, "Play")) << "a warning line without an animation player";
}

}  // namespace
}  // namespace quibo
