// The map in the playground, through the real pointer: the fog lifts under the walking
// creature and nowhere else; the pen marks the stepped line between two held frames and the
// eraser spreads through connected marks; each mask keeps its three layouts (memory [x, y],
// texture bytes y × size + x with 0 for true, save state x × size + y); both masks come back
// from the slot file.
#include <set>
#include <utility>

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "game/hud/Hand.h"
#include "tests/game/hud/HudFixture.h"

namespace quibo::testing {
namespace {

struct MapTest : HudWorld {
    /// The screen point at the centre of mark pixel (x, y).
    Vec2 MarkPoint(int x, int y) const {
        const ui::UiRect r = ui::RectTransform::ScreenRectOf(*scene->Find("MapHUD/Canvas/Panel/Area/Marks"));
        return {r.min.x + (x + 0.5f) * r.Width() / Map::MarkSize, r.min.y + (y + 0.5f) * r.Height() / Map::MarkSize};
    }
    /// The fog pixel under a world point, by the icon's rule.
    MapPixel FogPixelOf(Vec2 world) const {
        const Vec2 a{world.x * map->scale + map->offset.x, world.y * map->scale + map->offset.y};
        return {static_cast<int>(std::floor(a.x / Map::FogPixelUnits)), static_cast<int>(std::floor(a.y / Map::FogPixelUnits))};
    }
    std::set<std::pair<int, int>> Visited() const {
        std::set<std::pair<int, int>> out;
        for (int x = 0; x < Map::MapSize; ++x)
            for (int y = 0; y < Map::MapSize; ++y)
                if (map->IsVisited(x, y)) out.insert({x, y});
        return out;
    }
    std::set<std::pair<int, int>> Marked() const {
        std::set<std::pair<int, int>> out;
        for (int x = 0; x < Map::MarkSize; ++x)
            for (int y = 0; y < Map::MarkSize; ++y)
                if (map->IsMarked(x, y)) out.insert({x, y});
        return out;
    }
    /// A held stroke through mark pixels, one frame each, then released.
    void Stroke(std::initializer_list<MapPixel> pixels) {
        auto it = pixels.begin();
        Press(MarkPoint(it->x, it->y));
        for (++it; it != pixels.end(); ++it) MoveTo(MarkPoint(it->x, it->y));
        const MapPixel last = *(pixels.end() - 1);
        Release(MarkPoint(last.x, last.y));
    }
};

TEST_F(MapTest, WalkingUncoversTheFogUnderThePathAndNowhereElse) {
    Load([](nlohmann::json& d) {
        for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;  // no new legs on the way
    });
    std::set<std::pair<int, int>> path;
    auto note = [&] {
        const MapPixel p = FogPixelOf(Body());
        path.insert({p.x, p.y});
    };
    note();
    // Hauled by the front foot, again and again, to the right.
    for (int pull = 0; pull < 6; ++pull) {
        Leg* front = quibo->GetLeg(0);
        if (Leg* other = quibo->GetLeg(1); other && other->legPoint->GetTransform().Position().x > front->legPoint->GetTransform().Position().x)
            front = other;
        const Vec2 foot = front->legPoint->GetTransform().Position().XY();
        Press(ScreenOf(foot));
        note();
        for (int i = 1; i <= 30; ++i) {
            MoveTo(ScreenOf(foot + Vec2{2.5f * i / 30, 0.6f}));
            note();
        }
        Release(ScreenOf(foot + Vec2{2.5f, 0.6f}));
        note();
        for (int i = 0; i < 10; ++i) {
            Steps(1);
            note();
        }
    }
    ASSERT_GE(path.size(), 3u) << "the walk crossed several fog pixels (went " << Body().x << ")";
    EXPECT_EQ(Visited(), path);
    for (const auto& [x, y] : path) {
        EXPECT_TRUE(save->GetSaveData().mapMask->at(static_cast<std::size_t>(x) * 64 + y)) << x << "," << y;
        EXPECT_EQ(map->FogTexture()->Pixels()[static_cast<std::size_t>(y) * 64 + x], 0) << x << "," << y;
    }

    // Standing still: its pixel is uncovered already, so nothing changes and nothing uploads.
    Steps(80);
    const auto visited = Visited();
    const auto uploads = map->UploadCount();
    const MapPixel here = FogPixelOf(Body());
    Steps(5);
    if (FogPixelOf(Body()) == here) {
        EXPECT_EQ(map->UploadCount(), uploads);
    }
    EXPECT_EQ(Visited(), visited);
}

TEST_F(MapTest, APenStrokeMarksTheSteppedLineTheEraserSpreadsThroughMarksAndBothComeBackFromTheSlot) {
    Load();
    ClickMap();
    ASSERT_TRUE(map->IsMapOpen());
    EXPECT_FALSE(input->isActive) << "the creature does not follow the pointer over the map";
    EXPECT_TRUE(map->IsPen());

    // Two held frames at (10, 10) then (14, 12): the line walked from the new pixel to the old.
    Press(MarkPoint(10, 10));
    MoveTo(MarkPoint(14, 12));
    const std::vector<MapPixel> line{{14, 12}, {13, 12}, {12, 11}, {11, 11}, {10, 10}};
    Release(MarkPoint(14, 12));
    std::set<std::pair<int, int>> expected;
    for (MapPixel p : line) expected.insert({p.x, p.y});
    EXPECT_EQ(Marked(), expected);

    // A row of marks and one mark two pixels off diagonally, with empty pixels between.
    Stroke({{20, 20}, {26, 20}});
    Stroke({{17, 23}});
    Click("MapHUD/Canvas/Panel/Eraser");
    EXPECT_FALSE(map->IsPen());
    // Held over the empty pixel (19, 21): it spreads three steps through connected marks only.
    Stroke({{19, 21}});
    for (int x = 20; x <= 22; ++x) EXPECT_FALSE(map->IsMarked(x, 20)) << x;
    for (int x = 23; x <= 26; ++x) EXPECT_TRUE(map->IsMarked(x, 20)) << x;
    EXPECT_TRUE(map->IsMarked(17, 23)) << "the isolated mark stays";
    // Rubbing across the first line clears it.
    Stroke({{9, 11}, {15, 11}});
    for (MapPixel p : line) EXPECT_FALSE(map->IsMarked(p.x, p.y)) << p.x << "," << p.y;

    ClickMap();
    EXPECT_FALSE(map->IsMapOpen());
    EXPECT_TRUE(input->isActive);
    ClickMap();
    EXPECT_TRUE(map->IsPen()) << "every opening starts with the pen";
    Stroke({{12, 14}});  // a pixel whose mirror (14, 12) is empty: the layouts cannot be confused
    ClickMap();

    const auto marks = Marked();
    const auto visited = Visited();
    save->Save();
    Load();  // the slot file now
    EXPECT_EQ(Marked(), marks);
    EXPECT_EQ(Visited(), visited);

    // One pixel, three layouts.
    struct Probe {
        int x, y;
        bool marked;
    };
    for (Probe p : {Probe{12, 14, true}, Probe{14, 12, false}, Probe{23, 20, true}, Probe{20, 23, false}, Probe{17, 23, true},
                    Probe{23, 17, false}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(map->IsMarked(p.x, p.y), p.marked);
        EXPECT_EQ(save->GetSaveData().markMask->at(static_cast<std::size_t>(p.x) * 256 + p.y), p.marked);
        EXPECT_EQ(map->MarkTexture()->Pixels()[static_cast<std::size_t>(p.y) * 256 + p.x], p.marked ? 0 : 255);
    }
    ASSERT_FALSE(visited.empty());
    for (const auto& [fx, fy] : visited) {
        SCOPED_TRACE("fog " + std::to_string(fx) + "," + std::to_string(fy));
        EXPECT_TRUE(save->GetSaveData().mapMask->at(static_cast<std::size_t>(fx) * 64 + fy));
        EXPECT_EQ(map->FogTexture()->Pixels()[static_cast<std::size_t>(fy) * 64 + fx], 0);
        if (!visited.count({fy, fx})) {
            EXPECT_FALSE(save->GetSaveData().mapMask->at(static_cast<std::size_t>(fy) * 64 + fx));
            EXPECT_EQ(map->FogTexture()->Pixels()[static_cast<std::size_t>(fx) * 64 + fy], 255);
        }
    }
}

TEST_F(MapTest, AMapShowingOnlyABandOfItselfMarksThePixelShownUnderThePen) {
    // A long level's map shows the band its ground lies in (the marks' uv rect): the pen lands
    // on the mark pixel drawn under it, not on the one the whole square would put there.
    Load();
    ClickMap();
    ASSERT_TRUE(map->IsMapOpen());
    Object& marksObject = *scene->Find("MapHUD/Canvas/Panel/Area/Marks");
    auto* marks = marksObject.GetComponent<ui::RawImage>();
    marks->uvOffset = {0, 0.25f};
    marks->uvSize = {1, 0.5f};
    const ui::UiRect r = ui::RectTransform::ScreenRectOf(marksObject);
    auto shownAt = [&](int x, int y) {
        return Vec2{r.min.x + (x + 0.5f) / Map::MarkSize * r.Width(),
                    r.min.y + ((y + 0.5f) / Map::MarkSize - 0.25f) / 0.5f * r.Height()};
    };
    Press(shownAt(40, 100));
    MoveTo(shownAt(43, 100));
    Release(shownAt(43, 100));
    EXPECT_EQ(Marked(), (std::set<std::pair<int, int>>{{40, 100}, {41, 100}, {42, 100}, {43, 100}}));
}

TEST_F(MapTest, ASaveWithoutMapMasksStartsWithFogEverywhereAndGrowsItsArraysOnFirstUse) {
    // A record from before the map: no mapMask and no markMask at all.
    Load([](nlohmann::json& d) {
        d.erase("mapMask");
        d.erase("markMask");
    });
    EXPECT_EQ(Visited().size(), 1u) << "only where the creature stands";
    ASSERT_TRUE(save->GetSaveData().mapMask);
    EXPECT_EQ(save->GetSaveData().mapMask->size(), 4096u);
    ClickMap();
    Stroke({{100, 100}});
    ASSERT_TRUE(save->GetSaveData().markMask);
    EXPECT_EQ(save->GetSaveData().markMask->size(), 65536u);
    EXPECT_TRUE(save->GetSaveData().markMask->at(100 * 256 + 100));
}

TEST_F(MapTest, APixelOutsideTheFogIsNeverUncovered) {
    // Offsets that put the creature left of and then 1024 units or more beyond the fog's anchor.
    for (float offsetX : {-1000.0f, 2000.0f}) {
        Load({}, [&](nlohmann::json& data) {
            for (auto& o : data["objects"])
                if (o.value("name", "") == "MapHUD") o["overrides"][0]["fields"]["offset"] = {offsetX, 560};
        });
        Steps(3);
        EXPECT_TRUE(Visited().empty()) << offsetX;
        EXPECT_EQ(map->UploadCount(), 2u) << "only the two whole-texture uploads at start";
    }
}

}  // namespace
}  // namespace quibo::testing

namespace quibo::testing {
namespace {

TEST_F(MapTest, TheCursorShowsTheHandOrTheMapsToolHeldOrNotAndTheIconBlinksEveryHalfSecond) {
    Load();
    Object* handObject = scene->Find("MapHUD/CursorCanvas/Hand");
    ASSERT_NE(handObject, nullptr);
    Hand* hand = handObject->GetComponent<Hand>();
    EXPECT_FALSE(Pointer::cursorVisible) << "the hand stands in for the system cursor";
    struct Case {
        const char* what;
        bool mapOpen, pen, held;
        const char* sprite;
    };
    for (Case c : {Case{"hand", false, true, false, "hud_cursor_hand_up"}, Case{"hand held", false, true, true, "hud_cursor_hand_down"},
                   Case{"pen", true, true, false, "hud_cursor_pen_up"}, Case{"pen held", true, true, true, "hud_cursor_pen_down"},
                   Case{"eraser", true, false, false, "hud_cursor_eraser_up"},
                   Case{"eraser held", true, false, true, "hud_cursor_eraser_down"}}) {
        SCOPED_TRACE(c.what);
        if (c.mapOpen != map->IsMapOpen()) ClickMap();
        if (c.mapOpen) map->SetPenUI(c.pen);
        const Vec2 p = MarkPoint(128, 128);
        if (c.held) Press(p);
        else MoveTo(p);
        EXPECT_EQ(hand->CurrentSprite().Name(), c.sprite);
        EXPECT_EQ(handObject->GetComponent<ui::Image>()->sprite.Name(), c.sprite);
        if (c.mapOpen) {
            EXPECT_EQ(scene->Find("MapHUD/Canvas/Panel/Pen/Selected")->ActiveSelf(), c.pen) << "the tool in hand is marked";
            EXPECT_EQ(scene->Find("MapHUD/Canvas/Panel/Eraser/Selected")->ActiveSelf(), !c.pen);
        }
        if (c.held) Release(p);
    }

    ui::Image* icon = scene->Find("MapHUD/Canvas/Panel/Area/Quibo")->GetComponent<ui::Image>();
    int toggles = 0;
    bool last = icon->Enabled();
    for (int i = 0; i < 100; ++i) {  // 2 s of game time
        Steps(1);
        toggles += icon->Enabled() != last;
        last = icon->Enabled();
    }
    EXPECT_EQ(toggles, 4);

    Unload();
    EXPECT_TRUE(Pointer::cursorVisible) << "a scene without the hand shows the system cursor again";
}

}  // namespace
}  // namespace quibo::testing
