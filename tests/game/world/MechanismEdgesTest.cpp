// What the mechanisms leave behind across a reload, the edges of a burn, and bad scene data.
#include "tests/game/world/WorkshopFixture.h"

#include <memory>

#include "game/GameTypes.h"
#include "game/items/Bullet.h"
#include "tests/support/AllocationCounter.h"

#include "engine/physics/CircleCollider2D.h"
#include "engine/render/LineRenderer.h"
#include "game/presentation/SoundPlayer.h"
#include "game/world/ForestButton.h"
#include "game/world/ForestDoor.h"
#include "game/world/PathUtils.h"
#include "game/world/SaveFlag.h"
#include "game/world/Target.h"
#include "game/world/VineGroup.h"

namespace quibo::testing {
namespace {

// Plays the workshop scene's mechanisms through real steps and checks what stays broken after a
// save and a reload, how long a burn lasts, and that steady frames allocate nothing. Those tests
// share the fixture's session: Start(0) comes first, then shots, touches and burns act on objects
// found by name, and stepping lets the results happen. The later tests build small scenes from
// JSON in memory instead, where Build returns the loader's error text or an empty string, and
// Frames advances the scene by hand.
struct MechanismState : WorkshopTest {
    void HitAt(const char* path) { ShootBulletAt(FindObject(path)->GetTransform().Position().XY()); }
    /// A ball dropped into the flag's trigger, standing for the creature touching it.
    void TouchFlag(const char* path) {
        Object& ball = s.GetScene().CreateObject("Ball");
        ball.GetTransform().SetPosition(FindObject(path)->GetTransform().Position().XY() + Vec2{0.2f, -0.5f});
        // With gravity off the ball does not fall away from the flag during the steps below.
        ball.AddComponent<Rigidbody2D>()->gravityScale = 0;
        ball.AddComponent<CircleCollider2D>()->radius = 0.2f;
        // The overlap is noticed by the physics steps, not by placing the ball, so the caller can
        // check the save as soon as this returns.
        s.Steps(3);
    }
};

TEST_F(MechanismState, BurntVinesBrokenTargetsAndCrumbledStonesStaySoAfterAFlagSaveAndAReload) {
    // Set on the class, not on a flag object, so it is put to a known -1 before the session
    // starts.
    SaveFlag::SetLastID(-1);
    Start(0);
    s.Steps(10);
    HitAt("Target1");  // brings the stones down
    Find<VineGroup>("Vines0")->BurnVine({45, 0});
    // Long enough for both the fall of the stones and the burn to finish; the save must come after
    // all five objects are gone.
    StepSeconds(3);
    // An ASSERT, because the checks after the reload mean nothing if these were not gone before
    // the save.
    for (const char* gone : {"Target1", "Stone0", "Stone1", "Stone2", "Vines0"}) ASSERT_TRUE(Gone(gone)) << gone;
    TouchFlag("Flag0");
    EXPECT_FALSE(SaveManager::GetSaveManager()->IsDirty()) << "the flag wrote the record";
    // Broken after the last save: a reload brings it back.
    for (int i = 0; i < 3; ++i) {
        HitAt("Target0");
        s.Steps(2);
    }
    // No flag is touched from here to the reload, so the loss of Target0 is never part of what the
    // flag wrote.
    StepSeconds(2);
    ASSERT_TRUE(Gone("Target0"));

    // This separates the two lists below: what broke before the flag stays gone, while Target0,
    // broken after it, returns along with the untouched Vines1 and Door0.
    Reload();
    s.Frame();
    for (const char* gone : {"Target1", "Stone0", "Stone1", "Stone2", "Vines0"}) EXPECT_TRUE(Gone(gone)) << gone << " stays gone";
    for (const char* back : {"Target0", "Vines1", "Door0"}) EXPECT_FALSE(Gone(back)) << back << " was not saved broken";
    EXPECT_TRUE(Find<ForestDoor>("Door0")->IsShut());
    // The set's other group was burnt in an earlier session: burning this one completes no
    // set now (its event did its work back then).
    Find<VineGroup>("Vines1")->BurnVine({48, 0});
    // Vines1 must burn away completely here, since a set could only be completed by the end of the
    // burn. Door3 not open and input still active then show that no event followed.
    StepSeconds(3.5f);
    EXPECT_TRUE(Gone("Vines1"));
    EXPECT_FALSE(Find<ForestDoor>("Door3")->IsOpen());
    EXPECT_TRUE(PlayerInput::GetPlayerInput()->isActive);
}

TEST_F(MechanismState, ATouchAtAPathsEndRunsOneFrontTheWholeWayAndASecondTouchChangesNothing) {
    Start(0);
    // A copy, not a reference: each case starts the session again, and the group this path was
    // read from need not outlive that.
    const std::vector<Vec2> path = Find<VineGroup>("Vines0")->burnPath.points;
    const float total = PathUtils::CalculatePathLength(path);
    struct Case {
        const char* name;
        Vec2 touch;
    };
    for (const Case& c : {Case{"first point", path.front()}, Case{"last point", path.back()}}) {
        SCOPED_TRACE(c.name);
        // Each case needs an unburnt group, as a touch on one already burning is ignored.
        Start(0);
        s.Steps(5);
        auto* vines = Find<VineGroup>("Vines0");
        SoundPlayer* sound = SoundPlayer::GetSoundPlayer();
        AudioSource* burnLayer = sound->Layer(sound->soundLayers[SoundPlayer::burnLoopID]);
        vines->BurnVine(c.touch);
        EXPECT_EQ(vines->BurningCount(), 1) << "the front at the end is done at once";
        // A second touch, elsewhere, mid-burn: ignored.
        s.Steps(5);
        // Halfway along is the telling place: a front accepted here would raise the count or end
        // the burn early, and the timing check below would catch it.
        vines->BurnVine(PathUtils::GetPointAtDistance(path, total * 0.5f));
        EXPECT_EQ(vines->BurningCount(), 1);
        EXPECT_TRUE(burnLayer->IsPlaying()) << "the long front crackles";
        // Starts at 5 for the steps already run since the first touch; from 0 the measured time
        // would be five steps short. The limit of 200 ends the loop if the burn never does.
        int frames = 5;
        while (vines->BurningCount() > 0 && frames < 200) {
            s.Frame();
            ++frames;
        }
        // Frames are whole, so the time can overshoot: a burn worth 30.4 steps is seen to end at
        // frame 31, well within 2.5 steps. Two fronts meeting from both ends would need about half
        // the time, some 15 steps off in that example, and fail.
        EXPECT_NEAR(frames * PlaygroundSession::kStep, total / vines->burnSpeed, 2.5f * PlaygroundSession::kStep)
            << "one front, the whole path, at burnSpeed";
        EXPECT_FALSE(burnLayer->IsPlaying()) << "and stops crackling with it";
    }
}

TEST_F(MechanismState, SteadyFramesAllocateNothingWhileBulletsFlyAndVinesBurn) {
    Start(0);
    s.Steps(5);
    // Slowed so that both groups burn, and place flames, through the whole count.
    for (const char* name : {"Vines0", "Vines1"}) {
        auto* g = Find<VineGroup>(name);
        g->burnSpeed = 1;
        // Takes the path's third point, so both groups need a path of at least three points.
        g->BurnVine(g->burnPath.points[2]);
    }
    Asset<Prefab> prefab = AssetRegistry::Load<Prefab>("prefabs/Bullet.json");
    ObjectPool* pool = ObjectPool::GetObjectPool();
    // Stocks the pool for the twenty bullets taken below.
    pool->Prewarm(prefab, 20);
    // Above the ceiling, where nothing stops them.
    for (int i = 0; i < 20; ++i) pool->Take(prefab, Vec3{2.0f * static_cast<float>(i), 12, 0}, -90).GetComponent<Bullet>()->Shoot({0, 0});
    // Lets whatever is set up on the first steps of flight and burning be allocated before the
    // count begins.
    s.Steps(5);
    // Only the difference from this reading counts, so the setup above may allocate freely.
    const long before = test::AllocationCount();
    s.Steps(20);
    EXPECT_EQ(test::AllocationCount() - before, 0);
    // Guards the zero above: with no flames left, the count would have covered steps without a
    // burn.
    EXPECT_GT(Find<VineGroup>("Vines0")->FlameCount(), 0);
}

// ---------------------------------------------------------------- bad data and thin data

struct ThinData : ::testing::Test {
    std::unique_ptr<Scene> scene;
    void SetUp() override { RegisterGameTypes(); }
    // The active scene is set from a raw pointer, so it is cleared here, before the fixture's
    // unique_ptr destroys the scene.
    void TearDown() override { Scene::SetActive(nullptr); }
    /// Builds a scene file's objects; the error line if it is refused, "" if it loads.
    std::string Build(const nlohmann::json& objects) {
        try {
            // If this throws, the assignment does not happen and no new scene becomes active.
            // Activation is inside the try too, so a LoadError from either stage comes back as
            // text.
            scene = SceneFile::Build({{"objects", objects}}, "thin.json", "Thin");
            Scene::SetActive(scene.get());
            SceneFile::Activate(*scene);
            return "";
        } catch (const LoadError& e) {
            return e.what();
        }
    }
    void Frames(int n) {
        // Each frame is 0.02, so Frames(10) advances the scene by 0.2 seconds.
        for (int i = 0; i < n; ++i) scene->Frame(0.02f, 0.02f);
    }
};

TEST_F(ThinData, BadMechanismDataIsRefusedWithOneLineNamingFileObjectAndField) {
    struct Case {
        const char* what;
        nlohmann::json object;
        const char* field;
    };
    // Each object carries a single fault, so the field named can only be that one: the flame case
    // has a valid two-point path, and the switch is bound to itself, an object that exists but has
    // no ForestDoor.
    const Case cases[] = {
        {"a burn path of one point",
         {{"name", "Tangle"}, {"components", {{{"type", "VineGroup"}, {"burnPath", {{1, 2}}}}}}},
         "burnPath"},
        {"a missing bullet template",
         {{"name", "Pod"}, {"components", {{{"type", "Gun"}, {"bulletPrefab", "prefabs/NoSuchBullet.json"}}}}},
         "bulletPrefab"},
        {"a missing flame template",
         {{"name", "Tangle"}, {"components", {{{"type", "VineGroup"}, {"burnPath", {{0, 0}, {0, 1}}}, {"burnFlamePrefab", "prefabs/NoFlame.json"}}}}},
         "burnFlamePrefab"},
        {"a switch bound to what is not a door",
         {{"name", "Switch"}, {"components", {{{"type", "ForestButton"}, {"bindingDoor", "Switch"}}}}},
         "bindingDoor"},
        {"a gate with no known check, which nothing could pass from the left",
         {{"name", "Gate"}, {"components", {{{"type", "QuiboChecker"}, {"checkType", 7}}}}},
         "checkType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The array is spelled out because braces around a single json value may give either that
        // value or an array holding it, depending on the compiler.
        const std::string error = Build(nlohmann::json::array({c.object}));
        // A scene that loads returns an empty string, so wrongly accepted data fails here.
        EXPECT_NE(error.find("thin.json"), std::string::npos) << error;
        // The object is const, and operator[] on a const json requires the key to exist, so each
        // case must have a name.
        EXPECT_NE(error.find(c.object["name"].get<std::string>()), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

TEST_F(ThinData, AWireWithNoPointsAndASwitchWithNoDoorAreHandledSoundly) {
    // Three setups stand apart along x: a target at 5 with its door at 0, a switch without a door
    // at -5, and a switch at -9 with its door at -12. Empty wires are written as json::array(),
    // since bare braces would not say that a list is meant.
    const nlohmann::json objects = {
        {{"name", "Door"}, {"layer", "Door"}, {"components", {{{"type", "BoxCollider2D"}, {"size", {0.5, 3}}}, {{"type", "ForestDoor"}}}}},
        {{"name", "Target"}, {"layer", "Target"}, {"tag", "Target"}, {"position", {5, 0}},
         {"components", {{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.4}},
                         {{"type", "LineRenderer"}, {"positions", nlohmann::json::array()}},
                         {{"type", "Target"}, {"maxHealth", 1}, {"line", "Target"},
                          {"onDeath", {{{"target", "Door"}, {"type", "ForestDoor"}, {"op", "Open"}}}}}}}},
        {{"name", "Lonely"}, {"layer", "Button"}, {"position", {-5, 0}},
         {"components", {{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.3}},
                         {{"type", "LineRenderer"}, {"useWorldSpace", true}, {"positions", {{-5, 0, 0}, {-2, 0, 0}}}},
                         {{"type", "ForestButton"}, {"line", "Lonely"}, {"electric", "Spark"}}}}},
        {{"name", "Spark"}},
        {{"name", "Door2"}, {"layer", "Door"}, {"position", {-12, 0}}, {"components", {{{"type", "BoxCollider2D"}, {"size", {0.5, 3}}}, {{"type", "ForestDoor"}}}}},
        {{"name", "Pointless"}, {"layer", "Button"}, {"position", {-9, 0}},
         {"components", {{{"type", "LineRenderer"}, {"positions", nlohmann::json::array()}},
                         {{"type", "ForestButton"}, {"line", "Pointless"}, {"bindingDoor", "Door2"}}}}},
    };
    ASSERT_EQ(Build(objects), "");
    Frames(2);
    auto* target = scene->Find("Target")->GetComponent<Target>();
    auto* door = scene->Find("Door")->GetComponent<ForestDoor>();
    target->BreakTarget();
    Frames(2);
    EXPECT_TRUE(door->IsOpen()) << "no wire to run back: the event follows the shatter";
    // Looked up again by name, because the pointer taken above may dangle once the target is
    // destroyed. Either outcome passes, already removed or waiting for removal, and the first test
    // keeps the second from dereferencing null.
    EXPECT_TRUE(!scene->Find("Target") || scene->Find("Target")->IsDestroyPending());
    door->Close();
    Frames(2);
    EXPECT_TRUE(door->IsShut());

    // No door: the spark still runs its wire.
    auto* lonely = scene->Find("Lonely")->GetComponent<ForestButton>();
    // Pressed by a direct call, so no bullet is needed in the scene.
    lonely->BulletOn();
    Frames(10);
    // The wire runs from x -5 to -2, three units, and the spark must have covered more than 0.5 of
    // them in 0.2 seconds.
    EXPECT_GT(lonely->CurrentDistance(), 0.5f);
    EXPECT_GT(scene->Find("Spark")->GetTransform().Position().x, -5);

    // No points: any press opens its door at once.
    auto* pointless = scene->Find("Pointless")->GetComponent<ForestButton>();
    // An empty wire measures 0, which leaves no distance to run before the door opens.
    EXPECT_EQ(pointless->CachedLength(), 0);
    auto* second = scene->Find("Door2")->GetComponent<ForestDoor>();
    pointless->BulletOn();
    Frames(2);
    EXPECT_TRUE(second->IsOpen());
}

}  // namespace
}  // namespace quibo::testing
