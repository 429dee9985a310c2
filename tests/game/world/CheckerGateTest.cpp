// The checker gate: a scan that passes the creature meeting the gate's criterion and fails the
// one that does not, doors and control on a fail, a free pass from the right, re-arming once
// the creature has gone. The creature stands still; the gate is carried over it, which is all
// its trigger area can tell apart from the creature walking in.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/world/ForestDoor.h"
#include "game/world/QuiboChecker.h"
#include "tests/game/world/VolumeFixture.h"

namespace quibo {
namespace {

using testing::NewCreatureRecord;

/// Seconds from entering to the verdict: eye opening, scan, pause, eye closing.
constexpr float kFullScan = 3 * QuiboChecker::kEyeFrameTime * 2 + 3 + QuiboChecker::kAfterScanPause;  // plus a frame per wait

// Builds a creature, a checker gate and usually a door in a small world, then moves the gate and
// steps time to follow it from entry through scan and verdict to re-arming. BuildGate comes first
// in each test, since the other helpers use the gate it places. The creature's record and the
// gate's checkType decide the verdict. The tests read it from the gate's state, the barrier's
// height and collider, the door and the input flag.
struct GateWorld : testing::VolumeWorld {
    QuiboChecker* gate = nullptr;
    Object* gateObject = nullptr;
    ForestDoor* door = nullptr;

    void BuildGate(const SaveData& record, int checkType, bool withDoor = true) {
        Build(record, {0, 0.9f});
        Step(10);  // settle on the ground
        gateObject = &Place("prefabs/World/Checker.json", {30, -1});
        gate = gateObject->GetComponent<QuiboChecker>();
        // The criterion and the doors are set before the Step at the end, so the gate's first step
        // already sees them. The gate that is open from the start depends on this, as it is
        // checked right after BuildGate.
        gate->checkType = checkType;
        if (withDoor) {
            door = Place("prefabs/World/Door.json", {-30, -1}).GetComponent<ForestDoor>();
            gate->bindingDoors = {Ref<ForestDoor>(door)};
        }
        Step();
    }
    float QuiboX() const { return quibo->GetTransform().Position().x; }
    /// Carries the gate so the creature stands in it, `side` of its middle (-1 left, +1 right),
    /// clear of the barrier.
    void EnterFrom(int side) {
        // The sign is reversed because the gate moves and not the creature: side -1 puts the gate
        // 0.55 to the creature's right, which leaves the creature on the gate's left.
        gateObject->GetTransform().SetPosition(Vec2{QuiboX() - side * 0.55f, -1});
        Step(2);
    }
    void CarryGateAway(float distance) {
        // The distance is measured from the creature, not from the gate's last place, so calls do
        // not add up.
        gateObject->GetTransform().SetPosition(Vec2{QuiboX() + distance, -1});
        Step(2);
    }
    // Local height of the barrier: 0 when it is up, checkerHeight when it has sunk.
    float BarrierY() const { return gate->checker->GetTransform().LocalPosition().y; }
    bool BarrierSolid() const { return gate->checker->GetComponent<BoxCollider2D>()->Enabled(); }
    bool InputActive() const { return input->isActive; }
};

// Has its body parts and legs but no wings added, so it passes gates 0 and 1 and fails gate 2
// unless a test changes the record.
SaveData Complete() {
    SaveData r = NewCreatureRecord();
    r.bodyStates = std::vector<bool>{true, true, true};
    r.legStates = std::vector<bool>(6, true);
    return r;
}

struct GateCase {
    const char* name;
    int checkType;
    // A plain function pointer, so the record is built when the test runs; the plus before each
    // lambda in the list converts it to one.
    SaveData (*record)();
    bool passes;
};

struct GateVerdict : GateWorld, ::testing::WithParamInterface<GateCase> {};

TEST_P(GateVerdict, AScanFromTheLeftDecidesByTheGatesCriterion) {
    const GateCase& c = GetParam();
    BuildGate(c.record(), c.checkType);
    EnterFrom(-1);
    EXPECT_TRUE(gate->IsChecking());
    StepSeconds(1);
    EXPECT_TRUE(gate->IsScanning()) << "the beam shows while scanning";
    EXPECT_FALSE(gate->CheckEnded());
    // With the second already stepped this goes well past the full scan, which covers the extra
    // frame each wait may take.
    StepSeconds(kFullScan);
    ASSERT_TRUE(gate->CheckEnded());
    EXPECT_FALSE(gate->IsScanning());
    EXPECT_EQ(gate->LastCheckSucceeded(), c.passes);
    // The barrier needs about a second to sink, so by now it has either finished or was never
    // going to move.
    StepSeconds(1.2f);
    if (c.passes) {
        EXPECT_NEAR(BarrierY(), gate->checkerHeight, 0.05f) << "the barrier has sunk";
        EXPECT_FALSE(BarrierSolid());
        EXPECT_TRUE(InputActive()) << "control is back once the barrier is down";
        EXPECT_FALSE(door->IsOpen());
    } else {
        EXPECT_EQ(BarrierY(), 0) << "the barrier stays up";
        EXPECT_TRUE(BarrierSolid());
        EXPECT_TRUE(door->IsOpen()) << "a fail opens the bound doors";
        // Type 3 is the wing gate, the one case here in which a failed creature keeps control.
        EXPECT_EQ(InputActive(), c.checkType == 3) << "before the first break a fail takes control, except at the wing gate";
    }
}

// Gate 2 goes by wingState, where 1 fails and 2 passes. Gate 3 goes by the Wing entries in
// itemTypes, where one fails and two pass. An unknown type such as 7 fails even a whole creature.
INSTANTIATE_TEST_SUITE_P(
    Creatures, GateVerdict,
    ::testing::Values(
        GateCase{"NoTailAtBodyGate", 0, +[] { SaveData r = Complete(); r.bodyStates = std::vector<bool>{true, true, false}; return r; }, false},
        GateCase{"WholeBodyAtBodyGate", 0, +[] { return Complete(); }, true},
        GateCase{"FiveLegsAtLegGate", 1, +[] { SaveData r = Complete(); (*r.legStates)[5] = false; return r; }, false},
        GateCase{"SixLegsAtLegGate", 1, +[] { return Complete(); }, true},
        GateCase{"FirstWingsAtWingStateGate", 2, +[] { SaveData r = Complete(); r.wingState = 1; return r; }, false},
        GateCase{"SecondWingsAtWingStateGate", 2, +[] { SaveData r = Complete(); r.wingState = 2; return r; }, true},
        GateCase{"OneWingAtWingGate", 3, +[] { SaveData r = Complete(); (*r.itemTypes)[1] = ItemType::Wing; return r; }, false},
        GateCase{"TwoWingsAtWingGate", 3, +[] { SaveData r = Complete(); (*r.itemTypes)[1] = ItemType::Wing; (*r.itemTypes)[2] = ItemType::Wing; return r; }, true},
        GateCase{"UnknownCheckType", 7, +[] { return Complete(); }, false}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(GateWorld, AfterTheFirstBreakAFailOpensTheDoorsButLeavesControl) {
    SaveData r = Complete();
    // The one difference from the failing cases above that matters here: with this flag set, the
    // fail no longer takes control.
    r.firstHasBeenBroken = true;
    BuildGate(r, 2);
    EnterFrom(-1);
    StepSeconds(kFullScan + 0.5f);
    EXPECT_TRUE(door->IsOpen());
    EXPECT_TRUE(InputActive());
}

TEST_F(GateWorld, FromTheRightTheGatePassesAtOnceEvenACreatureItWouldFail) {
    BuildGate(NewCreatureRecord(), 0);
    EnterFrom(+1);
    EXPECT_TRUE(gate->CheckEnded());
    EXPECT_TRUE(gate->LastCheckSucceeded());
    EXPECT_FALSE(gate->IsScanning());
    EXPECT_FALSE(InputActive()) << "held while the barrier sinks";
    StepSeconds(0.5f);
    EXPECT_NEAR(BarrierY(), gate->checkerHeight * 0.5f, 0.1f) << "sinking over checkerMoveTime";
    // Together with the half second before, this makes 1.1 s, just past the end of the sinking.
    StepSeconds(0.6f);
    EXPECT_FALSE(BarrierSolid());
    EXPECT_TRUE(InputActive());
}

TEST_F(GateWorld, LeavingDuringTheScanAbandonsItAndComingBackStartsAFullOne) {
    BuildGate(Complete(), 0);
    EnterFrom(-1);
    StepSeconds(1.5f);
    ASSERT_TRUE(gate->IsScanning());
    CarryGateAway(3);
    EXPECT_FALSE(gate->IsChecking());
    EXPECT_FALSE(gate->IsScanning()) << "the beam goes off at once";
    // Long enough for the abandoned scan to have reached its verdict, had it gone on unseen.
    StepSeconds(kFullScan);
    EXPECT_FALSE(gate->CheckEnded()) << "no verdict for an abandoned scan";
    EnterFrom(-1);
    // Half a second short of a full scan. A scan resumed at its earlier 1.5 s would have ended by
    // now; the 0.7 s below then carries a fresh one past its end.
    StepSeconds(kFullScan - 0.5f);
    EXPECT_FALSE(gate->CheckEnded()) << "the scan starts from the beginning";
    StepSeconds(0.7f);
    EXPECT_TRUE(gate->LastCheckSucceeded());
}

TEST_F(GateWorld, GoingFarAwayReArmsTheGate) {
    BuildGate(Complete(), 0);
    EnterFrom(+1);
    StepSeconds(1.2f);
    ASSERT_FALSE(BarrierSolid());
    CarryGateAway(4);  // out of the trigger, within recheckDistance
    EXPECT_TRUE(gate->CheckEnded());
    // At 4 the gate kept its verdict and at 6 it re-arms, so recheckDistance lies between the two.
    CarryGateAway(6);
    EXPECT_TRUE(BarrierSolid()) << "solid from the first frame of the rise";
    StepSeconds(1.1f);
    EXPECT_FALSE(gate->CheckEnded());
    EXPECT_NEAR(BarrierY(), 0, 0.05f);
    EnterFrom(-1);
    EXPECT_TRUE(gate->IsChecking());
    StepSeconds(0.5f);
    EXPECT_FALSE(gate->CheckEnded()) << "a new scan, not a free pass";
}

TEST_F(GateWorld, AFailedGateClosesItsDoorsWhenTheCreatureHasGone) {
    BuildGate(Complete(), 2);  // no wings: a fail
    EnterFrom(-1);
    StepSeconds(kFullScan + 0.5f);
    ASSERT_TRUE(door->IsOpen());
    input->isActive = true;  // as an input volume would hand it back
    CarryGateAway(6);
    EXPECT_FALSE(door->IsOpen());
    EXPECT_FALSE(gate->CheckEnded());
}

TEST_F(GateWorld, WithoutDoorsAFailWaitsForTheCreatureToStepOutAndIn) {
    // No door is placed, so door stays null and must not be read in this test.
    BuildGate(Complete(), 2, false);
    EnterFrom(-1);
    StepSeconds(kFullScan + 0.5f);
    // Without doors a fail does not end the check. Only leaving the trigger resets the gate, and a
    // distance of 3 is enough for that.
    EXPECT_FALSE(gate->CheckEnded());
    EXPECT_TRUE(gate->IsChecking()) << "busy until the creature leaves";
    CarryGateAway(3);
    EXPECT_FALSE(gate->IsChecking());
    EnterFrom(-1);
    EXPECT_TRUE(gate->IsChecking());
}

TEST_F(GateWorld, AWingGateIsOpenForGoodOnceWingsAreSaved) {
    SaveData r = Complete();
    // The saved wingState alone opens this gate; the record has no Wing items, so a scan would
    // have failed it.
    r.wingState = 1;
    BuildGate(r, 3);
    EXPECT_TRUE(gate->CheckEnded());
    EXPECT_FALSE(BarrierSolid());
    EXPECT_FLOAT_EQ(BarrierY(), gate->checkerHeight);
    EnterFrom(-1);
    EXPECT_FALSE(gate->IsChecking()) << "it never checks";
    // Farther than the 6 that re-arms an ordinary gate, and the 1.2 s after it would be enough for
    // a barrier to rise.
    CarryGateAway(8);
    StepSeconds(1.2f);
    EXPECT_TRUE(gate->CheckEnded()) << "and never re-arms";
    EXPECT_FALSE(BarrierSolid());
}

}  // namespace
}  // namespace quibo
