// The inventory bag driven by the real pointer over the real bag template: opening and closing
// (control off and on, the button's return look), the move rules between grids, and the nine
// grid contents reaching the creature when the bag closes.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/creature/BodyBase.h"
#include "game/hud/Bag.h"
#include "game/hud/ItemGrid.h"
#include "game/hud/PanelLayout.h"
#include "tests/game/creature/CreatureFixture.h"
#include "tests/support/HeadlessView.h"

namespace quibo {
namespace {

using testing::NewCreatureRecord;

// The save record's item list is indexed by the enum's value, so Slot(BodyType::R1) is R1's place
// in itemTypes.
constexpr std::size_t Slot(BodyType b) { return static_cast<std::size_t>(b); }

// Drives the bag through pointer events only. Each pointer helper runs one scene frame of 0.02 s,
// and every position is read from the live layout, so tests name slots instead of pixels.
struct BagTest : testing::CreatureWorld {
    Bag* bag = nullptr;

    void SetUp() override {
        CreatureWorld::SetUp();
        // The size is fixed before the bag is built, because slot positions, the off-grid drop
        // point and the landscape layout all depend on it.
        Screen::SetSize(1280, 720);
        // Pointer state is static and outlives a test. Parking it off screen keeps an earlier
        // test's last position from hovering over a slot or the button.
        Pointer::Move({-100, -100});
    }
    void TearDown() override {
        // This flag is static too, so it is put back to true here whatever happened to it during
        // the test; otherwise the next test would inherit it.
        Pointer::multiTouchEnabled = true;
        CreatureWorld::TearDown();
    }

    /// The creature from `record` (head, L1 and R1 unless changed), a picker of `offered`
    /// under it when given, and the bag template on top.
    void BuildWithBag(SaveData record, ItemType offered = ItemType::None, int pickerId = 3) {
        // The picker has to exist before the frames stepped below, which are what let the creature
        // touch it. Its id is also its index in the saved itemPickerStates, so a test that checks
        // the taken flag passes its own id.
        if (offered != ItemType::None) AddPicker(pickerId, offered, {0, -0.2f});
        Build(record);
        Asset<Prefab> prefab = AssetRegistry::Load<Prefab>("prefabs/Bag.json");
        ASSERT_TRUE(prefab) << "bag template";
        bag = Instantiate(scene, *prefab).GetComponent<Bag>();
        ASSERT_NE(bag, nullptr);
        // The creature is built by the test, so the reference is set by hand, before Step runs the
        // bag's frames.
        bag->quibo = Ref<Quibo>(quibo);
        Step(3);
        if (offered != ItemType::None) {
            ASSERT_NE(quibo->CurrentItemPicker(), nullptr) << "the creature touches the picker";
        }
    }

    // The centre is read at the moment of the call. The bag button slides, so its position should
    // be fetched right before it is clicked and not kept.
    Vec2 CentreOf(const std::string& path) {
        Object* o = scene.Find(path);
        // EXPECT is used because a fatal ASSERT needs a function returning void. A wrong path
        // fails the test here and yields the origin, so the test runs on with that position.
        EXPECT_NE(o, nullptr) << path;
        return o ? ui::RectTransform::ScreenRectOf(*o).Center() : Vec2{};
    }
    Vec2 SlotAt(const char* frame) { return CentreOf("BagHUD/Canvas/Panel/" + std::string(frame)); }
    // Works for a hidden grid as well, since the lookup also finds inactive objects. It returns
    // null when the path names nothing.
    ItemGrid* GridIn(const char* frame) {
        Object* o = scene.Find("BagHUD/Canvas/Panel/" + std::string(frame) + "/Holder/Grid");
        return o ? o->GetComponent<ItemGrid>() : nullptr;
    }
    // Reads what the slot shows, which can differ from what the creature carries until the bag
    // closes. The frame must have a grid, as the result is not checked for null.
    ItemType Holds(const char* frame) { return GridIn(frame)->CurrentItemType(); }

    // BeginFrame comes before the event and the scene frame after it, so the press belongs to a
    // single frame. Putting two events into one frame would test something a click does not do.
    void Press(Vec2 p, int button = Pointer::Primary) {
        Pointer::BeginFrame();
        Pointer::Press(button, p);
        scene.Frame(0.02f, 0.02f);
    }
    void Release(Vec2 p, int button = Pointer::Primary) {
        Pointer::BeginFrame();
        Pointer::Release(button, p);
        scene.Frame(0.02f, 0.02f);
    }
    void MoveTo(Vec2 p) {
        Pointer::BeginFrame();
        Pointer::Move(p);
        scene.Frame(0.02f, 0.02f);
    }
    // The pointer arrives one frame before the press, as a mouse would, so a whole click takes
    // three scene frames, or 0.06 s.
    void Click(Vec2 p) {
        MoveTo(p);
        Press(p);
        Release(p);
    }
    void ClickBagButton() { Click(CentreOf("BagHUD/Canvas/BagButton")); }
    /// A whole drag: press on one slot, cross to the other, release there.
    void Drag(const char* from, const char* to) {
        const Vec2 a = SlotAt(from);
        // Both ends are read before the press, so nothing the drag changes can shift them. A null
        // target becomes a point near the screen's corner, away from the grids.
        const Vec2 b = to ? SlotAt(to) : Vec2{20, 20};
        MoveTo(a);
        Press(a);
        // The stop halfway gives the drag a frame between the two slots. When both names are the
        // same, (a + a) * 0.5 is a again, so the item is pressed and released on one point.
        MoveTo((a + b) * 0.5f);
        MoveTo(b);
        Release(b);
    }
};

TEST_F(BagTest, OpeningTakesControlAwayAndClosingGivesItBack) {
    BuildWithBag(NewCreatureRecord());
    ui::Image* button = scene.Find("BagHUD/Canvas/BagButton")->GetComponent<ui::Image>();
    ASSERT_EQ(button->sprite.Name(), "hud_bag");

    ClickBagButton();
    EXPECT_TRUE(bag->IsBagOpened());
    EXPECT_FALSE(input->isActive);
    EXPECT_TRUE(scene.Find("BagHUD/Canvas/Panel")->ActiveSelf());
    EXPECT_EQ(button->sprite.Name(), "hud_bag_return");
    // A button has a separate sprite for its selected state, and a click can leave it selected, so
    // the return picture must be set there as well as on the image.
    EXPECT_EQ(bag->GetComponentInChildren<ui::Button>()->selectedSprite.Name(), "hud_bag_return");
    EXPECT_TRUE(scene.Find("BagHUD/Canvas/Panel/L1/Holder")->ActiveSelf());
    EXPECT_FALSE(scene.Find("BagHUD/Canvas/Panel/Chest/Holder")->ActiveSelf()) << "no chest: its grid is hidden";
    // Each frame takes its own slot's entry: the chest's greyed look, the first left leg's own.
    EXPECT_EQ(scene.Find("BagHUD/Canvas/Panel/Chest")->GetComponent<ui::Image>()->sprite.Name(), "hud_slot_chest_off");
    EXPECT_EQ(scene.Find("BagHUD/Canvas/Panel/L1")->GetComponent<ui::Image>()->sprite.Name(), "hud_slot_leg");

    ClickBagButton();
    EXPECT_FALSE(bag->IsBagOpened());
    EXPECT_TRUE(input->isActive);
    EXPECT_FALSE(scene.Find("BagHUD/Canvas/Panel")->ActiveSelf());
    EXPECT_EQ(button->sprite.Name(), "hud_bag");
    EXPECT_FALSE(bag->GetComponentInChildren<ui::Button>()->selectedSprite) << "the recorded (empty) look is back";
}

struct OfferCase {
    ItemType offered;
    bool opens;
    bool arrow;
};
// BagTest already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
struct BagOfferTest : BagTest, ::testing::WithParamInterface<OfferCase> {};

// A stick picker is not taken by touch, so it stays the creature's current picker; its item is
// not one the bag trades.
TEST_P(BagOfferTest, PickersTheBagDoesNotTradeLeaveItClosedAndTheArrowMarksATorch) {
    const OfferCase c = GetParam();
    BuildWithBag(NewCreatureRecord(), c.offered);
    Object* arrow = scene.Find("BagHUD/Canvas/Panel/Arrow");
    ClickBagButton();
    EXPECT_EQ(bag->IsBagOpened(), c.opens);
    EXPECT_EQ(arrow->ActiveSelf(), c.arrow);
    // Control is lost only if the bag really opened. For the stick the click does nothing, so the
    // input must still be active.
    EXPECT_EQ(input->isActive, !c.opens);
    if (c.opens) {
        EXPECT_EQ(Holds("Temp"), c.offered);
        ClickBagButton();
        EXPECT_FALSE(arrow->ActiveSelf()) << "closing hides the arrow";
    }
}
// The item's name becomes the end of the test's name, so each offered item may appear once in this
// list and its name must hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Offers, BagOfferTest,
                         ::testing::Values(OfferCase{ItemType::Stick, false, false}, OfferCase{ItemType::Torch, true, true},
                                           OfferCase{ItemType::Gun, true, false}),
                         [](const auto& info) { return std::string(ItemTypeName(info.param.offered)); });

TEST_F(BagTest, TakingTheOfferedItemIntoASlotAttachesItAndConsumesThePicker) {
    BuildWithBag(NewCreatureRecord(), ItemType::Hammer, 4);
    ClickBagButton();
    ASSERT_EQ(Holds("Temp"), ItemType::Hammer);
    // The drop changes only the grids. The creature's body, the save and the picker follow when
    // the bag closes, which is why each is checked on both sides of the close or after it.
    Drag("Temp", "R1");
    EXPECT_EQ(Holds("R1"), ItemType::Hammer);
    EXPECT_EQ(Holds("Temp"), ItemType::None);
    EXPECT_EQ(bag->DraggingItem(), ItemType::None);
    EXPECT_EQ(quibo->GetBody(BodyType::R1)->CurrentItemType(), ItemType::None) << "nothing changes before closing";

    ClickBagButton();
    // One frame runs between closing and checking the creature, its live record and the picker.
    Step();
    EXPECT_EQ(quibo->GetBody(BodyType::R1)->CurrentItemType(), ItemType::Hammer);
    EXPECT_EQ(Live().itemTypes->at(Slot(BodyType::R1)), ItemType::Hammer);
    EXPECT_TRUE(Live().itemPickerStates->at(4)) << "the picker is taken";
}

TEST_F(BagTest, ClosingWithTheOfferedItemUntouchedLeavesThePickerAndSwapsBetweenSlotsApply) {
    SaveData record = NewCreatureRecord();
    record.itemTypes->at(Slot(BodyType::L1)) = ItemType::Torch;
    BuildWithBag(record, ItemType::Gun, 2);
    ClickBagButton();
    EXPECT_EQ(Holds("L1"), ItemType::Torch) << "the grids show the creature's items";
    Drag("L1", "R1");
    EXPECT_EQ(Holds("L1"), ItemType::None);
    EXPECT_EQ(Holds("R1"), ItemType::Torch);
    ClickBagButton();
    Step();
    EXPECT_EQ(quibo->GetBody(BodyType::L1)->CurrentItemType(), ItemType::None);
    EXPECT_EQ(quibo->GetBody(BodyType::R1)->CurrentItemType(), ItemType::Torch);
    const auto& states = Live().itemPickerStates;
    // The list may be unset or shorter than three entries, and both mean that picker 2 was not
    // taken. The first two tests also keep at(2) from being called out of range.
    EXPECT_FALSE(states && states->size() > 2 && states->at(2)) << "the untouched gun stays in its picker";
    EXPECT_TRUE(scene.FindByName("Picker")->ActiveSelf());
}

TEST_F(BagTest, RefusedDropsReturnTheItemToWhereItCameFrom) {
    SaveData record = NewCreatureRecord();
    record.itemTypes->at(Slot(BodyType::Head)) = ItemType::Glue;
    record.itemTypes->at(Slot(BodyType::L1)) = ItemType::Torch;
    BuildWithBag(record, ItemType::Hammer);
    ClickBagButton();

    struct Case {
        const char* what;
        const char* from;
        const char* to;  // null: released over no grid
    };
    // All cases run in one open bag without a reset, so each relies on the one before having left
    // every item in place. Slots are fixed by the frames: the chest's frame can be aimed at even
    // though its grid is hidden.
    for (Case c : {Case{"over its own grid", "L1", "L1"}, Case{"over no grid", "L1", nullptr},
                   Case{"glue never goes into the world", "Head", "Temp"},
                   Case{"an offered item cannot replace glue", "Temp", "Head"},
                   Case{"a hidden grid is no target", "L1", "Chest"}}) {
        SCOPED_TRACE(c.what);
        const ItemType from = Holds(c.from);
        Drag(c.from, c.to);
        EXPECT_EQ(Holds(c.from), from);
        EXPECT_EQ(bag->DraggingItem(), ItemType::None);
        EXPECT_FALSE(scene.Find("BagHUD/Canvas/DragItem")->ActiveSelf());
    }
    EXPECT_EQ(Holds("Head"), ItemType::Glue);
    EXPECT_EQ(Holds("Temp"), ItemType::Hammer);
    EXPECT_FALSE(GridIn("Head")->IsForbidden()) << "marks are cleared after the drag";

    // While the offered hammer is held, the glued head shows the cross and the free leg does not.
    const Vec2 temp = SlotAt("Temp");
    // This drag is made from single steps, not Drag, because the marks have to be looked at while
    // the item is still held.
    MoveTo(temp);
    Press(temp);
    EXPECT_TRUE(GridIn("Head")->IsForbidden());
    EXPECT_TRUE(scene.Find("BagHUD/Canvas/Panel/Head/Holder/Grid/Cross")->ActiveSelf());
    EXPECT_FALSE(GridIn("R1")->IsForbidden());
    EXPECT_TRUE(scene.Find("BagHUD/Canvas/DragItem")->ActiveSelf());
    MoveTo(SlotAt("L1"));
    // The outline belongs to the grid under the pointer, so it needs the move onto L1 first; the
    // cross on the head is there from the press on.
    EXPECT_TRUE(scene.Find("BagHUD/Canvas/Panel/L1/Holder/Grid/Outline")->ActiveSelf());
    Release(SlotAt("L1"));
    EXPECT_EQ(Holds("L1"), ItemType::Hammer) << "an offered item swaps with a slot's torch";
    EXPECT_EQ(Holds("Temp"), ItemType::Torch);
}

TEST_F(BagTest, AnotherButtonsReleaseCancelsTheDragWithoutMovingTheItem) {
    SaveData record = NewCreatureRecord();
    record.itemTypes->at(Slot(BodyType::L1)) = ItemType::Torch;
    record.itemTypes->at(Slot(BodyType::R1)) = ItemType::Gun;
    BuildWithBag(record);
    ClickBagButton();
    const Vec2 l1 = SlotAt("L1");
    const Vec2 r1 = SlotAt("R1");
    MoveTo(l1);
    Press(l1);
    ASSERT_EQ(bag->DraggingItem(), ItemType::Torch);
    MoveTo(r1);
    // The primary button is still down here, over a slot that would accept the torch. If the
    // secondary release counted as a drop, the torch and the gun would change places.
    Press(r1, Pointer::Secondary);
    Release(r1, Pointer::Secondary);
    EXPECT_EQ(bag->DraggingItem(), ItemType::None);
    EXPECT_EQ(Holds("L1"), ItemType::Torch) << "back where the drag began";
    EXPECT_EQ(Holds("R1"), ItemType::Gun) << "the other grid keeps its own item";
    // The primary button comes up after the drag has already ended. This late release must find
    // nothing to drop, although the pointer is over R1.
    Release(r1);
    EXPECT_EQ(Holds("L1"), ItemType::Torch);
    EXPECT_EQ(Holds("R1"), ItemType::Gun);
}

TEST_F(BagTest, ClosingDuringADragKeepsTheDraggedItem) {
    SaveData record = NewCreatureRecord();
    record.itemTypes->at(Slot(BodyType::L1)) = ItemType::Torch;
    BuildWithBag(record);
    ClickBagButton();
    const Vec2 l1 = SlotAt("L1");
    MoveTo(l1);
    Press(l1);
    ASSERT_EQ(bag->DraggingItem(), ItemType::Torch);
    // Called directly because the pointer never lets go, so the bag has to put the dragged torch
    // back into L1 before the grids reach the creature. Otherwise the torch would be lost.
    bag->CloseBag();  // as another panel opening does
    Step();
    EXPECT_EQ(quibo->GetBody(BodyType::L1)->CurrentItemType(), ItemType::Torch);
    EXPECT_FALSE(scene.Find("BagHUD/Canvas/DragItem")->ActiveSelf());
    EXPECT_TRUE(input->isActive);
    // The release arrives when the bag is already closed and must not move anything.
    Release(l1);
    EXPECT_EQ(Holds("L1"), ItemType::Torch);
}

TEST_F(BagTest, AnOfferedShellStartsTheStackOnAnEmptySlot) {
    BuildWithBag(NewCreatureRecord(), ItemType::Shell);
    ClickBagButton();
    EXPECT_EQ(GridIn("Temp")->itemImage->sprite.Name(), "item_shell") << "the world's shell is a plain shell";
    Drag("Temp", "R1");
    // The shell count changes at the drop, while the bag is still open, unlike the items of the
    // body parts, which wait for the close. The stack's picture carries the number, here 1.
    EXPECT_EQ(quibo->ShellCount(), 1);
    EXPECT_EQ(Holds("R1"), ItemType::Shell);
    EXPECT_EQ(GridIn("R1")->itemImage->sprite.Name(), "item_shell_stack_1");
}

TEST_F(BagTest, AnOfferedShellOnlyJoinsTheStackTheCreatureCarries) {
    SaveData record = NewCreatureRecord();
    record.itemTypes->at(Slot(BodyType::L1)) = ItemType::Shell;
    record.shellCount = 2;
    BuildWithBag(record, ItemType::Shell);
    ClickBagButton();
    ASSERT_EQ(quibo->ShellCount(), 2);
    EXPECT_EQ(GridIn("L1")->itemImage->sprite.Name(), "item_shell_stack_2");
    // R1 is empty and would take any other item, yet a shell may only go to the slot that already
    // holds shells.
    Drag("Temp", "R1");
    EXPECT_EQ(Holds("R1"), ItemType::None) << "a second stack is refused";
    EXPECT_EQ(Holds("Temp"), ItemType::Shell);
    // Dropping a shell on the stack adds to it instead of swapping: 2 + 1 gives 3, and the spare
    // slot is left empty.
    Drag("Temp", "L1");
    EXPECT_EQ(quibo->ShellCount(), 3);
    EXPECT_EQ(Holds("Temp"), ItemType::None);
    EXPECT_EQ(GridIn("L1")->itemImage->sprite.Name(), "item_shell_stack_3");
    // The spare slot is empty by now, so the refusal comes from the item being the creature's own
    // shells and not from a lack of room.
    Drag("L1", "Temp");
    EXPECT_EQ(Holds("L1"), ItemType::Shell) << "the creature's shells stay on it";
}

TEST_F(BagTest, TheButtonSlidesOntoThePickersPromptPointAndBack) {
    // The button follows a point in the world, so this test needs a camera to turn it into pixels.
    // The tag is what lets Camera::Main() find it, and it is in place before the bag is built.
    Object& cam = scene.CreateObject("Camera");
    cam.SetTag("MainCamera");
    cam.GetTransform().SetPosition(Vec3{0, 0, -10});
    cam.AddComponent<Camera>()->orthographicSize = 5;
    BuildWithBag(NewCreatureRecord(), ItemType::Hammer);
    ui::RectTransform* button = scene.Find("BagHUD/Canvas/BagButton")->GetComponent<ui::RectTransform>();
    // A hundred frames give the slide time to settle; the button closes in step by step, so the
    // checks below allow a pixel of rest.
    Step(100);
    const Vec3 box = Camera::Main()->WorldToScreenPoint(Vec3{quibo->CurrentItemPicker()->GetBoxPosition().x,
                                                             quibo->CurrentItemPicker()->GetBoxPosition().y, 0});
    const Vec2 centre = button->ScreenRect().Center();
    EXPECT_NEAR(centre.x, box.x, 1.0f);
    EXPECT_NEAR(centre.y, box.y, 1.0f);

    ClickBagButton();
    Step(100);
    // Home is the button's recorded offset from its anchor, so this check reads anchoredPosition,
    // while the picker's point above is compared in screen pixels.
    EXPECT_NEAR(button->anchoredPosition.x, -80, 0.5f) << "an open bag's button goes home";
    EXPECT_NEAR(button->anchoredPosition.y, -80, 0.5f);
}

TEST(ButtonBaseSlide, StepsAreClampedToTheTarget) {
    struct Case {
        const char* what;
        float dt;
        Vec2 expected;
    };
    // The share of the way covered is rate times dt, held between 0 and 1. 10 * 0.02 = 0.2 moves
    // (10, -10) by (2, -2); 10 * 1 is cut to 1 and lands on the target; 10 * -1 is raised to 0 and
    // does not move.
    for (Case c : {Case{"a fifth of the way at rate 10 over 0.02 s", 0.02f, {2, -2}},
                   Case{"a long frame never overshoots", 1.0f, {10, -10}}, Case{"a negative step stays put", -1.0f, {0, 0}}}) {
        SCOPED_TRACE(c.what);
        const Vec2 got = ButtonBase::Slide({0, 0}, {10, -10}, 10, c.dt);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
    }
}

// ---- the open bag as a player sees it: pixel probes of the drawn frame ----
struct BagLookTest : BagTest {
    // Held by pointer so that it is made after the base SetUp has set the screen size and released
    // before the base TearDown takes the world apart.
    std::unique_ptr<testing::HeadlessView> view;
    void SetUp() override {
        BagTest::SetUp();
        view = std::make_unique<testing::HeadlessView>();
    }
    void TearDown() override {
        view.reset();
        BagTest::TearDown();
    }
    // The path is relative to the panel and must exist, since the result of Find is dereferenced
    // unchecked.
    ui::UiRect RectOf(const std::string& path) { return ui::RectTransform::ScreenRectOf(*scene.Find("BagHUD/Canvas/Panel/" + path)); }
    /// Screen pixels per panel unit.
    float PanelScale() { return RectOf("Leather").Width() / bag->GetComponent<PanelLayout>()->landscapeSize.x; }
};

TEST_F(BagLookTest, EverySlotSitsOnItsBodyPartAndAMissingPartIsGreyed) {
    SaveData record = NewCreatureRecord();
    // Together these two lists must agree with the table below: head and chest without a tail, and
    // the three legs L1, R1 and L2.
    record.bodyStates = std::vector<bool>{true, true, false};
    record.legStates = std::vector<bool>{true, true, true, false, false, false};
    BuildWithBag(record);
    ASSERT_TRUE(view->IsOpen());
    ClickBagButton();
    Step();
    // Offsets below are written in panel units and multiplied by this, so the probes stay on the
    // same spot of the picture at another screen size.
    const float s = PanelScale();
    const ui::UiRect leather = RectOf("Leather");
    // Plain leather, away from the creature and the temp plate.
    const Color32 plain = view->At(leather.Center() + Vec2{230, 300} * s);
    // The sum of the three channels, from 0 to 765, so a larger value is a lighter pixel. That is
    // why the limb must lie below the plain leather and the paper above it.
    auto darkness = [](Color32 c) { return c.r + c.g + c.b; };

    struct Case {
        const char* frame;
        bool present;
        const char* body;  // the body part a leg grows from
    } cases[] = {{"Head", true, nullptr},  {"Chest", true, nullptr}, {"Tail", false, nullptr},
                 {"L1", true, "Head"},     {"R1", true, "Head"},     {"L2", true, "Chest"},
                 {"R2", false, "Chest"},   {"L3", false, "Tail"},    {"R3", false, "Tail"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const ui::UiRect frame = RectOf(c.frame);
        // The ring of the part around its socket, below the socket: halfway from the socket's
        // edge (60 units out) to the part's outline.
        const float ring60 = 60 * s, outline = 0.88f * (frame.Height() * 0.5f - 8 * s);
        // With a scale of 1 and a frame 200 units high, the outline is 0.88 * (100 - 8) = 81 units
        // out, so the probe sits (60 + 81) / 2 = 70.5 units under the centre, clear of the item in
        // the socket.
        const Color32 ring = view->At(frame.Center() - Vec2{0, (ring60 + outline) * 0.5f});
        if (c.present) EXPECT_TRUE(testing::Furry(ring)) << "the part in the creature's colours: " << testing::Str(ring);
        else EXPECT_TRUE(testing::Greyish(ring)) << "a missing part reads as greyed: " << testing::Str(ring);
        // The head, chest and tail rows have no part to grow from, so they end here.
        if (!c.body) continue;
        // Between a leg's frame and its body part runs the silhouette's leg, pressed into the leather.
        const Vec2 body = RectOf(c.body).Center();
        // The probe goes up or down from the body part, towards the side its leg frame lies on, so
        // one offset serves every leg. Missing legs are probed too: the silhouette is drawn for
        // them as well.
        const float side = frame.Center().y > body.y ? 1.0f : -1.0f;
        const Color32 limb = view->At(body + Vec2{-12, 135 * side} * s);
        EXPECT_LT(darkness(limb) + 40, darkness(plain)) << "the silhouette joins the slot to its body part: " << testing::Str(limb)
                                                        << " against " << testing::Str(plain);
    }
    // The temp slot stands apart, on its paper plate over the picker's stump.
    const Color32 plate = view->At(RectOf("TempPlate").Center() + Vec2{0, -190} * s);
    // A margin of 200 over three channels is about 67 for each, far more than the grain of the
    // leather should give.
    EXPECT_GT(darkness(plate), darkness(plain) + 200) << "paper, not leather: " << testing::Str(plate);
    const ui::UiRect temp = RectOf("Temp"), picker = RectOf("Picker");
    EXPECT_NEAR(temp.Center().x, picker.Center().x, 1.0f);
    EXPECT_GT(temp.Center().y, picker.Center().y) << "the offered item lies on the stump";
}

TEST_F(BagLookTest, ACrossMarksEverySlotThatRefusesTheDraggedItem) {
    SaveData record = NewCreatureRecord();
    record.itemTypes->at(Slot(BodyType::Head)) = ItemType::Glue;
    BuildWithBag(record, ItemType::Hammer);
    ClickBagButton();
    const Vec2 temp = SlotAt("Temp");
    MoveTo(temp);
    Press(temp);
    MoveTo(SlotAt("R1"));
    // Red must lead the other channels clearly, not just be bright: (200, 60, 50) passes, while a
    // light brown such as (180, 120, 80) fails because red leads green by only 60.
    auto red = [](Color32 c) { return c.r > 170 && c.r - c.g > 90 && c.r - c.b > 100; };
    // On a stroke of the cross, down and right of its middle.
    const Vec2 along = Vec2{1, -1} * (RectOf("Head/Holder/Grid/Cross").Width() * 0.18f);
    // Both slots are probed at the same offset in the same drawn frame, so the only difference
    // that counts is the cross.
    const Color32 head = view->At(SlotAt("Head") + along), leg = view->At(SlotAt("R1") + along);
    EXPECT_TRUE(red(head)) << "the glued head refuses the hammer: " << testing::Str(head);
    EXPECT_FALSE(red(leg)) << "a free leg takes it: " << testing::Str(leg);
    Release(SlotAt("R1"));
    Step();
    EXPECT_FALSE(red(view->At(SlotAt("Head") + along))) << "the cross goes with the drag";
}

// A finger needs about 7 mm: on a 6-inch phone in either orientation, and on desktop shapes,
// every slot is at least that big, the panel stays on screen and clear of the bag button.
TEST_F(BagTest, SlotsStayFingerSizedInLandscapeAndPortrait) {
    BuildWithBag(NewCreatureRecord(), ItemType::Glue);
    ClickBagButton();
    StepSeconds(2);  // the button slides home from the picker
    // Each size is tried with the bag already open, so the layout has to follow a change of screen
    // and not only its first size.
    struct Case {
        int width, height;
        bool portrait;
    } cases[] = {{1280, 720, false}, {1920, 1080, false}, {2400, 1080, false}, {1080, 2400, true}, {1080, 1920, true}, {1440, 3200, true}};
    const char* slots[] = {"Head", "Chest", "Tail", "L1", "R1", "L2", "R2", "L3", "R3", "Temp"};
    auto* layout = bag->GetComponent<PanelLayout>();
    // Fatal, because the loop below reads the layout at every size.
    ASSERT_NE(layout, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Screen::SetSize(c.width, c.height);
        Step();
        EXPECT_EQ(layout->IsPortrait(), c.portrait);
        // Pixels along the diagonal divided by its length of 6 inches in millimetres. At 1280x720
        // that is 1469 / 152.4 = 9.6 pixels per mm, so a slot needs about 67 pixels; at 1440x3200
        // it needs about 161.
        const float pixelsPerMm = std::hypot(static_cast<float>(c.width), static_cast<float>(c.height)) / (6.0f * 25.4f);
        for (const char* slot : slots) {
            // Every body slot counts, shown or not: the chest's turn comes when it grows.
            const ui::UiRect grid = ui::RectTransform::ScreenRectOf(*scene.Find("BagHUD/Canvas/Panel/" + std::string(slot) + "/Holder/Grid"));
            EXPECT_GE(grid.Width() / pixelsPerMm, 7.0f) << slot;
            EXPECT_GE(grid.Height() / pixelsPerMm, 7.0f) << slot;
        }
        const ui::UiRect panel = ui::RectTransform::ScreenRectOf(*scene.Find("BagHUD/Canvas/Panel"));
        EXPECT_GE(panel.min.x, 0);
        EXPECT_GE(panel.min.y, 0);
        EXPECT_LE(panel.max.x, static_cast<float>(c.width));
        EXPECT_LE(panel.max.y, static_cast<float>(c.height));
        const ui::UiRect button = ui::RectTransform::ScreenRectOf(*scene.Find("BagHUD/Canvas/BagButton"));
        // Two rectangles overlap only if their ranges cross on both axes. The comparisons are
        // strict, so a button that just touches the panel's edge still passes.
        const bool overlaps = button.min.x < panel.max.x && panel.min.x < button.max.x && button.min.y < panel.max.y && panel.min.y < button.max.y;
        EXPECT_FALSE(overlaps) << "the button that closes the bag stays reachable";
    }
}

}  // namespace
}  // namespace quibo
