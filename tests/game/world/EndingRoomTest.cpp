// The Workshop's last room played through the real pointer: the hammer against the stones, the
// shell stack, and the offering that decides the ending.
#include "tests/game/world/WorkshopFixture.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/items/Apple.h"
#include "game/items/Hammer.h"
#include "game/items/Shell.h"
#include "game/persistence/SceneData.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SceneTransfer.h"
#include "game/world/SaveFlag.h"
#include "game/world/Stone.h"
#include "game/world/ThinkVolume.h"

namespace quibo::testing {
namespace {

// Starts the game from an edited save record, drags a chosen foot with pointer events and checks
// the live state, the record and the scene's objects. The tests share one path: StartWith loads
// and lets the creature settle, LeadFootTo carries an item to its target, and timed steps then
// follow the ending up to the scene change. Whether the ending is good is held in static
// SceneData, which outlives a scene. Place() and LegOf() look into the loaded scene, so call them
// after loading, and again after a reload.
constexpr float kOfferAt = 116;  // the offering place's x
constexpr Vec2 kTouch{kOfferAt, -1.45f};

struct EndingRoom : WorkshopTest {
    // These flags are static and outlive a test, so without the reset an ending chosen by one test
    // would still stand in the next one run by the same process.
    void SetUp() override {
        SceneData::isGoodEnd = false;
        SceneData::endChosen = false;
    }
    /// A new game at `x` with `l1` on leg L1, `r1` on R1 and `shells` in the stack.
    void StartWith(float x, ItemType l1, ItemType r1, int shells) {
        ASSERT_TRUE(s.Load(
            [&](nlohmann::json& d) {
                d["playerPositionX"] = x;
                // The record keeps items as names in an array indexed by BodyType; the entries
                // other than L1 and R1 stay as the record had them.
                d["itemTypes"][static_cast<int>(BodyType::L1)] = ItemTypeName(l1);
                d["itemTypes"][static_cast<int>(BodyType::R1)] = ItemTypeName(r1);
                d["shellCount"] = shells;
            },
            kWorkshop));
        // 40 steps are 0.8 s, time for the creature to settle before a foot is grabbed.
        s.Steps(40);
    }
    // Dereferences the leg without a check, so ask only for a leg that the creature has.
    Leg& LegOf(BodyType b) const { return *s.GetQuibo()->GetLeg(LegIndex(b)); }
    ThinkVolume* Place() const { return Find<ThinkVolume>("OfferingPlace"); }
    /// Leads the foot of `leg` to `at` and holds it there until `done` or `frames` run out.
    void LeadFootTo(BodyType leg, Vec2 at, int frames, const std::function<bool()>& done) {
        Object& foot = s.Foot(LegIndex(leg));
        // The press must land on the foot itself, so its position is read inside the frame that
        // presses.
        s.Frame([&] { s.Down(s.At(foot)); });
        // `done` is asked before each frame, so dragging stops as soon as it holds; if it holds at
        // the start, the foot is just pressed and released. Running out of frames reports nothing,
        // so callers must check the result themselves.
        for (int i = 0; i < frames && !done(); ++i) s.Frame([&] { s.To(at); });
        s.Frame([&] { s.Up(at); });
    }
    /// Runs frames until the game asks for the ending scene; the game seconds that took, or -1.
    float SecondsUntilEnding(float limit) {
        SceneTransfer* transfer = SceneTransfer::GetSceneTransfer();
        if (!transfer) {
            // An ASSERT needs a void function, so the failure is added by hand and -1 is returned.
            ADD_FAILURE() << "no scene changer in the Workshop";
            return -1;
        }
        // The transfer is looked at before the frame runs, so one already under way gives 0. With
        // a limit of 4 and steps of 0.02 s, about 200 frames are tried. A transfer to another
        // scene gives -1 too, which fails the callers' range checks.
        for (int i = 0; i * PlaygroundSession::kStep < limit; ++i) {
            if (transfer->IsTransfering()) return transfer->TargetScene() == "EndingScene" ? i * PlaygroundSession::kStep : -1;
            s.Frame();
        }
        return -1;
    }
};

TEST_F(EndingRoom, TheHammerCrumblesTheStonesItTouchesAndTheyStayBrokenAfterAReload) {
    StartWith(95.6f, ItemType::Hammer, ItemType::None, 0);
    Stone* stone = Find<Stone>("Stone3");
    ASSERT_TRUE(stone);
    LeadFootTo(BodyType::L1, {97, -1.4f}, 120, [&] { return stone->IsBreaking(); });
    ASSERT_TRUE(stone->IsBreaking()) << "the hammer's touch breaks the stone";
    // The record changes as the breaking starts, while the object itself may take up to the half
    // second below to go.
    EXPECT_TRUE(Live().stoneStates->at(3));
    EXPECT_EQ(LegOf(BodyType::L1).CurrentItemType(), ItemType::Hammer) << "the hammer stays on its foot";
    StepSeconds(0.5f);
    EXPECT_TRUE(Gone("Stone3"));
    // Whether the stones above break too is not fixed here. What happened is noted, and the reload
    // must give the same result.
    const bool aboveGone = Gone("Stone4"), topGone = Gone("Stone5");

    // No flag is touched in this test, so the slot has to be written by hand before Reload() reads
    // it.
    SaveManager::GetSaveManager()->Save();
    Reload();
    s.Steps(2);
    EXPECT_TRUE(Gone("Stone3")) << "a broken stone is not rebuilt";
    EXPECT_EQ(Gone("Stone4"), aboveGone);
    EXPECT_EQ(Gone("Stone5"), topGone);
}

TEST_F(EndingRoom, AHammerIgnoresAColliderOnTheStoneLayerWithoutAStone) {
    StartWith(95.6f, ItemType::Hammer, ItemType::None, 0);
    Object* stone = FindObject("Stone3");
    ASSERT_TRUE(stone);
    // Destroys the component alone: the object and its collider stay, so the hammer still has
    // something to touch.
    s.GetScene().Destroy(*stone->GetComponent<Stone>());
    s.Steps(1);
    // The condition never holds, so the foot is held there for all 80 frames, 1.6 s.
    LeadFootTo(BodyType::L1, {97, -1.4f}, 80, [] { return false; });
    EXPECT_FALSE(Gone("Stone3"));
    // A missing or short list counts as "not broken"; the checks before at(3) keep it from
    // throwing.
    EXPECT_FALSE(Live().stoneStates && Live().stoneStates->size() > 3 && Live().stoneStates->at(3));
}

TEST_F(EndingRoom, TheShellShowsTheStackAndFollowsItsCount) {
    StartWith(100, ItemType::Shell, ItemType::None, 1);
    auto* shell = LegOf(BodyType::L1).legPoint->GetComponentInChildren<Shell>(true);
    ASSERT_TRUE(shell);
    auto* picture = shell->GetComponent<SpriteRenderer>();
    // No frame runs between AddShell() and the next check, so the picture has to change within
    // that call. The guard at the end stops the count at 3.
    for (int count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        ASSERT_EQ(s.GetQuibo()->ShellCount(), count);
        ASSERT_TRUE(picture->sprite);
        EXPECT_EQ(picture->sprite->name, "item_shell_stack_" + std::to_string(count));
        if (count < 3) s.GetQuibo()->AddShell();
    }
}

TEST_F(EndingRoom, WhatIsLaidAtThePlaceDecidesTheEnding) {
    struct Case {
        const char* what;
        ItemType item;
        int shells;
        bool offered, good;
    } const cases[] = {
        {"a full stack of shells", ItemType::Shell, 3, true, true},
        {"the apple", ItemType::Apple, 0, true, false},
        {"the apple with a full stack", ItemType::Apple, 3, true, false},
        {"two shells", ItemType::Shell, 2, false, false},
        {"one shell", ItemType::Shell, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.Clear();
        SceneData::endChosen = false;
        StartWith(kOfferAt - 1.6f, c.item, ItemType::None, c.shells);
        ThinkVolume* place = Place();
        ASSERT_TRUE(place);
        // A refused item never ends the drag early, so those cases hold the foot at the place for
        // the full 120 frames, 2.4 s.
        LeadFootTo(BodyType::L1, kTouch, 120, [&] { return place->Accepted(); });
        EXPECT_EQ(place->Accepted(), c.offered);
        EXPECT_EQ(LegOf(BodyType::L1).CurrentItemType(), c.offered ? ItemType::None : c.item)
            << "an offered item leaves the foot";
        // A refusal must leave the player in control; the checks below apply to an accepted
        // offering.
        if (!c.offered) {
            EXPECT_TRUE(PlayerInput::GetPlayerInput()->isActive);
            continue;
        }
        EXPECT_EQ(SceneData::isGoodEnd, c.good);
        // The record must lose the item as well as the leg, or the two would disagree.
        EXPECT_EQ(Live().itemTypes->at(static_cast<std::size_t>(BodyType::L1)), ItemType::None);
        EXPECT_FALSE(PlayerInput::GetPlayerInput()->isActive);
        EXPECT_FALSE(FindObject("BagHUD")->ActiveSelf()) << "the HUD goes for the ending";
        EXPECT_TRUE(SaveManager::GetSaveManager()->forbidSave);
    }
}

TEST_F(EndingRoom, TheGoodEndingOpensTheChestWithCoinsThenGoesToTheEndingScene) {
    StartWith(kOfferAt - 1.6f, ItemType::Shell, ItemType::None, 3);
    ThinkVolume* place = Place();
    LeadFootTo(BodyType::L1, kTouch, 120, [&] { return place->Accepted(); });
    ASSERT_TRUE(place->Accepted());
    auto* offering = FindObject("OfferingPlace/Offering")->GetComponent<SpriteRenderer>();
    auto* chest = FindObject("OfferingPlace/Chest")->GetComponent<SpriteRenderer>();
    auto* coins = FindObject("OfferingPlace/Chest/Coins")->GetComponent<ParticleSystem>();
    EXPECT_TRUE(offering->Enabled());
    EXPECT_FALSE(FindObject("OfferingPlace/Bubble")->GetComponent<SpriteRenderer>()->Enabled());

    StepSeconds(2.05f);  // the close-in
    EXPECT_FLOAT_EQ(Camera::Main()->orthographicSize, 2);
    ASSERT_TRUE(offering->sprite);
    EXPECT_EQ(offering->sprite->name, "item_shell_change_0") << "frame 24: the stack's own change frames";
    StepSeconds(1.8f + 0.5f + 0.65f);  // change frames, the pause, the look at the chest, 6.5 chest frames
    EXPECT_TRUE(coins->IsPlaying()) << "coins fly from the 7th chest frame";
    // Names compare as text, which follows the frame number while it has one digit.
    EXPECT_GE(chest->sprite->name, "world_chest_6");
    const float rest = SecondsUntilEnding(4);
    // 0.65 s of chest frames have been waited for, and 0.15 s more makes 0.8 s, or eight frames of
    // 0.1 s. With the 2 s pause, 2.05 to 2.25 s passes.
    EXPECT_NEAR(rest, 0.15f + 2, 0.1f) << "the last frame, then 2 s";
    EXPECT_TRUE(SceneData::isGoodEnd);
}

TEST_F(EndingRoom, TheBadEndingTiltsInAndBlowsTheCreatureApart) {
    StartWith(kOfferAt - 1.6f, ItemType::Apple, ItemType::None, 0);
    ThinkVolume* place = Place();
    LeadFootTo(BodyType::L1, kTouch, 120, [&] { return place->Accepted(); });
    ASSERT_TRUE(place->Accepted());
    Camera* camera = Camera::Main();
    auto* offering = FindObject("OfferingPlace/Offering")->GetComponent<SpriteRenderer>();
    StepSeconds(2.05f);
    EXPECT_EQ(offering->sprite->name, "item_apple_change_0");
    StepSeconds(1.8f);
    // Each step of the close-in replaces the tilt before it.
    const struct {
        // The tilts are absolute angles: added up they would read 3, -3 and 9 instead of 3, -6 and
        // 12.
        float halfHeight, tilt;
    } steps[] = {{1.8f, 3}, {1.5f, -6}, {1.2f, 12}};
    for (const auto& step : steps) {
        // A step lasts 0.8 s and is checked halfway, clear of the change at either end.
        StepSeconds(0.4f);
        EXPECT_FLOAT_EQ(camera->orthographicSize, step.halfHeight);
        // remainder() brings the angle into -180 to 180, so a rotation of 354 compares as -6.
        EXPECT_NEAR(std::remainder(camera->GetTransform().Rotation(), 360.0f), step.tilt, 1e-3f);
        StepSeconds(0.4f);
    }
    // Taken before the explosion, because the creature's body slots are empty afterwards and the
    // head's flight is still to be measured.
    Rigidbody2D* body = s.GetQuibo()->MainBody();
    ASSERT_TRUE(body);
    ASSERT_TRUE(s.GetQuibo()->GetLeg(LegIndex(BodyType::L1)));
    StepSeconds(0.7f);  // to the 7th explosion frame
    for (int b = 0; b < kBodyTypeCount; ++b) EXPECT_FALSE(s.GetQuibo()->Bodies()[static_cast<std::size_t>(b)]) << b;
    const Vec2 away = body->GetTransform().Position().XY() - offering->GetTransform().Position().XY();
    // The product is positive when offset and speed have the same sign, so the check holds on
    // either side: an offset of -1.6 with a speed of -2 gives 3.2.
    EXPECT_GT(away.x * body->Velocity().x, 0) << "the head flies away from the offering";
    EXPECT_GT(Camera::Main()->GetComponent<CameraFollow>()->ShakeOffset().XY().Length(), 0);
    EXPECT_GT(SecondsUntilEnding(3), 1) << "the last frames, then 1 s";
    EXPECT_FALSE(SceneData::isGoodEnd);
}

TEST_F(EndingRoom, ASecondItemDuringTheOfferingIsIgnored) {
    // The apple on the front foot, so that it is the one led in first: the rear foot, with the
    // full stack, is still behind when it arrives.
    StartWith(kOfferAt - 1.6f, ItemType::Shell, ItemType::Apple, 3);
    ThinkVolume* place = Place();
    LeadFootTo(BodyType::R1, kTouch, 120, [&] { return place->Accepted(); });
    ASSERT_TRUE(place->Accepted());
    // Must be false first, since a full stack accepted later would turn it true.
    ASSERT_FALSE(SceneData::isGoodEnd);
    // The other foot, with the full stack, pushed into the place while the sequence runs.
    Leg& other = LegOf(BodyType::L1);
    // An accepted offering switches input off, so the foot is set by hand, anew before each of the
    // 20 frames to keep it in the place.
    for (int i = 0; i < 20; ++i) {
        other.lowerLegBody->SetPosition(kTouch);
        s.Frame();
    }
    EXPECT_EQ(other.CurrentItemType(), ItemType::Shell) << "the shell stays on its foot";
    EXPECT_FALSE(SceneData::isGoodEnd) << "the first offering holds";
}

TEST_F(EndingRoom, ASaveTakenBeforeTheOfferingStillOffersBothEndings) {
    StartWith(108.8f, ItemType::Apple, ItemType::Shell, 3);
    s.GetQuibo()->GetTransform().SetPosition(Vec2{110.6f, -0.6f});
    for (int i = 0; i < 100 && SaveFlag::LastID() != 4; ++i) s.Frame();
    ASSERT_EQ(SaveFlag::LastID(), 4) << "the flag before the offering place saved";
    // Both rounds load the same slot: the apple on L1 gives the bad ending, the full stack on R1
    // the good one. The second round works only if the first left the slot untouched.
    for (const BodyType offered : {BodyType::L1, BodyType::R1}) {
        SCOPED_TRACE(static_cast<int>(offered));
        Reload();
        s.Steps(40);
        // The reload brings the creature back at the flag, so it is moved within reach of the
        // place, 1.6 to its left.
        s.GetQuibo()->GetTransform().SetPosition(Vec2{kOfferAt - 1.6f, -0.4f});
        s.Steps(40);
        // In the second round this shows that the apple given away in the first was not saved as
        // gone.
        ASSERT_EQ(LegOf(BodyType::L1).CurrentItemType(), ItemType::Apple);
        ASSERT_EQ(LegOf(BodyType::R1).CurrentItemType(), ItemType::Shell);
        ThinkVolume* place = Place();
        LeadFootTo(offered, kTouch, 150, [&] { return place->Accepted(); });
        ASSERT_TRUE(place->Accepted());
        EXPECT_EQ(SceneData::isGoodEnd, offered == BodyType::R1);
        // A flag touched now writes nothing: the slot keeps the state from before the offering.
        Find<SaveFlag>("Flag4")->GetObject().GetTransform().SetPosition(s.Body());
        s.Steps(10);
    }
}

}  // namespace
}  // namespace quibo::testing
