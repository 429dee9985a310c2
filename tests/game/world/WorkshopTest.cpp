// The Workshop's rooms played through the real pointer: every mechanism from the touch that
// sets it off to the state it leaves in the save record.
#include "tests/game/world/WorkshopFixture.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/core/Mathf.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/items/Bullet.h"
#include "game/items/Gun.h"
#include "game/items/Torch.h"
#include "game/world/ForestButton.h"
#include "game/world/ForestDoor.h"
#include "game/world/SimpleWaterSurface.h"
#include "game/world/SaveFlag.h"
#include "game/world/Stone.h"
#include "game/world/Target.h"
#include "game/world/PathUtils.h"
#include "game/world/VineGroup.h"

namespace quibo::testing {
namespace {

// Plays the rooms of the Workshop scene and checks the objects, the doors and the live save record
// after each action. The room fixtures start a new game with an item on leg L1, let the creature
// settle for 50 frames and then fetch the item's component. Tests act by dragging a foot, by
// setting the creature down somewhere or by leaving a bullet at a spot, then step the scene until
// the effect is due. Expected times are worked out from the objects' own speeds and lengths, with
// a few frames of slack.
struct TorchRoom : WorkshopTest {
    Torch* torch = nullptr;
    void StartWithStick(float x) {
        Start(x, ItemType::Stick);
        s.Steps(50);
        // The stick already carries the Torch component, unlit. Lighting and dousing change its
        // state and itemType, so this pointer serves for the whole test.
        torch = GunLeg().legPoint->GetComponentInChildren<Torch>(true);
        ASSERT_TRUE(torch);
    }
    /// Leads the stick's foot to `at` and holds it there until `done` or `frames` run out.
    void LeadTorchTo(Vec2 at, int frames, const std::function<bool()>& done) {
        Object& foot = s.Foot(LegIndex(BodyType::L1));
        s.Frame([&] { s.Down(s.At(foot)); });
        // The condition is tested before each frame, so the drag stops as soon as it holds.
        // Running out of frames is not reported; callers assert the condition themselves
        // afterwards.
        for (int i = 0; i < frames && !done(); ++i) s.Frame([&] { s.To(at); });
        s.Frame([&] { s.Up(at); });
    }
};

TEST_F(TorchRoom, AStickLitAtTheFireBurnsTheVineSetAndControlComesBack) {
    StartWithStick(36);
    ASSERT_FALSE(torch->IsLit());
    LeadTorchTo({37, -1.2f}, 150, [&] { return torch->IsLit(); });
    ASSERT_TRUE(torch->IsLit()) << "lit at the campfire";
    EXPECT_EQ(Live().itemTypes->at(static_cast<std::size_t>(BodyType::L1)), ItemType::Torch);

    auto* first = Find<VineGroup>("Vines0");
    auto* second = Find<VineGroup>("Vines1");
    auto* door = Find<ForestDoor>("Door3");
    ASSERT_TRUE(first && second && door);
    PlayerInput* input = PlayerInput::GetPlayerInput();

    // Each group of the set: touched with the torch, two fronts run to the path's ends.
    struct Burn {
        VineGroup* group;
        const char* name;
        float standAt;
        Vec2 touch;
    };
    // The order matters: the set's event belongs to whichever group burns out last, and the checks
    // below take that to be the second one.
    const Burn burns[] = {{first, "Vines0", 41.8f, {45.0f, -0.2f}}, {second, "Vines1", 44.8f, {48.0f, -0.2f}}};
    for (const Burn& b : burns) {
        SCOPED_TRACE(b.name);
        ClipStarts& doorOpenings = WatchClip("Door3", "OpenDoor");
        s.GetQuibo()->GetTransform().SetPosition(Vec2{b.standAt, -0.4f});
        // The creature was set down directly, so it gets 0.8 s to settle. The check that follows
        // makes sure that this alone did not light the vine.
        s.Steps(40);
        ASSERT_FALSE(b.group->IsBurning()) << "not yet touched";
        LeadTorchTo(b.touch, 150, [&] { return b.group->IsBurning(); });
        ASSERT_TRUE(b.group->IsBurning());
        EXPECT_FALSE(input->isActive) << "no control while the vine burns";
        // Read before another frame runs, since the fire starts from where the torch is at this
        // moment.
        const Vec2 at = torch->GetTransform().Position().XY();
        const float total = PathUtils::CalculatePathLength(b.group->burnPath.points);
        const float start = PathUtils::GetClosestDistanceOnPath(b.group->burnPath.points, at);
        // The fronts part at the touched point. On a path 6 long touched at 2, one runs 2 units
        // and the other 4.
        const float shortWay = std::min(start, total - start), longWay = std::max(start, total - start);
        // Both fronts at burnSpeed: the short one ends first, the long one after its whole way.
        int frames = 0, shortDone = -1, longDone = -1;
        while (frames < 200 && longDone < 0) {
            s.Frame();
            ++frames;
            // Testing for one or fewer, not exactly one, also catches two fronts that end in the
            // same frame; the -1 keeps the first such frame.
            if (shortDone < 0 && b.group->BurningCount() <= 1) shortDone = frames;
            if (b.group->BurningCount() == 0) longDone = frames;
        }
        const float step = PlaygroundSession::kStep;
        // Frames become seconds at 0.02 s each, and the slack is 2.5 frames, or 0.05 s.
        EXPECT_NEAR(longDone * step, longWay / b.group->burnSpeed, 2.5f * step);
        EXPECT_NEAR(shortDone * step, shortWay / b.group->burnSpeed, 2.5f * step);
        EXPECT_GT(b.group->FlameCount(), 10) << "flames along the vine";
        // Already saved when the fronts have ended, before the group breaks up and goes.
        EXPECT_TRUE(Live().vineGroupStates->at(static_cast<std::size_t>(b.group->id)));
        const bool last = b.group == second;
        // Four break frames, then the delay after the burn, which is a different one for the last
        // group, and 0.1 s of slack.
        StepSeconds(4 * b.group->vineBreakFrameTime + (last ? b.group->burnEndFinalDelay : b.group->burnEndDelay) + 0.1f);
        EXPECT_TRUE(Gone(b.name)) << "the group goes after its break";
        EXPECT_TRUE(input->isActive) << "control comes back";
        EXPECT_EQ(doorOpenings.count, last ? 1 : 0) << "the set's event fires once, when its last group has burnt";
        EXPECT_EQ(door->IsOpen(), last);
        // The frame hook goes first, then the watches it runs over. This ends the life of
        // doorOpenings, so the next pass asks for a new watch.
        s.onFrame = {};
        _watches.clear();
    }
}

TEST_F(TorchRoom, ATorchThatTouchesWaterGoesOutAndLightsNothing) {
    StartWithStick(36);
    LeadTorchTo({37, -1.2f}, 150, [&] { return torch->IsLit(); });
    ASSERT_TRUE(torch->IsLit());
    // Dip it in the pool.
    s.GetQuibo()->GetTransform().SetPosition(Vec2{39.8f, -0.4f});
    s.Steps(30);
    // Here the drag goes on until the torch is out, the reverse of the lighting above.
    LeadTorchTo({40.6f, -2.4f}, 150, [&] { return !torch->IsLit(); });
    ASSERT_FALSE(torch->IsLit()) << "out in the water";
    EXPECT_EQ(torch->itemType, ItemType::Stick);
    // The save record follows the torch back to a stick, so a reload would not bring the flame
    // back.
    EXPECT_EQ(Live().itemTypes->at(static_cast<std::size_t>(BodyType::L1)), ItemType::Stick);
    EXPECT_FALSE(torch->flame->ActiveInHierarchy());

    auto* vines = Find<VineGroup>("Vines0");
    s.GetQuibo()->GetTransform().SetPosition(Vec2{42.8f, -0.4f});
    s.Steps(40);
    // The condition never holds, so the stick stays at the vine for all 80 frames, 1.6 s, close to
    // where a lit torch sets it burning.
    LeadTorchTo({44.9f, -0.2f}, 80, [] { return false; });
    EXPECT_FALSE(vines->IsBurning()) << "a stick lights nothing";
    // A burning vine would have taken control away, so this also shows that no burn began.
    EXPECT_TRUE(PlayerInput::GetPlayerInput()->isActive);
}

// ---------------------------------------------------------------- the gun and what it shoots

struct GunRoom : WorkshopTest {
    Gun* gun = nullptr;
    void StartWithGun(float x) {
        Start(x, ItemType::Gun);
        s.Steps(50);
        gun = GunLeg().legPoint->GetComponentInChildren<Gun>(true);
        ASSERT_TRUE(gun);
    }
    /// Presses the gun's foot, holds it up for `frames` frames and lets go; the frame of
    /// every shot, counted from the press.
    std::vector<int> HoldGunLeg(int frames) {
        std::vector<int> shots;
        Object& foot = s.Foot(LegIndex(BodyType::L1));
        // Fixed once at the press, up and to the right of the body, so the foot is held at one
        // point even if the body moves.
        const Vec2 aim = s.Body() + Vec2{0.8f, 1.0f};
        s.Frame([&] { s.Down(s.At(foot)); });
        // Read after the press frame, so the loop's frame 1 is the first one after the press.
        int fired = gun->ShotsFired();
        for (int i = 1; i <= frames; ++i) {
            s.Frame([&] { s.To(aim); });
            // A change in the gun's running total marks a shot; earlier shots in the same test do
            // not matter.
            if (gun->ShotsFired() != fired) shots.push_back(i);
            fired = gun->ShotsFired();
        }
        s.Frame([&] { s.Up(aim); });
        return shots;
    }
    /// A bullet left at the target's place, as though it had just flown in.
    void Hit(const char* path) { ShootBulletAt(FindObject(path)->GetTransform().Position().XY()); }
};

TEST_F(GunRoom, ADraggedGunLegFiresOnceACycleFromItsShootFrame) {
    StartWithGun(4);
    // Frames of 0.02 s: the first shot leaves (shootFrame - 1) x frameTime = 0.25 s into the
    // drag, then one a shootCD of 1 s.
    struct Case {
        int holdFrames;
        std::vector<int> shots;
    };
    // The drag control takes the press up to two frames after it lands.
    for (const Case& c : {Case{10, {}}, Case{24, {14}}, Case{124, {14, 64, 114}}}) {
        // 0.25 s is 12.5 frames, so the first shot falls near frame 13 or 14 once the drag has
        // begun, and a cycle of 50 frames puts the next at 64 and 114. A hold of 10 frames ends
        // before the first.
        SCOPED_TRACE(c.holdFrames);
        const std::vector<int> shots = HoldGunLeg(c.holdFrames);
        ASSERT_EQ(shots.size(), c.shots.size());
        for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_NEAR(shots[i], c.shots[i], 2) << "shot " << i;
        // Tighter than the check above, because a late start of the drag shifts the shots together
        // and leaves the gaps alone.
        for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i] - shots[i - 1], 50, 1) << "one a second";
        s.Steps(2);
        EXPECT_FALSE(gun->IsFiring()) << "letting go stops the firing";
        // 1.2 s, longer than the 1 s shootCD, so the next hold starts with the gun ready.
        s.Steps(60);
    }
}

TEST_F(GunRoom, BulletsFlyAlongTheGunCarryingTheFootsMotionAndFaceTheirFlight) {
    StartWithGun(4);
    std::vector<Bullet*> bullets;
    Object& foot = s.Foot(LegIndex(BodyType::L1));
    s.Frame([&] { s.Down(s.At(foot)); });
    // Stops in the frame of the first shot, so the velocity read below is still close to the
    // launch velocity.
    for (int i = 0; i < 30 && gun->ShotsFired() == 0; ++i) s.Frame([&] { s.To(s.Body() + Vec2{0.8f, 1.0f}); });
    ASSERT_EQ(gun->ShotsFired(), 1);
    s.GetScene().FindObjectsOfType(bullets);
    ASSERT_EQ(bullets.size(), 1u);
    Rigidbody2D* body = bullets[0]->GetComponent<Rigidbody2D>();
    const Vec2 v = body->Velocity();
    EXPECT_GT(v.Length(), 5) << "launched by the gun";
    const Vec2 up = gun->GetTransform().Up();
    // The bullet takes over half of the foot's velocity; without that part, what is left is the
    // gun's own push.
    const Vec2 ownShare = v - GunLeg().LegPointVelocity() * 0.5f;
    // The dot product over the length is the cosine of the angle between them; 0.9 allows about 26
    // degrees.
    EXPECT_GT(Vec2::Dot(ownShare, up) / ownShare.Length(), 0.9f) << "along the gun's up axis";
    s.Frame([&] { s.To(s.Body() + Vec2{0.8f, 1.0f}); });
    const Vec2 flight = body->Velocity();
    // The seed points along its own up axis, hence the -90: flying straight up is 90 degrees and
    // needs a rotation of 0. DeltaAngle compares across the 360 degree wrap.
    EXPECT_NEAR(Mathf::DeltaAngle(body->Rotation(), std::atan2(flight.y, flight.x) * Mathf::Rad2Deg - 90), 0, 1)
        << "the seed faces its flight";
    s.Frame([&] { s.Up(s.At(foot)); });
}

TEST_F(GunRoom, ThreeHitsShatterATargetWhoseWireRunsBackAndOpensTheDoor) {
    StartWithGun(4);
    auto* target = Find<Target>("Target0");
    auto* door = Find<ForestDoor>("Door0");
    auto* picture = FindObject("Target0")->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(target && door);
    EXPECT_EQ(target->SpriteID(), 0);
    for (int hit = 1; hit <= 2; ++hit) {
        Hit("Target0");
        s.Steps(2);
        // The target starts with 3 health, and its sprite number equals the hits taken: after the
        // second hit, health 1 and sprite 2.
        EXPECT_EQ(target->Health(), 3 - hit);
        EXPECT_EQ(target->SpriteID(), hit) << "a more damaged picture";
        EXPECT_EQ(picture->sprite.Get(), target->breakSpriteGroup->GetSprite(hit).Get());
    }
    const LineRenderer* wire = target->line.Get();
    const float length = Vec2::Distance(wire->positions.front().XY(), wire->positions.back().XY());
    Hit("Target0");
    s.Steps(2);
    EXPECT_TRUE(target->IsDying());
    EXPECT_TRUE(Live().targetStates->at(0)) << "saved as broken at the last hit";
    EXPECT_FALSE(door->IsOpen()) << "the event waits for the wire";
    // The wire runs back from its first point at lineSpeed; the door opens when it is gone.
    const float runBack = length / target->lineSpeed;
    StepSeconds(runBack * 0.5f);
    // The width curve runs from 0 at the wire's first point to 1 at its last. Halfway through the
    // run the front is near 0.5, so 0.25 lies well behind it and 0.9 well ahead.
    EXPECT_NEAR(wire->widthCurve.Evaluate(0.25f), 0, 0.01f) << "the first half has gone";
    EXPECT_NEAR(wire->widthCurve.Evaluate(0.9f), 1, 0.01f) << "the rest is still whole";
    EXPECT_FALSE(door->IsOpen());
    // The other half of the run plus three frames of slack.
    StepSeconds(runBack * 0.5f + 0.06f);
    EXPECT_TRUE(door->IsOpen());
    EXPECT_FALSE(door->IsShut());
    s.Steps(1);
    EXPECT_TRUE(Gone("Target0"));
}

TEST_F(GunRoom, TwoBulletsInOneStepTakeTwoHitsAndALastHitIsCountedOnce) {
    StartWithGun(4);
    auto* target = Find<Target>("Target0");
    // Watched before the first hit, so an opening at any later moment is counted.
    ClipStarts& openings = WatchClip("Door0", "OpenDoor");
    Hit("Target0");
    Hit("Target0");
    s.Steps(1);
    // Down from 3: neither bullet of the pair is swallowed by the other.
    EXPECT_EQ(target->Health(), 1) << "two bullets in one step are two hits";
    // Two more at once: the first is the last hit; the second finds the target already going
    // (its collider off) and flies on.
    Hit("Target0");
    Hit("Target0");
    s.Steps(1);
    // Zero and not -1: a dying target takes no further hits.
    EXPECT_EQ(target->Health(), 0);
    EXPECT_TRUE(target->IsDying());
    std::vector<Bullet*> flying;
    s.GetScene().FindObjectsOfType(flying);
    // Of the four bullets three were spent on hits, so only the last one is still found.
    EXPECT_EQ(flying.size(), 1u);
    StepSeconds(3);
    EXPECT_TRUE(Gone("Target0"));
    EXPECT_EQ(openings.count, 1) << "the event ran once";
}

TEST_F(GunRoom, ATargetsEventCanBringStonesDown) {
    StartWithGun(4);
    Hit("Target1");
    s.Steps(2);
    EXPECT_TRUE(Find<Target>("Target1")->IsDying()) << "one hit for a one-hit target";
    // Time for the wire to run back, the event to fire and the stones to come down and go.
    StepSeconds(3);
    for (const char* stone : {"Stone0", "Stone1", "Stone2"}) EXPECT_TRUE(Gone(stone)) << stone;
    // The record's list is tested for presence before it is indexed.
    EXPECT_TRUE(Live().stoneStates && Live().stoneStates->at(2));
}

TEST_F(GunRoom, AShotSwitchSendsItsSparkAFewHitsAtATimeAndTheDoorOpens) {
    StartWithGun(4);
    auto* button = Find<ForestButton>("ShotSwitch");
    auto* door = Find<ForestDoor>("Door1");
    Object* spark = FindObject("ShotSwitch/Spark");
    // The bud sits 0.6 above the switch's own position, and that is where the bullets are placed.
    const Vec2 bud = FindObject("ShotSwitch")->GetTransform().Position().XY() + Vec2{0, 0.6f};
    s.Steps(1);
    const float length = button->CachedLength();
    // One hit carries the spark about one unit, so a wire longer than 2 cannot be crossed by a
    // single hit.
    ASSERT_GT(length, 2);
    // One hit: on for about 0.1 s of physics time, about one unit along the wire.
    ShootBulletAt(bud);
    StepSeconds(0.2f);
    EXPECT_NEAR(button->CurrentDistance(), button->electricGoSpeed * ForestButton::kBulletOnTime, 0.25f);
    EXPECT_GT(spark->GetTransform().Position().x, bud.x) << "the spark has left the switch";
    const float after = button->CurrentDistance();
    StepSeconds(1);
    // One second of crawling back costs exactly electricBackSpeed units.
    EXPECT_NEAR(button->CurrentDistance(), after - button->electricBackSpeed, 0.1f) << "it crawls back";
    int hits = 1;
    // Shots 0.3 s apart push the spark on for about 0.1 s and let it slip back for the rest, so it
    // gains ground with each. The limit of 12 ends the loop if the door never opens.
    while (!door->IsOpen() && hits < 12) {
        ShootBulletAt(bud);
        ++hits;
        StepSeconds(0.3f);
    }
    EXPECT_TRUE(door->IsOpen());
    EXPECT_GE(hits, 3) << "one hit is not enough";
}

TEST_F(WorkshopTest, APressureSwitchDoorStaysOpenWhileItsDoorwayIsTakenThenShutsBehind) {
    Start(25.5f);
    auto* button = Find<ForestButton>("PressureSwitch");
    auto* door = Find<ForestDoor>("Door2");
    ASSERT_TRUE(button && door);
    ClipStarts& shut = WatchClip("Door2", "CloseDoor");
    // Both references stay good: each watch is allocated separately, so adding a second does not
    // move the first, and the frame hook runs them all.
    ClipStarts& opened = WatchClip("Door2", "OpenDoor");
    StepSeconds(1.5f);
    EXPECT_TRUE(button->IsOn()) << "the creature stands on it";
    ASSERT_TRUE(door->IsOpen());
    EXPECT_FALSE(door->IsShut());
    // Into the doorway, then off the switch: the spark crawls back and the door is told to close.
    s.GetQuibo()->GetTransform().SetPosition(Vec2{28.5f, -0.4f});
    // The longest the spark can need to crawl home, from the far end of the wire.
    const float back = button->CachedLength() / button->electricBackSpeed;
    StepSeconds(back + 0.5f);
    EXPECT_FALSE(button->IsOn());
    EXPECT_FALSE(door->IsOpen()) << "told to close";
    // Three states are kept apart here: IsOpen turns false at the order to close, IsClosePending
    // holds while the doorway is taken, and IsShut comes only once it is clear.
    EXPECT_TRUE(door->IsClosePending()) << "but the creature is in the way";
    EXPECT_EQ(shut.count, 0);
    // Waiting to close does not play the opening clip again.
    EXPECT_EQ(opened.count, 1);
    s.GetQuibo()->GetTransform().SetPosition(Vec2{33.4f, -0.4f});
    StepSeconds(0.5f);
    EXPECT_TRUE(door->IsShut()) << "the way is clear";
    EXPECT_EQ(shut.count, 1) << "\"CloseDoor\" plays once the doorway is clear";
}

TEST_F(WorkshopTest, TheCreatureWadingIntoThePoolRipplesItsSurfaceWhichThenSettles) {
    Start(40.5f);
    auto* water = Find<SimpleWaterSurface>("Pool");
    ASSERT_NE(water, nullptr);
    StepSeconds(1);
    // 2.3 units at 0.1 make 23 gaps and so 24 samples.
    EXPECT_EQ(water->PointCount(), 24) << "2.3 units at the default spacing";
    EXPECT_GT(water->SimulatedFrames(), 0) << "the creature's body and legs push the samples";
    // Out of the water again, the surface comes to rest and stops costing anything.
    s.GetQuibo()->GetTransform().SetPosition(Vec2{36, -0.4f});
    // The same 12 s that the water's own tests allow a surface for settling.
    StepSeconds(12);
    EXPECT_TRUE(water->IsSleeping());
}

TEST_F(WorkshopTest, WadingThroughThePoolSplashesOnEachEntryAndExitRipplesAndTheSurfaceSleepsOnceLeft) {
    Start(37.8f);
    auto* water = Find<SimpleWaterSurface>("Pool");
    ASSERT_NE(water, nullptr);
    s.Steps(50);
    ASSERT_TRUE(water->IsSleeping()) << "still water before the creature comes";
    // Walked by its feet rather than set down, so it crosses the surface as it would in play; a
    // walk that gives up reports where it stopped.
    ASSERT_TRUE(Walk(+1, [&] { return BodyX() > 40.5f; })) << "into the pool, stopped at " << BodyX();
    EXPECT_LT(s.Body().y, -1.3f) << "down in it";
    EXPECT_GE(water->EnterSplashes(), 1) << "a splash going in";
    EXPECT_GT(water->SimulatedFrames(), 0) << "the body and legs ripple the surface";
    ASSERT_TRUE(Walk(+1, [&] { return BodyX() > 43.0f; })) << "out on the far side, stopped at " << BodyX();
    StepSeconds(0.5f);
    // Strides may lift the creature out and drop it back in, so the number of entries is not
    // fixed; what must hold is one exit for each.
    EXPECT_EQ(water->ExitSplashes(), water->EnterSplashes()) << "one splash each way for every time it went in";
    StepSeconds(12);
    ASSERT_TRUE(water->IsSleeping()) << "the surface settles";
    const int settled = water->SimulatedFrames();
    StepSeconds(1);
    // An unchanged count over a further second shows that the surface stays asleep, not just that
    // it slept for one frame.
    EXPECT_EQ(water->SimulatedFrames(), settled) << "and costs nothing asleep";
}

}  // namespace
}  // namespace quibo::testing
