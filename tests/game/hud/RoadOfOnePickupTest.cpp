// One pickup from touch to file, in the playground with its own bag, through the real pointer:
// the creature meets the glue picker, the player opens the bag, drags the glue onto the second
// left leg and closes the bag; the foot sticks, a flag writes the slot, and the level built
// again from that slot has the glue on the same leg and the picker gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/GameTypes.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/hud/Bag.h"
#include "game/hud/ItemGrid.h"
#include "game/items/Glue.h"
#include "game/items/ItemPicker.h"
#include "game/persistence/SaveManager.h"
#include "game/persistence/SaveSystem.h"
#include "game/world/SaveFlag.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t Slot(BodyType b) { return static_cast<std::size_t>(b); }
constexpr int kGluePickerId = 4;  // "GluePicker" in the playground

struct RoadOfOnePickupTest : ::testing::Test {
    TemporaryDataDir data{"quibo-road"};
    PlaygroundSession session;
    Scene* scene = nullptr;
    Quibo* quibo = nullptr;

    void SetUp() override {
        SaveFlag::SetLastID(-1);
        Pointer::Move({-100, -100});
    }
    void TearDown() override {
        session.Unload();
        SaveFlag::SetLastID(-1);
    }

    /// The playground as shipped, its level defaults changed by `edit` when given (they only
    /// matter while no slot file exists).
    void Load(const PlaygroundSession::Edit& edit = {}) {
        ASSERT_TRUE(session.Load(edit));
        scene = &session.GetScene();
        quibo = session.GetQuibo();
    }
    void Step(int frames = 1) { session.Steps(frames); }
    void Frame(const std::function<void()>& event) { session.Frame(event); }
    Vec2 CentreOf(const std::string& path) {
        Object* o = scene->Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<ui::RectTransform>()->ScreenRect().Center() : Vec2{};
    }
    Vec2 SlotAt(const char* frame) { return CentreOf(std::string("BagHUD/Canvas/Panel/") + frame); }
    ItemType Holds(const char* frame) {
        Object* o = scene->Find(std::string("BagHUD/Canvas/Panel/") + frame + "/Holder/Grid");
        return o ? o->GetComponent<ItemGrid>()->CurrentItemType() : ItemType::None;
    }
    void Click(Vec2 p) {
        Frame([&] { Pointer::Move(p); });
        Frame([&] { Pointer::Press(Pointer::Primary, p); });
        Frame([&] { Pointer::Release(Pointer::Primary, p); });
    }
    /// The button slides to a picker's prompt and back home while the bag is open: like a
    /// person, wait for it to come to rest before clicking it.
    void ClickBagButton() {
        Vec2 last = CentreOf("BagHUD/Canvas/BagButton");
        for (int i = 0; i < 200; ++i) {
            Step();
            const Vec2 now = CentreOf("BagHUD/Canvas/BagButton");
            const bool resting = (now - last).Length() < 0.5f;
            last = now;
            if (resting) break;
        }
        Click(last);
    }
    void Drag(const char* from, const char* to) {
        const Vec2 a = SlotAt(from);
        const Vec2 b = SlotAt(to);
        Frame([&] { Pointer::Move(a); });
        Frame([&] { Pointer::Press(Pointer::Primary, a); });
        Frame([&] { Pointer::Move((a + b) * 0.5f); });
        Frame([&] { Pointer::Move(b); });
        Frame([&] { Pointer::Release(Pointer::Primary, b); });
    }
    Leg* L2() const { return quibo->GetLeg(LegIndex(BodyType::L2)); }
    Glue* L2Glue() const { return L2() ? dynamic_cast<Glue*>(L2()->CurrentItem()) : nullptr; }
    ItemPicker* GluePicker() const {
        Object* o = scene->Find("GluePicker");
        return o ? o->GetComponent<ItemPicker>() : nullptr;
    }
};

TEST_F(RoadOfOnePickupTest, GlueTakenThroughTheBagSticksTheFootIsSavedByAFlagAndComesBackOnLoad) {
    // A creature that has grown its second left leg, standing at the glue picker.
    Load([](nlohmann::json& d) {
        d["legStates"][LegIndex(BodyType::L2)] = true;
        d["playerPositionX"] = 15;
        d["playerPositionY"] = 1.2;  // feet above the ground, so it lands on them
    });
    std::vector<ui::EventSystem*> dispatchers;
    scene->FindObjectsOfType(dispatchers, true);
    ASSERT_EQ(dispatchers.size(), 1u) << "one dispatcher, so a click lands once";
    Step(60);
    ASSERT_NE(L2(), nullptr);
    ASSERT_NE(GluePicker(), nullptr);
    ASSERT_EQ(quibo->CurrentItemPicker(), GluePicker()) << "the creature touches the glue picker; at " << quibo->GetTransform().Position().x << " touching " << (quibo->CurrentItemPicker() ? quibo->CurrentItemPicker()->GetObject().Path() : "none");
    PlayerInput* input = PlayerInput::GetPlayerInput();
    Bag* bag = scene->FindObjectOfType<Bag>();
    ASSERT_NE(bag, nullptr);

    ClickBagButton();
    ASSERT_TRUE(bag->IsBagOpened()) << "one click on the slid button opens the bag";
    EXPECT_FALSE(input->isActive);
    EXPECT_EQ(Holds("Temp"), ItemType::Glue);

    Drag("Temp", "L2");
    EXPECT_EQ(Holds("L2"), ItemType::Glue);
    EXPECT_EQ(Holds("Temp"), ItemType::None);

    ClickBagButton();
    EXPECT_FALSE(bag->IsBagOpened());
    EXPECT_TRUE(input->isActive);
    Step(50);  // the picker's clip ends; the released foot settles on the ground
    EXPECT_EQ(L2()->CurrentItemType(), ItemType::Glue);
    ASSERT_NE(L2Glue(), nullptr) << "the glue template hangs at the foot";
    EXPECT_TRUE(L2Glue()->IsSticking()) << "a foot resting on the ground is glued to it";
    EXPECT_FALSE(GluePicker()->GetObject().ActiveSelf()) << "the taken picker hides";
    EXPECT_FALSE(SaveSystem::HasSaveData(0, "")) << "nothing is written before a flag";

    // The creature meets the flag: the flag is brought onto it, as walking there would.
    Object* flag = scene->Find("Flag1");
    ASSERT_NE(flag, nullptr);
    flag->GetTransform().SetPosition(quibo->GetTransform().Position().XY() + Vec2{0, 0.2f});
    Physics2D::SyncTransforms(*scene);
    Step(5);
    std::optional<SaveData> slot = SaveSystem::LoadPlayer(0, "");
    ASSERT_TRUE(slot) << "the flag wrote the slot";
    ASSERT_TRUE(slot->itemTypes);
    EXPECT_EQ(slot->itemTypes->at(Slot(BodyType::L2)), ItemType::Glue);
    ASSERT_TRUE(slot->itemPickerStates);
    EXPECT_TRUE(slot->itemPickerStates->at(kGluePickerId));
    ASSERT_TRUE(slot->legStates);
    EXPECT_TRUE(slot->legStates->at(LegIndex(BodyType::L2)));

    // The level as shipped, built again: everything comes from the slot.
    Load();
    Step(10);
    ASSERT_NE(L2(), nullptr);
    EXPECT_EQ(L2()->CurrentItemType(), ItemType::Glue);
    EXPECT_NE(L2Glue(), nullptr);
    EXPECT_EQ(SaveManager::GetSaveManager()->GetSaveData().itemTypes->at(Slot(BodyType::L2)), ItemType::Glue);
    ASSERT_NE(GluePicker(), nullptr);
    EXPECT_FALSE(GluePicker()->GetObject().ActiveSelf()) << "a taken picker stays hidden";
    EXPECT_TRUE(scene->Find("GluePicker2")->ActiveSelf()) << "its neighbour was never taken";
}

}  // namespace
}  // namespace quibo
