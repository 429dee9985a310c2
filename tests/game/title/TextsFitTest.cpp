// Every localized text of the title, the credits and the level's HUD fits its box in every
// language, at the reference canvas (1920 units on a 1920 × 1080 screen): the longest
// translation of each is laid out as it would be drawn and measured against its rect.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/assets/SceneManager.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"

namespace quibo::test {
namespace {

TEST(TextsFitTest, TheLongestTranslationOfEveryTextFitsItsBox) {
    RegisterGameTypes();
    Screen::SetSize(1920, 1080);
    ASSERT_TRUE(Localization::Load(Localization::DefaultPath()));
    const std::string saved = Localization::CurrentLanguage();
    for (const char* name : {"MainMenu", "SampleScene"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Scene> scene = SceneManager::LoadNow(name);
        std::vector<ui::LocalizedText*> texts;
        // Inactive ones too: the delete confirmation, the credits pages, the exit group.
        scene->FindObjectsOfType(texts, true);
        ASSERT_FALSE(texts.empty());
        int measured = 0;
        for (ui::LocalizedText* localized : texts) {
            ui::Text* text = localized->GetText();
            ASSERT_NE(text, nullptr);
            const std::string key = Localization::IsKey(text->text) ? text->text : localized->Key();
            if (key.empty()) continue;
            const ui::UiRect box = ui::RectTransform::ScreenRectOf(text->GetObject());
            for (const std::string& code : Localization::KnownCodes()) {
                ASSERT_TRUE(Localization::SetLanguage(code));
                text->text = Localization::Get(key);
                const Texture* laid = text->Layout(1.0f, static_cast<int>(std::lround(box.Width())));
                ASSERT_NE(laid, nullptr) << key << " " << code;
                EXPECT_LE(laid->Width(), box.Width() + 1) << text->GetObject().Path() << " " << code << ": " << text->text;
                EXPECT_LE(laid->Height(), box.Height() + 1) << text->GetObject().Path() << " " << code << ": " << text->text;
                ++measured;
            }
            text->text = key;
        }
        EXPECT_GT(measured, 0);
        Scene::SetActive(nullptr);
    }
    Localization::SetLanguage(saved);
}

// Every credits page is drawn on a parchment sheet with a stitched border (a line straight over
// the dimmed title ran across its buttons): each text box, and so the longest translation the
// test above fits into it, stays inside the stitches.
TEST(TextsFitTest, EveryCreditsLineStaysInsideItsSheetsStitchedBorder) {
    RegisterGameTypes();
    Screen::SetSize(1920, 1080);
    std::unique_ptr<Scene> scene = SceneManager::LoadNow("MainMenu");
    // The stitches run at 62 and 962 of the sheet picture's 1024 pixels across.
    constexpr float kStitchInset = 70.0f / 1024.0f;
    int pages = 0;
    for (int page = 0;; ++page) {
        const std::string path = "Credits/Canvas/Page" + std::to_string(page);
        if (!scene->Find(path)) break;
        ++pages;
        Object* sheet = scene->Find(path + "/Sheet");
        ASSERT_NE(sheet, nullptr) << path;
        const ui::UiRect paper = ui::RectTransform::ScreenRectOf(*sheet);
        const float left = paper.min.x + paper.Width() * kStitchInset, right = paper.max.x - paper.Width() * kStitchInset;
        for (Transform* child : sheet->GetTransform().Parent()->Children())
            if (child->GetObject().GetComponent<ui::Text>()) {
                const ui::UiRect box = ui::RectTransform::ScreenRectOf(child->GetObject());
                EXPECT_GE(box.min.x, left) << child->GetObject().Path();
                EXPECT_LE(box.max.x, right) << child->GetObject().Path();
            }
    }
    EXPECT_GE(pages, 4);
    Scene::SetActive(nullptr);
}

}  // namespace
}  // namespace quibo::test
