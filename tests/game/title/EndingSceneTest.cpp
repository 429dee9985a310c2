// The ending scene as the game reaches it: the picture of the ending chosen by the offering,
// then the title's credits, then the title.
#include "tests/game/title/TitleFixture.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/hud/Credits.h"
#include "game/presentation/EndScene.h"

namespace quibo::test {
namespace {

// Loads the ending scene with the offering's result already in SceneData, then checks what the
// scene makes of it: the active picture, the camera background, the language and the way on to the
// main menu. SceneData is static and outlives a scene, which is how the choice reaches a newly
// loaded one. A test therefore sets it before Open, and TearDown clears it.
class EndingScene : public TitleFixture {
protected:
    void TearDown() override {
        // The fixture's SetUp resets langCode but not these two flags, so a choice left here would
        // reach the next test.
        SceneData::isGoodEnd = false;
        SceneData::endChosen = false;
        TitleFixture::TearDown();
    }
};

TEST_F(EndingScene, ShowsThePictureOfTheChosenEnding) {
    struct Case {
        const char* what;
        bool chosen, good;
        bool showsGood;
        Color background;
    } const cases[] = {
        {"the full stack offered", true, true, true, {1, 1, 1, 1}},
        {"the apple offered", true, false, false, {0, 0, 0, 1}},
        {"reached with no offering", false, false, true, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneData::endChosen = c.chosen;
        SceneData::isGoodEnd = c.good;
        LogCapture log;
        Open("EndingScene");
        EXPECT_EQ(Find("GoodEnd")->ActiveSelf(), c.showsGood);
        EXPECT_EQ(Find("BadEnd")->ActiveSelf(), !c.showsGood);
        const Color bg = Get<Camera>("Main Camera")->backgroundColor;
        EXPECT_EQ(bg.r, c.background.r);
        EXPECT_EQ(bg.a, 1);
        // With no offering isGoodEnd is false and the good picture still shows; the warning is
        // what tells that case from a chosen good ending.
        EXPECT_EQ(log.Contains(LogLevel::Warning, "EndScene: no offering was made in this run; showing the good ending"),
                  !c.chosen)
            << "a missing decision is said in the log";
    }
}

TEST_F(EndingScene, CarriesTheLanguageOver) {
    SceneData::endChosen = true;
    SceneData::langCode = "None";
    Open("EndingScene");
    EXPECT_EQ(SceneData::langCode, "EN") << "the current language is recorded, not changed";
    // Now the recorded code differs from the current EN, so opening the scene has to apply it.
    SceneData::langCode = "FR";
    Open("EndingScene");
    EXPECT_EQ(Localization::CurrentLanguage(), "FR");
}

TEST_F(EndingScene, ThePictureThenTheCreditsThenTheTitle) {
    SceneData::endChosen = true;
    SceneData::isGoodEnd = true;
    Open("EndingScene");
    auto* end = Get<EndScene>("EndScene");
    ASSERT_TRUE(end);
    Object* credits = Find("Credits");
    EXPECT_FALSE(credits->ActiveSelf()) << "the picture is shown alone first";
    Frames(static_cast<int>(end->pictureTime / kFrame) + 5);
    EXPECT_TRUE(credits->ActiveSelf());
    EXPECT_TRUE(Find("GoodEnd")->ActiveSelf()) << "the credits roll over the picture";
    EXPECT_EQ(scene->Name(), "EndingScene");
    for (int i = 0; i < 1200 && !SceneTransfer::GetSceneTransfer()->IsTransfering(); ++i) Frame();
    ASSERT_TRUE(SceneTransfer::GetSceneTransfer()->IsTransfering());
    EXPECT_EQ(SceneTransfer::GetSceneTransfer()->TargetScene(), "MainMenu") << "the credits end at the title";
    // The transfer is fetched anew each round because Frame can swap the scene, and the pause
    // gives the loader's thread time to work.
    for (int i = 0; i < 3000 && SceneTransfer::GetSceneTransfer() && SceneTransfer::GetSceneTransfer()->IsTransfering(); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WaitForInput());
    EXPECT_EQ(scene->Name(), "MainMenu");
}

}  // namespace
}  // namespace quibo::test
