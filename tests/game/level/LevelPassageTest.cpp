// The level's hard places, each tried by a person's hand through the real pointer: simple
// closed-loop strides, climbs and flights toward the place's far side. A place that a moved
// ledge, a deeper pit or a retuned creature makes impassable fails here, with where the
// creature got to. The whole route from the title to both endings is the walkthrough's job.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/creature/Quibo.h"
#include "game/items/ItemPicker.h"
#include "game/persistence/SaveManager.h"
#include "game/vocabulary/BodyType.h"
#include "game/world/Stone.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

constexpr float kStand = 1.35f;  // a standing creature's root above its ground

struct LevelPassage : ::testing::Test {
    TemporaryDataDir data{std::string("quibo-passage-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    PlaygroundSession s;
    int legs = 2;

    /// A continued game at (x, ground + stand) with `legCount` legs and the given items.
    void Start(float x, float ground, int legCount, std::initializer_list<std::pair<BodyType, const char*>> items = {},
               const PlaygroundSession::Edit& more = {}) {
        legs = legCount;
        ASSERT_TRUE(s.Load([&](nlohmann::json& d) {
            d["isNewlyQuibo"] = false;
            d["firstHasBeenBroken"] = true;
            d["playerPositionX"] = x;
            d["playerPositionY"] = ground + kStand;
            d["bodyStates"] = {true, true, legCount == 6};
            nlohmann::json grown = nlohmann::json::array();
            for (int i = 0; i < 6; ++i) grown.push_back(i < legCount);
            d["legStates"] = grown;
            for (const auto& [slot, item] : items) d["itemTypes"][static_cast<int>(slot)] = item;
            if (more) more(d);
        }, "scenes/SampleScene.json"));
        s.Steps(60);
    }
    std::string Where() const {
        return "the creature got to " + std::to_string(s.Body().x) + ", " + std::to_string(s.Body().y);
    }
    /// Strides toward `x`: the rearmost foot lifted over and set down past the front one; a
    /// creature that sits is stood up by its front foot first. `arrived`, asked after each
    /// stride, ends the walk early.
    void WalkTo(float x, int strides, float lift = 0.7f, float up = 0.0f, const std::function<bool()>& arrived = {}) {
        const float dir = x > s.Body().x ? 1.0f : -1.0f;
        for (int i = 0; i < strides && (x - s.Body().x) * dir > 0; ++i) {
            int rear = 0, front = 0;
            for (int k = 1; k < legs; ++k) {
                if (s.At(s.Foot(k)).x * dir < s.At(s.Foot(rear)).x * dir) rear = k;
                if (s.At(s.Foot(k)).x * dir > s.At(s.Foot(front)).x * dir) front = k;
            }
            const Vec2 foot = s.At(s.Foot(rear)), f = s.At(s.Foot(front));
            if (s.HeadDown()) {
                s.Drag(s.Foot(front), f + Vec2{0.2f * dir, 1.2f}, f + Vec2{0.4f * dir, 0.6f}, 10, 10);
            } else {
                s.Drag(s.Foot(rear), foot + Vec2{0.3f * dir, lift + up}, Vec2{f.x + 0.6f * dir, f.y + up}, 10, 40);
            }
            s.Steps(8);
            if (arrived && arrived()) break;
        }
    }
    /// Up a wall whose face is at `wallX` and whose top is at `topY`, both feet glued: the lower
    /// foot set above the higher one on the face, and at the top the feet in turn over the lip.
    /// Hanging under the lip by both feet over it (its head caught under the lip's edge), the
    /// creature is let down and climbs again, as a person tries again.
    void Climb(float wallX, float topY, int strides) {
        int stalls = 0, tries = 0;
        for (int stride = 0; stride < strides && s.Body().y < topY + 0.6f; ++stride) {
            if (s.HeadDown() && s.Body().y < topY - 1.5f) {
                // On its head at the foot of the wall: rolled back onto its feet away from it.
                // Each try another way, as a person does: either foot, lifted over or lifted high.
                const int back = s.At(s.Foot(0)).x < s.At(s.Foot(1)).x ? 0 : 1;
                const int which = tries % 2 ? 1 - back : back;
                const Vec2 f = s.At(s.Foot(which));
                if (tries++ % 4 < 2)
                    s.Drag(s.Foot(which), f + Vec2{-0.2f, 1.2f}, f + Vec2{-0.4f, 0.6f}, 10, 10);
                else
                    s.Drag(s.Foot(which), f + Vec2{-0.3f, 1.0f}, f + Vec2{-0.9f, 1.4f}, 10, 20);
                s.Steps(15);
                continue;
            }
            if (s.Body().x < wallX - 1.2f) {
                WalkTo(wallX - 0.6f, 4);
                continue;
            }
            const int low = s.At(s.Foot(0)).y < s.At(s.Foot(1)).y ? 0 : 1;
            const Vec2 foot = s.At(s.Foot(low));
            const float high = s.At(s.Foot(1 - low)).y;
            if (high > topY - 0.8f && stalls >= 2) {
                stalls = 0;
                for (int k = 0; k < 2; ++k) {
                    s.Drag(s.Foot(k), Vec2{wallX - 0.6f, s.At(s.Foot(k)).y}, Vec2{wallX - 1.0f, s.Body().y - 1.5f}, 12, 30);
                    s.Steps(20);
                }
                s.Steps(60);
                continue;
            }
            if (high > topY - 0.8f) {
                const float before = s.Body().y;
                for (int k = 0; k < 6 && s.Body().y < topY + 0.6f; ++k) {
                    const Vec2 at = s.At(s.Foot(k % 2));
                    s.Drag(s.Foot(k % 2), Vec2{std::max(at.x, wallX - 0.3f), topY + 1.0f},
                           Vec2{wallX + 0.4f + 0.4f * k, topY + 0.1f}, 12, 40);
                    s.Steps(20);
                }
                stalls = s.Body().y < before + 0.1f ? stalls + 1 : 0;
                continue;
            }
            const Vec2 target{wallX - 0.05f, std::min(high + 1.2f, topY + 0.1f)};
            s.Drag(s.Foot(low), Vec2{wallX - 0.5f, (foot.y + target.y) / 2}, target, 12, 40);
            s.Steps(25);
        }
    }
    void Fly(const std::vector<Vec2>& waypoints) { ASSERT_TRUE(s.FlyThrough(waypoints)) << "the creature has no antenna to fly with"; }
};

TEST_F(LevelPassage, TheRootTunnelIsClimbedOutWithBothFeetGlued) {
    Start(47.2f, -9, 2, {{BodyType::L1, "Glue"}, {BodyType::R1, "Glue"}});
    Climb(47.8f, -5.5f, 24);
    s.Steps(50);
    EXPECT_GT(s.Body().x, 48.3f) << Where();
    EXPECT_GT(s.Body().y, -5.5f) << Where();
}

TEST_F(LevelPassage, TheMossyStepsAndTheBrambleLeadToTheChest) {
    Start(50, -5.5f, 4, {}, [](nlohmann::json& d) { d["bodyStates"] = {true, false, false}; });
    WalkTo(67, 60, 0.8f, 0.3f);
    EXPECT_GT(s.Body().x, 66.0f) << Where();
    EXPECT_NE(s.GetQuibo()->GetBody(BodyType::Chest), nullptr) << "the chest picker grows the chest";
}

// The doors on from the gallery shut behind the creature, so the nook under the stone wall holds
// the gun that opens them behind its shell: with the nook's stone standing the gun cannot be
// had, nor is the gallery saved (its flag is in the nook too), and once the stone is broken the
// way to the gun passes over the shell.
TEST_F(LevelPassage, TheGunThatOpensTheGallerysDoorsLiesBehindTheNooksStoneAndShell) {
    // As the creature lands from the drop, glue on the front feet, the torch behind; its hammer
    // foot would break the stone as it walked up to it, so the stone is broken by hand below.
    auto landed = [this] {
        Start(110.2f, -8, 4, {{BodyType::L1, "Glue"}, {BodyType::R1, "Glue"}, {BodyType::L2, "Torch"}}, [](nlohmann::json& d) {
            for (int id = 0; id < 8; ++id) d["itemPickerStates"][id] = true;
            d["stoneStates"] = {true, true, true, false};
        });
    };
    landed();
    WalkTo(118, 30);
    EXPECT_GT(s.Body().x, 117.0f) << Where();
    EXPECT_NE(SaveManager::GetSaveManager()->GetSaveData().flagID, 3) << "the gallery saved with the gun out of reach";

    landed();
    Object& stone = *s.GetScene().Find("Stone3");
    const ItemPicker* gun = s.GetScene().Find("GunPicker")->GetComponent<ItemPicker>();
    const ItemPicker* shell = s.GetScene().Find("ShellPicker0")->GetComponent<ItemPicker>();
    // Every picker the creature comes to, in order, watched frame by frame.
    std::vector<const ItemPicker*> offered;
    s.onFrame = [&] {
        const ItemPicker* now = s.GetQuibo()->CurrentItemPicker();
        if (now && (offered.empty() || offered.back() != now)) offered.push_back(now);
    };
    WalkTo(102.5f, 14);
    EXPECT_GT(s.Body().x, s.At(stone).x) << "past the standing stone: " << Where();
    EXPECT_TRUE(offered.empty()) << "a picker reached through the standing stone";

    stone.GetComponent<Stone>()->BreakStone();
    s.Steps(60);
    WalkTo(102.5f, 40, 0.7f, 0.0f, [&] { return !offered.empty() && offered.back() == gun; });
    s.onFrame = {};
    ASSERT_FALSE(offered.empty()) << Where();
    EXPECT_EQ(offered.back(), gun) << Where();
    EXPECT_EQ(offered.front(), shell) << "the shell is offered first on the way in";
    EXPECT_EQ(SaveManager::GetSaveManager()->GetSaveData().flagID, 3) << "the gallery is saved on the way into the nook";
}

// The doors shut behind the creature, and the tail falls only when the lone target before them
// is shot: a creature that has not grown its tail is held by the body gate before the doors,
// where that target still hangs, not between them.
TEST_F(LevelPassage, ACreatureWithoutItsTailIsHeldBeforeTheGallerysDoors) {
    // The nook's shell and the gun on the hind feet; plain front feet, which stride freely here.
    Start(127, -8, 4, {{BodyType::L2, "Shell"}, {BodyType::R2, "Gun"}});
    const Vec2 gate = s.At(*s.GetScene().Find("BodyGate"));
    for (int round = 0; round < 4 && s.Body().x < gate.x; ++round) {
        WalkTo(136, 8);
        s.Steps(250);  // the scan
    }
    EXPECT_LT(s.Body().x, gate.x) << Where();
    EXPECT_LT(s.Body().x, s.At(*s.GetScene().Find("ShotSwitch")).x) << "it came to the switch that opens the doors: " << Where();
}

// The pit past the vines fills with the fallen rock group, and the way on runs over it.
TEST_F(LevelPassage, TheFallenRockGroupBridgesThePit) {
    Start(89.8f, -3.9f, 4, {}, [](nlohmann::json& d) {
        d["vineGroupStates"] = {false, true, true};
        d["isRockGroupDropped"] = true;
    });
    WalkTo(97, 40);
    EXPECT_GT(s.Body().x, 96.0f) << Where();
}

TEST_F(LevelPassage, TheFallenRockIsAStepUpToTheLakesLedge) {
    Start(149.6f, -8, 4, {}, [](nlohmann::json& d) { d["isRock1Dropped"] = true; });
    WalkTo(156, 40, 1.2f, 1.3f);
    EXPECT_GT(s.Body().x, 153.0f) << Where();
    EXPECT_GT(s.Body().y, -5.5f) << Where();
}

// A creature that falls into the lake instead of gliding over it walks along the bottom, under
// the floating ledge, and out up the far side.
TEST_F(LevelPassage, TheLakeIsWalkedThroughUnderTheFloatingLedge) {
    Start(160.5f, -11.2f, 4);
    WalkTo(178, 80, 0.8f, 0.2f);
    EXPECT_GT(s.Body().x, 177.0f) << Where();
}

TEST_F(LevelPassage, TheWholeCreatureWalksThroughTheLegsGateUnderItsLintel) {
    Start(203, -8, 6, {}, [](nlohmann::json& d) { d["wingState"] = 1; });
    s.Steps(60);
    for (int round = 0; round < 6 && s.Body().x < 211; ++round) {
        WalkTo(212, 10);
        s.Steps(60);  // the scan
    }
    EXPECT_GT(s.Body().x, 210.0f) << Where();
}

// One antenna pair flies the sky climb: from the foot onto the first ledge, and from there
// (round the ledges' ends) up to the plateau by the sky gate.
TEST_F(LevelPassage, OneAntennaPairFliesFromTheSkyClimbsFootToThePlateau) {
    Start(221, -8, 4, {}, [](nlohmann::json& d) { d["wingState"] = 1; });
    s.Steps(60);
    Fly({{221.3f, -3.8f}, {223.8f, -4.05f}});
    EXPECT_GT(s.Body().y, -5.4f) << "on the first ledge: " << Where();
    Fly({{228.8f, 4.0f}, {232.5f, 3.75f}});
    Fly({{236.3f, 5.8f}, {238.2f, 5.35f}});
    EXPECT_GT(s.Body().x, 236.5f) << Where();
    EXPECT_GT(s.Body().y, 4.0f) << Where();
}

}  // namespace
}  // namespace quibo
