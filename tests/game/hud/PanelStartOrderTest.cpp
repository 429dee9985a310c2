// The bag, the map and the hint panel whatever the order of calls: opened by a script before
// the scene's first frame (before their own start steps), pressed in the very first frame,
// opened twice, or closed while not open. Each must open whole, close back to the button's
// normal look with control returned, and a close of a closed panel must change nothing (not
// hand control back to the player, not re-apply the bag's slots to the creature).
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tests/game/hud/HudFixture.h"

namespace quibo::testing {
namespace {

enum class Panel { Bag, Map, Hints };
const char* NameOf(Panel p) { return p == Panel::Bag ? "bag" : p == Panel::Map ? "map" : "hints"; }
constexpr Panel kPanels[] = {Panel::Bag, Panel::Map, Panel::Hints};

struct PanelStartOrderTest : HudWorld {
    void LoadWithGlue() {
        Load([](nlohmann::json& d) {
            d["itemTypes"][static_cast<int>(BodyType::L1)] = "Glue";
            for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
        });
    }
    bool IsOpen(Panel p) const {
        return p == Panel::Bag ? bag->IsBagOpened() : p == Panel::Map ? map->IsMapOpen() : hints->IsHintsOpen();
    }
    void Open(Panel p) {
        if (p == Panel::Bag) bag->OpenBagUI();
        else if (p == Panel::Map) map->OpenMapUI();
        else hints->OpenHintsUI();
    }
    void Close(Panel p) {
        if (p == Panel::Bag) bag->CloseBag();
        else if (p == Panel::Map) map->CloseMap();
        else hints->CloseHints();
    }
    std::string ButtonPath(Panel p) const {
        return p == Panel::Bag ? "BagHUD/Canvas/BagButton" : p == Panel::Map ? "MapHUD/Canvas/MapButton" : "HintsHUD/Canvas/HintButton";
    }
    std::string PanelPath(Panel p) const {
        return p == Panel::Bag ? "BagHUD/Canvas/Panel" : p == Panel::Map ? "MapHUD/Canvas/Panel" : "HintsHUD/Canvas/Panel";
    }
    /// The picture the panel's button wears now.
    std::string Look(Panel p) const {
        const ui::Button* button = scene->Find(ButtonPath(p))->GetComponent<ui::Button>();
        const ui::Image* image = button ? button->TargetImage() : nullptr;
        return image && image->sprite ? image->sprite->name : "";
    }
    bool PanelShown(Panel p) const { return scene->Find(PanelPath(p))->ActiveInHierarchy(); }
    ItemType OnL1() const { return quibo->GetLeg(LegIndex(BodyType::L1))->CurrentItemType(); }
};

TEST_F(PanelStartOrderTest, APanelOpenedBeforeTheFirstFrameOrInItOpensWholeAndClosesBackToItsNormalLook) {
    enum class How { CalledBeforeFirstFrame, CalledTwiceBeforeFirstFrame, PressedInFirstFrame };
    for (Panel p : kPanels)
        for (How how : {How::CalledBeforeFirstFrame, How::CalledTwiceBeforeFirstFrame, How::PressedInFirstFrame}) {
            SCOPED_TRACE(std::string(NameOf(p)) + " opened " + std::to_string(static_cast<int>(how)));
            firstFrameOnLoad = false;
            LoadWithGlue();
            const std::string normal = Look(p);
            ASSERT_FALSE(normal.empty());
            if (how == How::PressedInFirstFrame) {
                Press(CentreOf(ButtonPath(p)));
                Release(CentreOf(ButtonPath(p)));
            } else {
                Open(p);
                // The bag's only way in is its toggling button.
                if (how == How::CalledTwiceBeforeFirstFrame) {
                    if (p == Panel::Map) map->OpenMap();
                    else if (p == Panel::Hints) hints->OpenHints();
                }
            }
            Steps(3);
            EXPECT_TRUE(IsOpen(p));
            EXPECT_TRUE(PanelShown(p));
            EXPECT_FALSE(input->isActive);
            EXPECT_NE(Look(p), normal) << "the button reads as close while open";
            if (p == Panel::Map) {
                const Vec2 a = Body() * map->scale + map->offset;
                EXPECT_TRUE(map->IsVisited(static_cast<int>(std::floor(a.x / Map::FogPixelUnits)),
                                           static_cast<int>(std::floor(a.y / Map::FogPixelUnits))));
            }

            Click(ButtonPath(p));
            EXPECT_FALSE(IsOpen(p));
            EXPECT_FALSE(PanelShown(p));
            EXPECT_TRUE(input->isActive);
            EXPECT_EQ(Look(p), normal);
            EXPECT_EQ(OnL1(), ItemType::Glue);
        }
}

TEST_F(PanelStartOrderTest, ClosingAPanelThatIsNotOpenChangesNothing) {
    for (Panel p : kPanels)
        for (bool beforeFirstFrame : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(p)) + (beforeFirstFrame ? " before the first frame" : " while playing"));
            firstFrameOnLoad = !beforeFirstFrame;
            LoadWithGlue();
            const std::string normal = Look(p);
            Close(p);
            Steps(2);
            // Control taken away by something else (a growing leg, a gate): a stray close of a
            // closed panel must not give it back.
            input->isActive = false;
            Close(p);
            Steps(1);
            EXPECT_FALSE(input->isActive);
            input->isActive = true;
            EXPECT_FALSE(IsOpen(p));
            EXPECT_FALSE(PanelShown(p));
            EXPECT_EQ(Look(p), normal);
            EXPECT_EQ(OnL1(), ItemType::Glue) << "the creature keeps its items";

            // And the panel still opens and closes normally afterwards.
            Click(ButtonPath(p));
            EXPECT_TRUE(IsOpen(p));
            Click(ButtonPath(p));
            EXPECT_FALSE(IsOpen(p));
            EXPECT_TRUE(input->isActive);
            EXPECT_EQ(Look(p), normal);
        }
}

}  // namespace
}  // namespace quibo::testing
