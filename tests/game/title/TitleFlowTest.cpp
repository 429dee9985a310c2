// The title screen, the level placeholder and the way between them, through the real scenes
// and the pointer: new game, a save in the level, back to the title, continue, delete with
// its confirmation, the language cycle, the credits roll, quitting, and refused transfers.
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "game/creature/Quibo.h"
#include "game/hud/Credits.h"
#include "game/hud/Menu.h"
#include "game/persistence/SaveData.h"
#include "game/presentation/FadeEffect.h"
#include "game/presentation/LoopMusicPlayer.h"
#include "tests/game/title/TitleFixture.h"

namespace quibo::test {
namespace {

namespace fs = std::filesystem;

// Drives the title and level scenes by clicking UI elements at fixed paths, then reads labels,
// sprites, files, sound and log lines to see what the click led to. The fixture's frames carry
// each action on: a click starts a fade, the fade's end starts the loading, and the finished scene
// replaces the running one. Save files and SceneData outlive that switch, while pointers into the
// old scene do not, so objects are looked up again after it.
const std::string kStart = "TitleCanvas/StartButton";
const std::string kDelete = "TitleCanvas/DeleteButton";
const std::string kLanguage = "TitleCanvas/LanguageButton";

class TitleFlowTest : public TitleFixture {
protected:
    std::string StartLabel() { return Get<ui::Text>(kStart + "/Label")->text; }
    bool DeleteEnabled() { return Get<ui::Button>(kDelete)->interactable; }
    std::string TitleSprite() { return Get<ui::Image>("TitleCanvas/Title")->sprite.Name(); }
    // Slot and Backup name files of slot 0; SetUp points the data directory at a fresh folder, so
    // both start out absent.
    std::string Slot() { return SaveSystem::SlotPath(0, ""); }
    std::string Backup() { return SaveSystem::BackupPath(0, ""); }
};

TEST_F(TitleFlowTest, NewGameSaveContinueAndDelete) {
    Open("MainMenu");
    EXPECT_EQ(StartLabel(), "New Game");
    EXPECT_FALSE(DeleteEnabled()) << "nothing to delete in a new game";
    EXPECT_EQ(TitleSprite(), "hud_title_incomplete");

    // The title track, intro then loop, starts a second after the title opens.
    LoopMusicPlayer* music = LoopMusicPlayer::GetLoopMusicPlayer();
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(music->TrackCount(), 1);
    EXPECT_TRUE(music->intros[0]) << "the title track has an intro";
    AudioSource* source = music->GetComponent<AudioSource>();
    while (scene->Time().timeSinceLevelLoad < 1.1) Frame();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->Clip().Name(), music->loops[0].Name()) << "the loop waits for the intro's end";
    // Kept as the yardstick for the fade below, since the volume is expected to drop from whatever
    // level the track plays at.
    const float fullVolume = source->Volume();

    // Start: the screen fades out first, and the title stops taking input at once.
    Click(kStart);
    // Click has already run four frames by now, enough for the release to be handled and the fade
    // to begin.
    FadeEffect* fade = Get<FadeEffect>("SceneTransfer/FadeCanvas/Fade");
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->IsFading());
    EXPECT_FALSE(ui::EventSystem::Current()->Enabled());
    EXPECT_EQ(scene->Name(), "MainMenu");
    // Ten frames are about 0.17 s, well inside the 0.6 s fade, so the volume is caught on its way
    // down.
    Frames(10);
    EXPECT_LT(source->Volume(), fullVolume) << "the music fades out with the picture";
    // The switch replaces the title scene, so music, source and fade are not used past this point.
    ASSERT_TRUE(WaitForScene("SampleScene"));

    // The level's creature comes from the defaults: the whole creature, no wings.
    Quibo* quibo = scene->FindObjectOfType<Quibo>();
    ASSERT_NE(quibo, nullptr);
    EXPECT_EQ(quibo->LegCount(), 6);
    EXPECT_NE(quibo->GetBody(BodyType::Chest), nullptr);
    EXPECT_NE(quibo->GetBody(BodyType::Tail), nullptr);
    // The creature stands at the entrance flag, which saves the now entered game.
    for (int i = 0; i < 300 && !fs::exists(Slot()); ++i) Frame();
    ASSERT_TRUE(fs::exists(Slot())) << "the flag saved";

    // Exit to the title through the HUD's exit group.
    EXPECT_FALSE(Find("ExitHUD/Canvas/ExitButtons")->ActiveSelf());
    Click("ExitHUD/Canvas/ExitButton");
    ASSERT_TRUE(Find("ExitHUD/Canvas/ExitButtons")->ActiveSelf());
    Click("ExitHUD/Canvas/ExitButtons/ExitToTitle");
    ASSERT_TRUE(WaitForScene("MainMenu"));
    EXPECT_EQ(StartLabel(), "Continue");
    EXPECT_TRUE(DeleteEnabled());
    EXPECT_EQ(TitleSprite(), "hud_title_incomplete") << "six legs but no wings is not complete";
    EXPECT_EQ(scene->FindObjectOfType<Quibo>()->LegCount(), 6) << "the title creature is the saved one";

    // A second write leaves a backup beside the slot: deleting must take both.
    ASSERT_TRUE(SaveSystem::SavePlayer(*SaveSystem::LoadPlayer(0, ""), 0, ""));
    // Checked first, so that the backup's absence after the confirmation proves a deletion and not
    // a file that was never there.
    ASSERT_TRUE(fs::exists(Backup()));

    // The first press only opens the confirmation group; no file is touched until ConfirmButton is
    // clicked.
    Click(kDelete);
    ASSERT_TRUE(Find("TitleCanvas/DeleteButtons")->ActiveSelf());
    EXPECT_FALSE(DeleteEnabled()) << "greyed while asking";
    Click("TitleCanvas/DeleteButtons/CancelButton");
    EXPECT_FALSE(Find("TitleCanvas/DeleteButtons")->ActiveSelf());
    EXPECT_TRUE(DeleteEnabled());
    EXPECT_TRUE(fs::exists(Slot())) << "cancel keeps the save";

    // Asked again after the cancel, which also shows that the button works a second time.
    Click(kDelete);
    Click("TitleCanvas/DeleteButtons/ConfirmButton");
    EXPECT_FALSE(fs::exists(Slot()));
    EXPECT_FALSE(fs::exists(Backup()));
    // The title reloads itself and starts over from the defaults.
    Frames(2);
    ASSERT_TRUE(SceneTransfer::GetSceneTransfer()->IsTransfering());
    // The wait is on the transfer and not on the scene's name: the title reloads into a scene of
    // the same name, so WaitForScene would take the old one for the new.
    for (int i = 0; i < 3000 && SceneTransfer::GetSceneTransfer()->IsTransfering(); ++i) Frame();
    ASSERT_TRUE(WaitForInput());
    EXPECT_EQ(StartLabel(), "New Game");
    EXPECT_FALSE(DeleteEnabled());
}

TEST_F(TitleFlowTest, TheTitleCreatureAndPictureFollowTheSave) {
    struct Case {
        const char* what;
        bool chest;
        bool allLegs;
        int wingState;
        bool complete;
        bool floats;
    };
    // Across these cases floating needs the chest, the sixth leg and a wingState of at least 1,
    // while the complete picture needs the same parts and a wingState of 2. The second case
    // separates the two: it floats, but the title still shows the incomplete picture.
    const Case cases[] = {
        {"every part, both antenna pairs", true, true, 2, true, true},
        {"every part, one antenna pair", true, true, 1, false, true},
        {"no wings", true, true, 0, false, false},
        {"both pairs but a leg missing", true, false, 2, false, false},
        {"both pairs but no chest", false, true, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveData data;
        data.bodyStates = std::vector<bool>{true, c.chest, true};
        data.legStates = std::vector<bool>{true, true, true, true, true, c.allLegs};
        data.wingState = c.wingState;
        data.isNewlyQuibo = false;
        // Written before Open because the title takes its creature from the save; each round
        // overwrites the slot of the round before.
        ASSERT_TRUE(SaveSystem::SavePlayer(data, 0, ""));
        Open("MainMenu");
        Menu* menu = scene->FindObjectOfType<Menu>();
        EXPECT_EQ(menu->IsCompleteQuibo(), c.complete);
        EXPECT_EQ(TitleSprite(), c.complete ? "hud_title_complete" : "hud_title_incomplete");
        EXPECT_EQ(Get<ui::Image>("TitleCanvas/MarkL")->sprite.Name(),
                  c.complete ? "hud_mark_large_surprise" : "hud_mark_large_question");
        EXPECT_EQ(Get<ui::Image>("TitleCanvas/MarkS")->sprite.Name(),
                  c.complete ? "hud_mark_small_surprise" : "hud_mark_small_question");
        Rigidbody2D* body = scene->FindObjectOfType<Quibo>()->MainBody();
        // A negative scale turns gravity upward, so -2 lifts the body at twice the normal pull.
        EXPECT_EQ(body->gravityScale, c.floats ? -2.0f : 1.0f);
        EXPECT_EQ(menu->IsJumping(), !c.floats);
        // Floating creatures rise; hopping ones come back down between hops.
        const float y0 = body->GetObject().GetTransform().Position().y;
        // Two seconds of frames. A floating body must have gained more than 0.5 units by then,
        // while a hopping one may be caught in mid-hop and is allowed up to 1.5.
        Frames(120);
        const float y1 = body->GetObject().GetTransform().Position().y;
        if (c.floats) EXPECT_GT(y1, y0 + 0.5f);
        else EXPECT_LT(y1, y0 + 1.5f);
    }
}

TEST_F(TitleFlowTest, TheLanguageButtonWalksTheCycleAndEveryTextFollows) {
    Open("MainMenu");
    // SetUp left langCode at "None" and the language at EN, so the EN found here was written by
    // the title.
    EXPECT_EQ(SceneData::langCode, "EN") << "the first title records the language, it does not change it";

    std::vector<ui::LocalizedText*> texts;
    scene->FindObjectsOfType(texts);
    ASSERT_GE(texts.size(), 5u);
    // Takes the strings in the order of texts, so the same index in now and before means the same
    // label.
    auto shown = [&] {
        std::vector<std::string> out;
        for (ui::LocalizedText* t : texts) out.push_back(t->GetText()->text);
        return out;
    };
    // The list is rotated to begin after EN, the starting language; nine clicks go once round and
    // end on EN again.
    const char* cycle[] = {"FR", "DE", "ES", "KO", "IT", "ZH", "TZH", "JP", "EN"};
    std::vector<std::string> before = shown();
    for (const char* code : cycle) {
        SCOPED_TRACE(code);
        Click(kLanguage);
        EXPECT_EQ(Localization::CurrentLanguage(), code);
        EXPECT_EQ(SceneData::langCode, code);
        const std::vector<std::string> now = shown();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The first check finds a label showing the wrong translation. The second finds one
            // that stayed as it was, and it relies on neighbouring languages in the cycle having
            // different words for each of these labels.
            EXPECT_EQ(now[i], Localization::Get(texts[i]->Key())) << texts[i]->GetObject().Path();
            EXPECT_NE(now[i], before[i]) << texts[i]->GetObject().Path() << " did not change";
        }
        before = now;
    }

    // A language outside the cycle goes to its start.
    ASSERT_TRUE(Localization::SetLanguage("PL"));
    Click(kLanguage);
    // ZH is the head of the menu's own list, which is why the walk above meets it halfway.
    EXPECT_EQ(Localization::CurrentLanguage(), "ZH");

    // A code the service does not know is passed over, never recorded.
    Menu* menu = scene->FindObjectOfType<Menu>();
    // The current language is ZH, so the next entry is XX; it is skipped and the step ends on FR.
    menu->_langaugeCodes = {"ZH", "XX", "FR"};
    menu->AddLanguage();
    EXPECT_EQ(Localization::CurrentLanguage(), "FR");
    EXPECT_EQ(SceneData::langCode, "FR");

    // The choice outlives the scene: the next title sets it again.
    ASSERT_TRUE(Localization::SetLanguage("EN"));
    // Setting the language directly leaves SceneData::langCode at FR. The two now disagree, and
    // the reopened title must follow the recorded one.
    Open("MainMenu");
    EXPECT_EQ(Localization::CurrentLanguage(), "FR");
    EXPECT_EQ(StartLabel(), "Nouvelle partie");
}

TEST_F(TitleFlowTest, CreditsShowTheirPagesInOrderThenTheTitle) {
    Open("MainMenu");
    Click("TitleCanvas/CreditsButton");
    Credits* credits = Get<Credits>("Credits");
    ASSERT_NE(credits, nullptr);
    const std::size_t pages = credits->credits.size();
    ASSERT_GE(pages, 3u);
    // Read after Click, which runs frames of its own, so the roll may be slightly ahead of this
    // time. Sampling in the middle of a page leaves room for that.
    const double start = scene->Time().time;
    // Checks the whole list, so a page that stays on under its successor fails as surely as one
    // that does not appear.
    auto only = [&](std::size_t shown) {
        for (std::size_t i = 0; i < pages; ++i) EXPECT_EQ(credits->credits[i]->ActiveSelf(), i == shown) << "page " << i;
    };
    for (std::size_t p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        // Halfway through each page's 2.2 s.
        while (scene->Time().time - start < 2.2 * static_cast<double>(p) + 1.1) Frame();
        // The sample times are 1.1 s for page 0, 3.3 s for page 1, 5.5 s for page 2 and so on.
        EXPECT_EQ(credits->CurrentPage(), static_cast<int>(p));
        only(p);
    }
    // The last page stays a second longer, then the title comes back.
    while (scene->Time().time - start < 2.2 * static_cast<double>(pages) + 0.9) Frame();
    // This is 0.1 s before the expected end. With three pages the end falls at 3 * 2.2 + 1 = 7.6
    // s: the check here is at 7.5 s, and the twelve frames below carry it to about 7.7 s.
    EXPECT_FALSE(SceneTransfer::GetSceneTransfer()->IsTransfering());
    only(pages - 1);
    Frames(12);
    EXPECT_TRUE(SceneTransfer::GetSceneTransfer()->IsTransfering());
    EXPECT_EQ(SceneTransfer::GetSceneTransfer()->TargetScene(), "MainMenu");
    // The target is again a scene named MainMenu, so the end of the transfer marks the arrival,
    // not the name.
    for (int i = 0; i < 3000 && SceneTransfer::GetSceneTransfer()->IsTransfering(); ++i) Frame();
    ASSERT_TRUE(WaitForInput());
    EXPECT_FALSE(Find("Credits")->ActiveSelf()) << "a fresh title, not the roll";
}

TEST_F(TitleFlowTest, TransfersDuringATransferOrToUnknownScenesAreRefused) {
    Open("MainMenu");
    SceneTransfer* transfer = SceneTransfer::GetSceneTransfer();
    ASSERT_NE(transfer, nullptr);
    LogCapture log;

    transfer->Transfer("NoSuchScene");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene transfer refused: there is no scene \"NoSuchScene\""));
    EXPECT_FALSE(transfer->IsTransfering());
    EXPECT_TRUE(ui::EventSystem::Current()->Enabled()) << "the title goes on taking input";
    // One second is longer than a whole fade-out, so a fade started by the refused request would
    // show in the checks below.
    Frames(60);
    EXPECT_EQ(scene->Name(), "MainMenu");
    EXPECT_EQ(Get<FadeEffect>("SceneTransfer/FadeCanvas/Fade")->AlphaClip(), 0.0f) << "the screen stays clear";

    transfer->Transfer("SampleScene");
    // Cleared so that the counts below cover just the two requests made while the first is under
    // way.
    log.Clear();
    transfer->Transfer("MainMenu");
    transfer->Transfer("SampleScene");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Scene transfer to \"MainMenu\" refused: already going to \"SampleScene\""), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Scene transfer to \"SampleScene\" refused: already going to \"SampleScene\""), 1);
    // The first request wins: later ones neither replace the target nor queue behind it.
    EXPECT_EQ(transfer->TargetScene(), "SampleScene");

    // Loading waits for the end of the fade-out; the switch waits for the loading.
    FadeEffect* fade = Get<FadeEffect>("SceneTransfer/FadeCanvas/Fade");
    int fadeFrames = 0;
    for (; fade->IsFading() && fadeFrames < 600; ++fadeFrames) {
        // Read before each frame while the fade still runs, so loading that began early would be
        // noticed at once.
        EXPECT_EQ(transfer->LoadProgress(), 0.0f);
        Frame();
        ASSERT_EQ(scene->Name(), "MainMenu");
    }
    // At 60 frames a second 0.6 s is 36 frames; the bound of 30 leaves some slack for where the
    // count begins.
    EXPECT_GE(fadeFrames, 30) << "a 0.6 s fade at 60 frames a second";
    ASSERT_TRUE(WaitForScene("SampleScene"));
}

TEST_F(TitleFlowTest, ASceneThatFailsToLoadBringsTheTitleBack) {
    // The file lies in the test's own folder, so TearDown removes it. Since it exists, the request
    // is accepted and fails later, in loading, unlike the unknown name that is refused at once.
    const std::string broken = (dir / "Broken.json").string();
    std::ofstream(broken) << R"({"objects": [{"name": "Thing", "components": [{"type": "NoSuchComponent"}]}]})";
    Open("MainMenu");
    LoopMusicPlayer* music = LoopMusicPlayer::GetLoopMusicPlayer();
    AudioSource* source = music->GetComponent<AudioSource>();
    // Taken before the transfer, because the fade-out lowers it and the failure has to restore
    // this very value.
    const float fullVolume = source->Volume();
    LogCapture log;
    SceneTransfer::GetSceneTransfer()->Transfer(broken);
    for (int i = 0; i < 3000 && SceneTransfer::GetSceneTransfer()->IsTransfering(); ++i) Frame();
    EXPECT_FALSE(SceneTransfer::GetSceneTransfer()->IsTransfering());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene transfer to \"" + broken + "\" failed: the scene could not be loaded"));
    // The failed load ends the transfer, but input returns only with the fade-in, so this is a
    // second wait.
    ASSERT_TRUE(WaitForInput()) << "the title fades back in and takes input again";
    EXPECT_EQ(scene->Name(), "MainMenu");
    EXPECT_FLOAT_EQ(Get<FadeEffect>("SceneTransfer/FadeCanvas/Fade")->AlphaClip(), 0.0f);
    EXPECT_FLOAT_EQ(source->Volume(), fullVolume) << "and its music comes back";
    EXPECT_TRUE(source->IsPlaying());
    // The player can go on: the start button works.
    Click(kStart);
    EXPECT_TRUE(WaitForScene("SampleScene"));
}

TEST_F(TitleFlowTest, ATransferAskedForBeforeTheFirstFrameStillArrives) {
    // Loaded directly because Open runs frames until the fade-in is over, and the request has to
    // come before the first of them.
    scene = SceneManager::LoadNow("MainMenu");
    SceneTransfer::GetSceneTransfer()->Transfer("SampleScene");
    ASSERT_TRUE(WaitForScene("SampleScene")) << "the scene's own fade-in must not cut the fade-out off";
}

TEST_F(TitleFlowTest, QuitEndsTheRunAndTakesNoMorePresses) {
    Open("MainMenu");
    Click("TitleCanvas/ExitButton");
    EXPECT_TRUE(Pointer::QuitRequested());
    EXPECT_FALSE(ui::EventSystem::Current()->Enabled());
    // The click still runs its frames and moves the pointer, but with the event system disabled
    // the start button must not react.
    Click(kStart);
    EXPECT_FALSE(SceneTransfer::GetSceneTransfer()->IsTransfering());
}

}  // namespace
}  // namespace quibo::test
