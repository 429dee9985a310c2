// The forest level as data and as its opening plays: it loads clean, every id its mechanisms
// save under has its own entry in the level's new-game record, and a new game goes from the
// staged entrance through the failed scan and the fall to the first break with control back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/hud/Hints.h"
#include "game/hud/Map.h"
#include "game/items/ItemPicker.h"
#include "game/persistence/SaveManager.h"
#include "game/presentation/LoopMusicPlayer.h"
#include "game/vocabulary/BodyType.h"
#include "game/vocabulary/ItemType.h"
#include "game/world/ForestDoor.h"
#include "game/world/HintBoard.h"
#include "game/world/SaveFlag.h"
#include "game/world/Stone.h"
#include "game/world/Target.h"
#include "game/world/VineGroup.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo {
namespace {

constexpr const char* kLevel = "scenes/SampleScene.json";

struct SampleScene : ::testing::Test {
    TemporaryDataDir data{std::string("quibo-level-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    PlaygroundSession s;

    const SaveData& Defaults() const { return SaveManager::GetSaveManager()->defaultSaveData; }
    const SaveData& Live() const { return SaveManager::GetSaveManager()->GetSaveData(); }
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> found;
        s.GetScene().FindObjectsOfType(found, true);
        return found;
    }
    Object& Named(const char* path) const {
        Object* o = s.GetScene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
};

/// Ids of one kind of mechanism, by the object that holds each.
using Ids = std::vector<std::pair<std::string, int>>;

void ExpectEveryIdInRangeAndUnique(const char* kind, const Ids& ids, std::size_t recordLength) {
    SCOPED_TRACE(kind);
    std::map<int, std::string> seen;
    for (const auto& [path, id] : ids) {
        EXPECT_GE(id, 0) << path;
        EXPECT_LT(id, static_cast<int>(recordLength)) << path << ": no entry in the new-game record";
        auto [it, fresh] = seen.emplace(id, path);
        EXPECT_TRUE(fresh) << path << " shares id " << id << " with " << it->second;
    }
    EXPECT_EQ(ids.size(), recordLength) << "the record has entries that nothing in the level uses";
}

template <class T>
Ids IdsOf(const std::vector<T*>& found) {
    Ids ids;
    for (const T* c : found) ids.emplace_back(c->GetObject().Path(), c->id);
    return ids;
}

TEST_F(SampleScene, LoadsWithoutAWarningAndEveryIdHasItsOwnEntryInTheNewGameRecord) {
    LogCapture log;
    ASSERT_TRUE(s.Load({}, kLevel));
    s.Steps(10);
    for (const LogLine& line : log.Lines())
        EXPECT_EQ(line.level, LogLevel::Info) << LogLevelName(line.level) << ": " << line.message;

    const SaveData& d = Defaults();
    ASSERT_TRUE(d.itemPickerStates && d.itemPickerPositionsX && d.itemPickerPositionsY && d.targetStates &&
                d.stoneStates && d.vineGroupStates);
    const auto pickers = All<ItemPicker>();
    ExpectEveryIdInRangeAndUnique("pickers", IdsOf(pickers), d.itemPickerStates->size());
    ExpectEveryIdInRangeAndUnique("targets", IdsOf(All<Target>()), d.targetStates->size());
    ExpectEveryIdInRangeAndUnique("stones", IdsOf(All<Stone>()), d.stoneStates->size());
    ExpectEveryIdInRangeAndUnique("vine groups", IdsOf(All<VineGroup>()), d.vineGroupStates->size());
    EXPECT_EQ(d.itemPickerPositionsX->size(), d.itemPickerStates->size());
    EXPECT_EQ(d.itemPickerPositionsY->size(), d.itemPickerStates->size());

    // The record holds where every picker stands: one that disagrees with the scene would jump
    // there on the first frame (or stand inside a wall).
    for (const ItemPicker* p : pickers) {
        const Vec2 at = PlaygroundSession::At(p->GetObject());
        if (p->GetObject().Path() == "BreakFootPicker") continue;  // rides the falling leg
        EXPECT_NEAR((*d.itemPickerPositionsX)[p->id], at.x, 0.01f) << p->GetObject().Path();
        EXPECT_NEAR((*d.itemPickerPositionsY)[p->id], at.y, 0.01f) << p->GetObject().Path();
    }

    // Two body pickers: the one that grows the chest must be named "Chest" (any other grows the
    // tail), so the level offers each part once.
    int chests = 0, tails = 0;
    for (const ItemPicker* p : pickers)
        if (p->itemType == ItemType::Body) ++(p->GetObject().Name() == "Chest" ? chests : tails);
    EXPECT_EQ(chests, 1);
    EXPECT_EQ(tails, 1);

    // Flags: unique, and none counts as already touched in a new game (its first touch must
    // move the respawn point there).
    std::set<int> flags;
    for (const SaveFlag* f : All<SaveFlag>()) {
        EXPECT_TRUE(flags.insert(f->id).second) << f->GetObject().Path() << " repeats flag id " << f->id;
        EXPECT_NE(f->id, d.flagID) << f->GetObject().Path();
    }
    EXPECT_EQ(flags.size(), 8u);

    // Hint boards: each page once, and each page has its clip.
    const Hints* hints = Named("HintsHUD").GetComponent<Hints>();
    ASSERT_NE(hints, nullptr);
    std::set<int> pages;
    int mapBoards = 0;
    for (const HintBoard* b : All<HintBoard>()) {
        if (b->GetObject().Tag() == "Map") {
            ++mapBoards;
            continue;
        }
        EXPECT_TRUE(pages.insert(b->page).second) << b->GetObject().Path() << " repeats page " << b->page;
        EXPECT_GE(b->page, 0);
        EXPECT_LT(b->page, static_cast<int>(hints->hintVideoClips.size())) << b->GetObject().Path();
    }
    EXPECT_EQ(mapBoards, 1);

    // A new game is the whole creature, still to meet its first break.
    EXPECT_TRUE(d.isNewlyQuibo);
    EXPECT_FALSE(d.firstHasBeenBroken);
    ASSERT_TRUE(d.bodyStates && d.legStates);
    EXPECT_EQ(std::count(d.bodyStates->begin(), d.bodyStates->end(), true), 3);
    EXPECT_EQ(std::count(d.legStates->begin(), d.legStates->end(), true), 6);
}

// The staged entrance: no control while the creature drops in from the canopy, control once it
// has landed on the canopy floor.
TEST_F(SampleScene, ANewGameDropsTheCreatureInAndGivesControlOnceItHasLanded) {
    ASSERT_TRUE(s.Load({}, kLevel));
    s.Frame();
    PlayerInput* input = PlayerInput::GetPlayerInput();
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->isActive);
    int frames = 0;
    while (!input->isActive && frames < 300) s.Frame(), ++frames;
    EXPECT_TRUE(input->isActive) << "control after landing";
    EXPECT_NEAR(s.Body().y, 1.35f, 0.5f) << "standing on the canopy floor";
    EXPECT_FALSE(Live().isNewlyQuibo);
}

// The opening: the whole creature walks into the scanning gate, fails it, drops through the
// trapdoor and breaks at the shaft's bottom; control comes back there, with the lost front leg's
// foot lying by it to grow back.
TEST_F(SampleScene, TheScanningGateDropsTheWholeCreatureToItsFirstBreakAndControlComesBack) {
    ASSERT_TRUE(s.Load([](nlohmann::json& d) {
        d["isNewlyQuibo"] = false;
        d["playerPositionX"] = 29.15;  // up against the barrier, where a walk ends
        d["playerPositionY"] = 1.35;
    }, kLevel));
    PlayerInput* input = PlayerInput::GetPlayerInput();
    ForestDoor* trapdoor = Named("Trapdoor").GetComponent<ForestDoor>();
    ASSERT_NE(trapdoor, nullptr);
    const LoopMusicPlayer* music = LoopMusicPlayer::GetLoopMusicPlayer();
    ASSERT_NE(music, nullptr);
    int frames = 0;
    while (!trapdoor->IsOpen() && frames < 400) s.Frame(), ++frames;
    EXPECT_EQ(music->CurrentMusicID(), -1) << "the opening is quiet";
    ASSERT_TRUE(trapdoor->IsOpen()) << "the scan fails the whole creature";
    EXPECT_FALSE(input->isActive) << "no control while it falls";
    while (!Live().firstHasBeenBroken && frames < 600) s.Frame(), ++frames;
    ASSERT_TRUE(Live().firstHasBeenBroken);
    s.Frame();
    const Quibo& q = *s.GetQuibo();
    for (int slot = 0; slot < 9; ++slot) {
        const bool kept = slot == static_cast<int>(BodyType::Head) || slot == static_cast<int>(BodyType::L1);
        EXPECT_EQ(q.GetBody(static_cast<BodyType>(slot)) != nullptr, kept) << "slot " << slot;
    }
    s.Steps(150);
    EXPECT_EQ(music->CurrentMusicID(), 0) << "the level's track after the break";
    EXPECT_TRUE(input->isActive) << "control back at the bottom";
    EXPECT_LT(s.Body().y, -6.5f);
    EXPECT_GT(s.Body().x, 26.3f);
    // The front leg's foot rode the falling leg down and lies where the creature landed: it is
    // taken as soon as it can be, and the leg grows back.
    const int footId = Named("BreakFootPicker").GetComponent<ItemPicker>()->id;
    s.Steps(100);
    EXPECT_TRUE(Live().itemPickerStates->at(footId));
    EXPECT_NE(q.GetBody(BodyType::R1), nullptr);
}


// The level's scripted happenings, fired as play fires them (the targets break, both vines of the
// set burn), land where the level wants them and are found there after a save and a reload: the
// tail on the gallery floor, the rock as a step at the wall, the rock group as a bridge in the pit.
TEST_F(SampleScene, TheDropsLandWhereTheyAreNeededAndAreFoundThereAfterAReload) {
    ASSERT_TRUE(s.Load([](nlohmann::json& d) {
        d["isNewlyQuibo"] = false;
        d["firstHasBeenBroken"] = true;
        d["playerPositionX"] = 116;
        d["playerPositionY"] = -8 + 1.35;
    }, kLevel));
    s.Steps(5);
    // One hit breaks the lone target; the wired one takes three.
    Named("Target0").GetComponent<Target>()->BreakTarget();
    for (int hit = 0; hit < 3; ++hit) {
        Named("Target1").GetComponent<Target>()->BreakTarget();
        s.Steps(10);
    }
    for (const char* v : {"Vines1", "Vines2"}) {
        Object& vines = Named(v);
        vines.GetComponent<VineGroup>()->BurnVine(PlaygroundSession::At(vines) + Vec2{0, -2.2f});
    }
    s.Steps(900);  // wires run back, vines burn out, things fall
    EXPECT_TRUE(Live().isTailDropped);
    EXPECT_TRUE(Live().isRock1Dropped);
    EXPECT_TRUE(Live().isRockGroupDropped);

    struct Place {
        const char* path;
        Vec2 at;
    };
    // The tail picker on the floor below its branch; the rock a step against the 2.5 wall;
    // the group's three rocks side by side in the pit, their tops level with the floor.
    const Place places[] = {{"TailHolder/TailPicker", {125.5f, -8}}, {"Rock1", {151.45f, -7.37f}},
                            {"RockGroup/Rock0", {91.7f, -4.75f}}, {"RockGroup/Rock1", {92.6f, -4.75f}},
                            {"RockGroup/Rock2", {93.5f, -4.75f}}};
    auto expectInPlace = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Place& p : places) {
            const Vec2 at = PlaygroundSession::At(Named(p.path));
            EXPECT_NEAR(at.x, p.at.x, 0.15f) << p.path;
            EXPECT_NEAR(at.y, p.at.y, 0.15f) << p.path;
        }
    };
    expectInPlace("as they fell");

    SaveManager::GetSaveManager()->Save();
    ASSERT_TRUE(s.Load({}, kLevel));
    s.Steps(50);
    expectInPlace("after a reload");
    for (const char* gone : {"Target0", "Target1", "Vines1", "Vines2"}) {
        const Object* o = s.GetScene().Find(gone);
        EXPECT_TRUE(!o || o->IsDestroyPending()) << gone;
    }
}

// The level is a long strip of the map's square: the map panel shows the band of it the level
// lies in, as wide as most of the screen, and all of the level's ground is inside that band.
TEST_F(SampleScene, TheMapShowsAllOfTheLevelInABandAcrossTheScreen) {
    ASSERT_TRUE(s.Load({}, kLevel));
    Map* map = All<Map>().front();
    ui::RawImage* fog = map->maskImage.Get();
    ui::RawImage* marks = map->markImage.Get();
    auto* picture = Named("MapHUD/Canvas/Panel/Area/Picture").GetComponent<ui::RawImage>();
    ASSERT_TRUE(fog && marks && picture);
    for (const ui::RawImage* image : {marks, picture}) {
        EXPECT_EQ(image->uvOffset, fog->uvOffset) << image->GetObject().Path() << " shows the band the fog shows";
        EXPECT_EQ(image->uvSize, fog->uvSize) << image->GetObject().Path();
    }
    const float square = Map::MapSize * Map::FogPixelUnits;
    const Vec2 low = Vec2::Scale(fog->uvOffset, {square, square}), high = low + Vec2::Scale(fog->uvSize, {square, square});
    auto toMap = [&](Vec2 w) { return Vec2{w.x * map->scale + map->offset.x, w.y * map->scale + map->offset.y}; };
    const int ground = Layers::NameToLayer("Ground");
    int pieces = 0;
    for (Collider2D* c : All<Collider2D>()) {
        if (c->isTrigger || c->GetObject().Layer() != ground) continue;
        ++pieces;
        const Bounds2D b = c->Bounds();
        for (Vec2 corner : {b.min, b.max}) {
            const Vec2 m = toMap(corner);
            EXPECT_TRUE(m.x >= low.x && m.x <= high.x && m.y >= low.y && m.y <= high.y)
                << c->GetObject().Path() << " reaches map point " << m.x << ", " << m.y << ", outside the band shown ("
                << low.x << ", " << low.y << " to " << high.x << ", " << high.y << ")";
        }
    }
    EXPECT_GT(pieces, 20);

    s.Frame();
    map->OpenMap();
    s.Frame();
    const ui::UiRect shown = ui::RectTransform::ScreenRectOf(marks->GetObject());
    EXPECT_GT(shown.Width(), 0.7f * static_cast<float>(Screen::Width())) << "the level across most of the screen";
    // The creature's icon on its own place in the band: its fog pixel is the one under it.
    auto* icon = map->quiboImage.Get();
    ASSERT_NE(icon, nullptr);
    const ui::UiRect iconRect = ui::RectTransform::ScreenRectOf(icon->GetObject());
    const Vec2 m = toMap(PlaygroundSession::At(Named("Quibo")));
    const Vec2 expected{shown.min.x + (m.x - low.x) / (high.x - low.x) * shown.Width(),
                        shown.min.y + (m.y - low.y) / (high.y - low.y) * shown.Height()};
    EXPECT_NEAR(iconRect.Center().x, expected.x, 2.0f);
    EXPECT_NEAR(iconRect.Center().y, expected.y, 2.0f);
}

}  // namespace
}  // namespace quibo
