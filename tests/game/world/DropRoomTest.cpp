// The Workshop's drop room played by a person: a rock and a rock group fall when the creature
// walks onto their plates, the tail falls when a foot pokes its branch; each is recorded when it
// happens, and after saving at the room's flag and reloading from the slot file every drop is
// found in its dropped place, with nothing replayed.
#include "tests/game/world/WorkshopFixture.h"

#include <cmath>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/world/EventVolume.h"
#include "game/world/SpecialEventRecorder.h"

namespace quibo::testing {
namespace {

struct DropRoom : WorkshopTest {
    SpecialEventRecorder* recorder = nullptr;
    void Begin() {
        Start(56.5f);
        recorder = Find<SpecialEventRecorder>("SpecialEventRecorder");
        ASSERT_NE(recorder, nullptr);
        s.Steps(50);
    }
    Object& GroupRock(int k) const { return *recorder->rockGroupRocks[static_cast<size_t>(k)].Get(); }
    /// How far `o` is from the dropped local place `pos`, `angle`: position and rotation error.
    static float Off(const Object& o, Vec2 pos, float angle) {
        const Vec3 p = o.GetTransform().LocalPosition();
        return std::hypot(p.x - pos.x, p.y - pos.y) + std::fabs(std::remainder(o.GetTransform().LocalRotation() - angle, 360.0f)) / 100;
    }
    float Rock1Off() const { return Off(*recorder->rock1, recorder->rock1Pos, recorder->rock1Angle); }
    float GroupOff(int k) const {
        return Off(GroupRock(k), recorder->rockGroupPos[static_cast<size_t>(k)], recorder->rockGroupAngle[static_cast<size_t>(k)]);
    }
    float TailOff() const { return Off(*recorder->tail, recorder->tailPos, recorder->tailAngle); }
};

TEST_F(DropRoom, EachDropIsRecordedWhenItHappensAndFoundInItsDroppedPlaceAfterAReloadAtTheFlag) {
    Begin();
    ASSERT_FALSE(Live().isRock1Dropped || Live().isRockGroupDropped || Live().isTailDropped);
    EXPECT_GT(Rock1Off(), 1) << "the rock waits in the ceiling";
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(GroupRock(k).GetComponent<Rigidbody2D>()->IsKinematic()) << "held up";

    ASSERT_TRUE(Walk(+1, [&] { return Live().isRock1Dropped; })) << "onto the rock's plate, stopped at " << BodyX();
    EXPECT_LT(Rock1Off(), 0.01f) << "recorded once it has landed in its dip";

    ASSERT_TRUE(Walk(+1, [&] { return GroupRock(0).GetComponent<Rigidbody2D>()->IsDynamic(); })) << "over the rock onto the group's plate";
    EXPECT_FALSE(Live().isRockGroupDropped) << "still falling";
    StepSeconds(2);
    EXPECT_TRUE(Live().isRockGroupDropped);
    for (int k = 0; k < 3; ++k) EXPECT_LT(GroupOff(k), 0.05f) << "rock " << k << " came to rest where a reload puts it";

    // Under the branch, a foot lifted to the tail shakes it loose.
    ASSERT_TRUE(Walk(+1, [&] { return BodyX() > 65.0f; })) << "over the filled dips, stopped at " << BodyX();
    const Vec2 tailAt = recorder->tail->GetTransform().Position().XY();
    for (int tries = 0; tries < 4 && !Live().isTailDropped; ++tries) {
        const int front = s.At(s.Foot(0)).x > s.At(s.Foot(1)).x ? 0 : 1;
        const Vec2 f = s.At(s.Foot(front));
        s.Drag(s.Foot(front), f + Vec2{0, 1.0f}, tailAt + Vec2{0, -0.3f}, 10, 40);
        StepSeconds(1);
    }
    ASSERT_TRUE(Live().isTailDropped) << "the poke let the tail fall";
    EXPECT_LT(TailOff(), 0.01f);

    ASSERT_TRUE(Walk(+1, [&] { return Live().flagID == 5; })) << "on to the room's flag, stopped at " << BodyX();
    StepSeconds(0.5f);

    Reload();
    recorder = Find<SpecialEventRecorder>("SpecialEventRecorder");
    s.Frame();
    EXPECT_TRUE(Live().isRock1Dropped && Live().isRockGroupDropped && Live().isTailDropped) << "read back from the slot file";
    EXPECT_LT(Rock1Off(), 1e-4f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_LT(GroupOff(k), 1e-4f) << "rock " << k;
        EXPECT_TRUE(GroupRock(k).GetComponent<Rigidbody2D>()->IsDynamic()) << "rock " << k << " lies loose";
    }
    EXPECT_LT(TailOff(), 1e-4f);
    for (const char* drop : {"Rock1Drop", "RockGroupDrop", "TailDrop"})
        EXPECT_FALSE(FindObject(drop)->GetComponent<AnimationPlayer>()->IsPlaying()) << drop << " is not replayed";
    // Walking back over the plates sets nothing off again.
    s.GetQuibo()->GetTransform().SetPosition(Vec2{58.6f, -0.4f});
    StepSeconds(1);
    s.GetQuibo()->GetTransform().SetPosition(Vec2{61.25f, -0.4f});
    StepSeconds(1);
    EXPECT_FALSE(FindObject("Rock1Drop")->GetComponent<AnimationPlayer>()->IsPlaying());
    EXPECT_FALSE(FindObject("RockGroupDrop")->GetComponent<AnimationPlayer>()->IsPlaying());
    EXPECT_LT(Rock1Off(), 1e-4f);
    for (int k = 0; k < 3; ++k) EXPECT_LT(GroupOff(k), 0.05f) << "rock " << k << " stays in its dip";
}

TEST_F(DropRoom, ATailRecordedAsDroppedButNotYetTakenStartsOnTheGroundWhereTheCreatureCanTakeIt) {
    // As saved by a person who shook the tail down and left it lying there.
    ASSERT_TRUE(s.Load(
        [](nlohmann::json& d) {
            d["playerPositionX"] = 63.6;
            d["isRockGroupDropped"] = true;  // the dip at its feet is filled
            d["isTailDropped"] = true;
        },
        kWorkshop));
    recorder = Find<SpecialEventRecorder>("SpecialEventRecorder");
    s.Frame();
    EXPECT_LT(TailOff(), 1e-4f) << "on the ground, not back on its branch";
    EXPECT_TRUE(Find<EventVolume>("BranchPoke")->HasFired()) << "the branch has nothing left to drop";
    ASSERT_TRUE(Walk(+1, [&] { return Live().itemPickerStates->at(7); })) << "walked to the tail, stopped at " << BodyX();
    StepSeconds(0.5f);
    EXPECT_TRUE(s.GetQuibo()->Bodies()[static_cast<size_t>(BodyType::Tail)]) << "the creature has its tail";
}

}  // namespace
}  // namespace quibo::testing
