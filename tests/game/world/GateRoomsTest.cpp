// The Workshop's gate rooms walked through by a person: one gate per criterion, each met by one
// creature and missed by another, the legs room's trapdoors dropping a refused creature into the
// pit that holds the missing feet, and a free way back through a gate from its right.
#include "tests/game/world/WorkshopFixture.h"

#include "engine/core/AssetPaths.h"
#include "engine/input/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "game/hud/Bag.h"
#include "game/hud/ItemGrid.h"
#include "game/items/ItemPicker.h"
#include "engine/physics/BoxCollider2D.h"
#include "game/world/ForestDoor.h"
#include "game/world/QuiboChecker.h"

namespace quibo::testing {
namespace {

/// Eye opening and closing, the scan and the pause after it, and a frame per wait.
constexpr float kScanSeconds = 3 * QuiboChecker::kEyeFrameTime * 2 + 3 + QuiboChecker::kAfterScanPause + 0.3f;
constexpr int kGateRoomPickers[] = {7, 8, 9, 10, 11, 12, 13, 14, 15};

/// Where the Workshop's gates stand (read from the scene file, so the creature can be placed
/// before the scene is built).
float GateX(const char* name) {
    static const nlohmann::json scene = SceneFile::ReadJson(AssetPaths::Resolve("scenes/Workshop.json"));
    for (const auto& o : scene["objects"])
        if (o.value("name", "") == name) return o["position"][0].get<float>();
    ADD_FAILURE() << "no gate " << name;
    return 0;
}

struct GateRooms : WorkshopTest {
    QuiboChecker* gate = nullptr;
    float gateX = 0;

    /// A new game with the creature `dx` from the gate's middle, `edit` applied and (unless told
    /// otherwise) the rooms' pickers out of the way.
    void StartAt(const char* gatePath, float dx, void (*edit)(nlohmann::json&), bool pickersTaken = true) {
        const float x = GateX(gatePath) + dx;
        ASSERT_TRUE(s.Load(
            [&](nlohmann::json& d) {
                d["playerPositionX"] = x;
                if (pickersTaken)
                    for (int id : kGateRoomPickers) d["itemPickerStates"][id] = true;
                if (edit) edit(d);
            },
            kWorkshop));
        gate = Find<QuiboChecker>(gatePath);
        ASSERT_NE(gate, nullptr);
        gateX = gate->GetTransform().Position().x;
        ASSERT_FLOAT_EQ(gateX, GateX(gatePath));
        s.Steps(50);  // it settles on its feet
    }
    bool BarrierSolid() const { return gate->checker->GetComponent<BoxCollider2D>()->Enabled(); }
    bool InputActive() const { return PlayerInput::GetPlayerInput()->isActive; }
};

struct GateRoomCase {
    const char* name;
    const char* gate;
    void (*meets)(nlohmann::json&);
    void (*misses)(nlohmann::json&);
};

void SixLegs(nlohmann::json& d) { d["legStates"] = {true, true, true, true, true, true}; }

const GateRoomCase kRooms[] = {
    {"Tail", "GateTail", [](nlohmann::json& d) { d["bodyStates"] = {true, true, true}; }, nullptr},
    {"Legs", "GateLegs", SixLegs, nullptr},
    {"Wings", "GateWings",
     [](nlohmann::json& d) {
         SixLegs(d);
         d["itemTypes"][static_cast<int>(BodyType::L3)] = "Wing";
         d["itemTypes"][static_cast<int>(BodyType::R3)] = "Wing";
     },
     [](nlohmann::json& d) {
         SixLegs(d);
         d["itemTypes"][static_cast<int>(BodyType::L3)] = "Wing";
     }},
    {"WingState", "GateWingState", [](nlohmann::json& d) { d["wingState"] = 2; }, [](nlohmann::json& d) { d["wingState"] = 1; }},
};

struct GateRoomVerdict : GateRooms, ::testing::WithParamInterface<std::tuple<GateRoomCase, bool>> {};

TEST_P(GateRoomVerdict, WalkingInFromTheLeftIsScannedAndOnlyTheCreatureThatMeetsTheGateGoesOn) {
    const auto& [room, meets] = GetParam();
    StartAt(room.gate, -2, meets ? room.meets : room.misses);
    ASSERT_TRUE(Walk(+1, [&] { return gate->IsChecking(); }, 10)) << "walked up to the gate at " << BodyX();
    EXPECT_LT(BodyX(), gateX) << "came from the left";
    bool scanned = false;
    for (int i = 0; i < static_cast<int>(kScanSeconds / PlaygroundSession::kStep); ++i) {
        s.Frame();
        scanned |= gate->IsScanning();
    }
    EXPECT_TRUE(scanned) << "the beam showed";
    EXPECT_FALSE(gate->IsScanning());
    EXPECT_EQ(gate->LastCheckSucceeded(), meets);
    if (meets) {
        StepSeconds(gate->checkerMoveTime + 0.2f);
        EXPECT_FALSE(BarrierSolid()) << "the barrier has sunk";
        ASSERT_TRUE(InputActive());
        EXPECT_TRUE(Walk(+1, [&] { return BodyX() > gateX + 0.8f; })) << "walked on through the gate, stopped at " << BodyX();
        return;
    }
    EXPECT_TRUE(BarrierSolid()) << "the barrier stays up";
    const bool trapdoors = std::string(room.gate) == "GateLegs";
    if (trapdoors) {
        EXPECT_TRUE(Find<ForestDoor>("TrapdoorL")->IsOpen() && Find<ForestDoor>("TrapdoorR")->IsOpen());
        StepSeconds(1.5f);
        EXPECT_LT(s.Body().y, -1.0f) << "it fell into the pit";
        EXPECT_TRUE(InputActive()) << "the pit hands control back";
        return;
    }
    ASSERT_TRUE(InputActive()) << "a gate without doors never takes control";
    EXPECT_FALSE(Walk(+1, [&] { return BodyX() > gateX + 0.3f; }, 5)) << "the barrier holds it back";
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, GateRoomVerdict, ::testing::Combine(::testing::ValuesIn(kRooms), ::testing::Bool()),
    [](const ::testing::TestParamInfo<GateRoomVerdict::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Meets" : "Misses");
    });

TEST_F(GateRooms, ARefusedCreatureFindsTheMissingFeetInThePitAndPassesOnceTheGateHasReArmed) {
    StartAt("GateLegs", -2, nullptr, false);
    ASSERT_TRUE(Walk(+1, [&] { return gate->IsChecking(); }, 10));
    StepSeconds(kScanSeconds + 1.5f);
    ASSERT_FALSE(gate->LastCheckSucceeded());
    ASSERT_LT(s.Body().y, -1.0f) << "in the pit";
    const auto taken = [&] { return Live().itemPickerStates->at(8) && Live().itemPickerStates->at(9); };
    ASSERT_TRUE(Walk(-1, taken, 20)) << "led to both foot pickers, stopped at " << BodyX();
    StepSeconds(1.5f);  // the legs grow
    EXPECT_EQ(s.GetQuibo()->LegCount(), 6);
    // Up the pit's slope and away to the left, farther than the gate's re-arming distance: no
    // soft lock in the pit.
    ASSERT_TRUE(Walk(-1, [&] { return BodyX() < gateX - gate->recheckDistance - 1; }, 40)) << "stuck at " << BodyX();
    StepSeconds(0.5f);
    EXPECT_FALSE(gate->CheckEnded()) << "re-armed";
    EXPECT_TRUE(Find<ForestDoor>("TrapdoorL")->IsShut() && Find<ForestDoor>("TrapdoorR")->IsShut()) << "the trapdoors shut again";
    // Back over the shut trapdoors into the gate.
    ASSERT_TRUE(Walk(+1, [&] { return gate->IsChecking(); }, 30)) << "stopped at " << BodyX();
    StepSeconds(kScanSeconds);
    EXPECT_TRUE(gate->LastCheckSucceeded()) << "six legs now";
}

TEST_F(GateRooms, ComingBackFromTheRightThroughAGateItWouldRefuseIsAFreePassWithoutAScan) {
    StartAt("GateTail", +1.9f, nullptr);  // no tail: the scan would refuse it
    bool scanned = false;
    s.onFrame = [&] { scanned |= gate->IsScanning(); };
    ASSERT_TRUE(Walk(-1, [&] { return gate->CheckEnded(); }, 10)) << "walked back to the gate";
    EXPECT_TRUE(gate->LastCheckSucceeded());
    StepSeconds(gate->checkerMoveTime + 0.2f);
    EXPECT_FALSE(BarrierSolid());
    EXPECT_TRUE(Walk(-1, [&] { return BodyX() < gateX - 0.8f; })) << "walked on through, stopped at " << BodyX();
    EXPECT_FALSE(scanned);
    s.onFrame = {};
}

/// A person at the wing rooms with the bag: stop at a wing picker, open the bag, drag the wing
/// onto a leg's slot, close it.
struct WingRooms : GateRooms {
    Vec2 CentreOf(const std::string& path) {
        Object* o = FindObject(path.c_str());
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<ui::RectTransform>()->ScreenRect().Center() : Vec2{};
    }
    void Click(Vec2 p) {
        s.Frame([&] { Pointer::Move(p); });
        s.Frame([&] { Pointer::Press(Pointer::Primary, p); });
        s.Frame([&] { Pointer::Release(Pointer::Primary, p); });
    }
    /// The button slides to the picker's prompt: wait for it to rest, as a person would.
    void ClickBagButton() {
        Vec2 last = CentreOf("BagHUD/Canvas/BagButton");
        for (int i = 0; i < 200; ++i) {
            s.Frame();
            const Vec2 now = CentreOf("BagHUD/Canvas/BagButton");
            const bool resting = (now - last).Length() < 0.5f;
            last = now;
            if (resting) break;
        }
        Click(last);
    }
    void DragInBag(const char* from, const char* to) {
        const Vec2 a = CentreOf(std::string("BagHUD/Canvas/Panel/") + from);
        const Vec2 b = CentreOf(std::string("BagHUD/Canvas/Panel/") + to);
        s.Frame([&] { Pointer::Move(a); });
        s.Frame([&] { Pointer::Press(Pointer::Primary, a); });
        s.Frame([&] { Pointer::Move((a + b) * 0.5f); });
        s.Frame([&] { Pointer::Move(b); });
        s.Frame([&] { Pointer::Release(Pointer::Primary, b); });
    }
    void FitWingFrom(const char* picker, BodyType slot, const char* frame) {
        SCOPED_TRACE(picker);
        auto* p = Find<ItemPicker>(picker);
        ASSERT_NE(p, nullptr);
        // A long stride can carry the creature on past a picker, as a person overshoots one: they
        // step back to it, and open the bag once the creature stands there.
        const auto on = [&] { return s.GetQuibo()->CurrentItemPicker() == p; };
        for (int tries = 0; tries < 4; ++tries) {
            const float pickerX = p->GetTransform().Position().x;
            ASSERT_TRUE(Walk(pickerX > BodyX() ? +1 : -1, on)) << "stopped at " << BodyX();
            s.Steps(20);
            if (on()) break;
        }
        ASSERT_TRUE(on()) << "stopped at " << BodyX();
        Bag* bag = s.GetScene().FindObjectOfType<Bag>();
        ClickBagButton();
        ASSERT_TRUE(bag->IsBagOpened());
        DragInBag("Temp", frame);
        ClickBagButton();
        ASSERT_FALSE(bag->IsBagOpened());
        s.Steps(30);
        EXPECT_EQ(s.GetQuibo()->Bodies()[static_cast<size_t>(slot)]->CurrentItemType(), ItemType::Wing);
    }
    void ScanAt(const char* gatePath) {
        gate = Find<QuiboChecker>(gatePath);
        gateX = gate->GetTransform().Position().x;
        ASSERT_TRUE(Walk(+1, [&] { return gate->IsChecking(); })) << "stopped at " << BodyX();
        StepSeconds(kScanSeconds);
        ASSERT_TRUE(gate->LastCheckSucceeded()) << gatePath;
        StepSeconds(gate->checkerMoveTime + 0.2f);
    }
};

TEST_F(WingRooms, WingsFittedThroughTheBagOpenTheWingGateAndTwoAntennaPairsOpenTheLastOne) {
    // Six legs, just past the legs gate.
    StartAt("GateLegs", 1.5f, SixLegs, false);
    FitWingFrom("WingPicker0", BodyType::L3, "L3");
    FitWingFrom("WingPicker1", BodyType::R3, "R3");
    ScanAt("GateWings");
    ASSERT_TRUE(Walk(+1, [&] { return Live().wingState == 1; })) << "on to the first antenna picker, stopped at " << BodyX();
    StepSeconds(1.5f);  // the antennae grow
    EXPECT_NE(s.GetQuibo()->Bodies()[static_cast<size_t>(BodyType::L3)]->CurrentItemType(), ItemType::Wing) << "it took the wings";
    FitWingFrom("WingPicker2", BodyType::L3, "L3");
    FitWingFrom("WingPicker3", BodyType::R3, "R3");
    ASSERT_TRUE(Walk(+1, [&] { return Live().wingState == 2; })) << "on to the second antenna picker, stopped at " << BodyX();
    StepSeconds(1.5f);
    ScanAt("GateWingState");
    EXPECT_TRUE(Walk(+1, [&] { return BodyX() > gateX + 0.8f; })) << "through the last gate, stopped at " << BodyX();
}

}  // namespace
}  // namespace quibo::testing
