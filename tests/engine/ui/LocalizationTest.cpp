// The localization service: the shipped table, lookups, language codes, and localized texts
// that follow language changes.
#include "engine/platform/Localization.h"

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestScene.h"

namespace quibo::ui::test {
namespace {

// Localization is reached through static calls, so its table and language outlive a test.
// Reloading the shipped table and going back to EN before each test keeps a partial table or a
// language left by one test out of the next.
class LocalizationTest : public UiSceneTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Localization::Load(Localization::DefaultPath()));
        ASSERT_TRUE(Localization::SetLanguage("EN"));
    }
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file, so the content is complete on disk before the path is handed to Load.
    std::string WriteFile(const std::string& name, const std::string& content) {
        auto path = std::filesystem::path(QUIBO_BUILD_DIR) / name;
        std::ofstream(path) << content;
        return path.string();
    }
};

TEST_F(LocalizationTest, EveryKeyIsTranslatedIntoEveryLanguage) {
    auto keys = Localization::Keys();
    for (const char* needed : {"^t_newgame", "^t_continuegame", "^t_deletegame", "^t_confirm", "^t_cancel", "^t_exit",
                               "^t_exittomenu", "^t_loading", "^t_language"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), needed), keys.end()) << needed;
    // Checks the full product of keys and codes, so a key added to the table in only some
    // languages fails here with its key and code named.
    for (const std::string& key : keys)
        for (const std::string& code : Localization::KnownCodes()) EXPECT_TRUE(Localization::Has(key, code)) << key << " " << code;

    struct Case {
        const char* code;
        const char* newGame;
        const char* continueGame;
    };
    const Case cases[] = {{"ZH", "新游戏", "继续游戏"}, {"TZH", "新遊戲", "繼續遊戲"}, {"JP", "ニューゲーム", "つづきから"},
                          {"EN", "New Game", "Continue"}, {"FR", "Nouvelle partie", "Continuer"},
                          {"DE", "Neues Spiel", "Fortsetzen"}, {"ES", "Nueva partida", "Continuar"},
                          {"KO", "새 게임", "이어하기"}, {"IT", "Nuova partita", "Continua"}, {"PL", "Nowa gra", "Kontynuuj"}};
    // Capturing starts just before the loop, so the zero warnings expected at the end cover each
    // language switch and both lookups in it.
    LogCapture log;
    for (const Case& c : cases) {
        ASSERT_TRUE(Localization::SetLanguage(c.code));
        EXPECT_EQ(Localization::CurrentLanguage(), c.code);
        EXPECT_EQ(Localization::Get("^t_newgame"), c.newGame);
        EXPECT_EQ(Localization::Get("^t_continuegame"), c.continueGame);
    }
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

TEST_F(LocalizationTest, MissingKeysAndUnknownCodesAreReported) {
    LogCapture log;
    EXPECT_EQ(Localization::Get("^t_nosuchkey"), "^t_nosuchkey");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Missing localized text: ^t_nosuchkey"));

    // Codes match exactly: lower-case "en" is refused although "EN" is known, and a language's
    // name is no substitute for its code.
    for (const char* bad : {"XX", "", "en", "Chinese"}) {
        SCOPED_TRACE(bad);
        // Clearing on each pass ties the warning expected below to this code and not to an earlier
        // one.
        log.Clear();
        EXPECT_FALSE(Localization::SetLanguage(bad));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, std::string("Unknown language code: ") + bad));
        EXPECT_EQ(Localization::CurrentLanguage(), "EN") << "the language stays";
    }

    // A language known to the game but absent from the table entry falls back to the key.
    ASSERT_TRUE(Localization::Load(WriteFile("loc-partial.json", R"({"texts": {"^t_a": {"EN": "A"}}})")));
    // The switch succeeds although the loaded table has no Polish text: a code is checked against
    // the known languages, not against what the table holds.
    ASSERT_TRUE(Localization::SetLanguage("PL"));
    // Drops whatever loading and switching logged, so the warning below can only come from the
    // lookup.
    log.Clear();
    EXPECT_EQ(Localization::Get("^t_a"), "^t_a");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Missing localized text: ^t_a (PL)"));
}

// Covers four ways to fail: JSON cut off halfway, an unknown language code, a text that is a
// number, and a path with no file. Load has to return false for each and leave the shipped table
// in use.
TEST_F(LocalizationTest, ABadTableIsRefusedAndTheOldOneKept) {
    LogCapture log;
    const std::string broken = WriteFile("loc-broken.json", "{\"texts\": {\"^t_a\": ");
    const std::string badCode = WriteFile("loc-badcode.json", R"({"texts": {"^t_a": {"XX": "A"}}})");
    const std::string badText = WriteFile("loc-badtext.json", R"({"texts": {"^t_a": {"EN": 3}}})");
    for (const std::string& path : {broken, badCode, badText, std::string(QUIBO_BUILD_DIR) + "/no-such.json"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Localization::Load(path));
        // Exactly one error per failed load; the log is cleared afterwards so that the count
        // starts from zero for the next path.
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
        log.Clear();
        EXPECT_EQ(Localization::Get("^t_newgame"), "New Game");
    }
}

TEST_F(LocalizationTest, LocaleNamesMapToLanguageCodes) {
    struct Case {
        const char* locale;
        const char* code;
    };
    // For Chinese the region or script decides: TW, HK and Hant give TZH, while CN or a bare "zh"
    // gives ZH. Both "_" and "-" work as separators, and a language the game lacks, such as pt_BR,
    // gives an empty code.
    const Case cases[] = {{"zh_CN", "ZH"}, {"zh", "ZH"}, {"zh_TW", "TZH"}, {"zh-Hant-HK", "TZH"}, {"zh_HK", "TZH"},
                          {"ja_JP", "JP"}, {"ko", "KO"},  {"en_US", "EN"},  {"fr-CA", "FR"},      {"de_AT", "DE"},
                          {"es", "ES"},    {"it_IT", "IT"}, {"pl_PL", "PL"}, {"pt_BR", ""},        {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(Localization::CodeForLocale(c.locale), c.code) << c.locale;
    const auto& known = Localization::KnownCodes();
    // The result depends on the machine running the test, so only membership in the known codes
    // can be checked.
    EXPECT_NE(std::find(known.begin(), known.end(), Localization::SystemLanguage()), known.end());
}

TEST_F(LocalizationTest, LocalizedTextsFollowKeysAndLanguageChanges) {
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Start", "components": [{"type": "Text", "text": "^t_newgame"}, {"type": "LocalizedText"}]},
        {"name": "Plain", "components": [{"type": "Text", "text": "Quibo"}, {"type": "LocalizedText"}]}]}]})");
    Text* start = Get<Text>("Canvas/Start");
    Text* plain = Get<Text>("Canvas/Plain");
    EXPECT_EQ(start->text, "New Game") << "translated when enabled";
    EXPECT_EQ(plain->text, "Quibo") << "a text that is not a key stays";

    // No frame runs between the switch and the check, so the text has to be rewritten within
    // SetLanguage itself.
    ASSERT_TRUE(Localization::SetLanguage("JP"));
    EXPECT_EQ(start->text, "ニューゲーム") << "a language change refreshes every localized text";

    // What the title menu does: put a key in, then ask for a refresh.
    start->text = "^t_continuegame";
    // Refresh picks the new key up from the Text on the same object, which is why Key() reports it
    // afterwards.
    Localization::Refresh(*Get<LocalizedText>("Canvas/Start"));
    EXPECT_EQ(start->text, "つづきから");
    EXPECT_EQ(Get<LocalizedText>("Canvas/Start")->Key(), "^t_continuegame");

    // The component still has a key from before. A language change must notice that the text no
    // longer comes from it and leave the score alone.
    start->text = "Score 3";
    ASSERT_TRUE(Localization::SetLanguage("KO"));
    EXPECT_EQ(start->text, "Score 3") << "text set by code is not overwritten";

    // The raw key is put in without a refresh, so any translation made while the object is
    // inactive would show up as a changed text.
    start->text = "^t_newgame";
    scene->Find("Canvas/Start")->SetActive(false);
    ASSERT_TRUE(Localization::SetLanguage("DE"));
    EXPECT_EQ(start->text, "^t_newgame") << "inactive texts are not touched";
    scene->Find("Canvas/Start")->SetActive(true);
    EXPECT_EQ(start->text, "Neues Spiel") << "and catch up when they come back";
}

TEST_F(LocalizationTest, AMissingKeyShowsItselfAndWarnsOnce) {
    // The capture has to exist before Load, because the texts are already looked up while the
    // scene is being enabled.
    LogCapture log;
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Lost", "components": [{"type": "Text", "text": "^t_nosuchtext"}, {"type": "LocalizedText"}]}]}]})");
    // Frames, a language change and switching the object off and on are all chances to look the
    // key up again; together they may add no second warning.
    for (int i = 0; i < 30; ++i) Frame();
    ASSERT_TRUE(Localization::SetLanguage("FR"));
    scene->Find("Canvas/Lost")->SetActive(false);
    scene->Find("Canvas/Lost")->SetActive(true);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Get<Text>("Canvas/Lost")->text, "^t_nosuchtext");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Missing localized text: ^t_nosuchtext"), 1);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

}  // namespace
}  // namespace quibo::ui::test
