/*
 * Runs the title from a snapshot of the saved game: Start reads it once and chooses the pictures,
 * how the creature moves, the start label, whether deleting is offered, and the language. After
 * that the class mostly reacts to button operations. Starting and deleting switch input off and
 * then hand over to SceneTransfer; deleting loads the title again, so the screen is rebuilt
 * instead of being patched in place. The chosen language is held in SceneData, outside this
 * object.
 */
#include "game/hud/Menu.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveData.h"
#include "game/persistence/SaveManager.h"
#include "game/persistence/SaveSystem.h"
#include "game/persistence/SceneData.h"
#include "game/presentation/SceneTransfer.h"
#include "game/vocabulary/BodyType.h"

namespace quibo {

namespace {

// A missing or empty array counts as all true, so for such a save completeness rests on the
// remaining conditions.
template <class Array>
bool AllTrue(const Array& states) {
    if (!states) return true;
    return std::all_of(states->begin(), states->end(), [](bool b) { return b; });
}

void SetSprite(ui::Image* image, const Asset<Sprite>& sprite) {
    if (image) image->sprite = sprite;
}

}  // namespace

void Menu::Start() {
    Pointer::multiTouchEnabled = false;
    SaveManager* manager = SaveManager::GetSaveManager();
    const SaveData data = manager ? manager->GetSaveData() : SaveData{};
    if (!manager) Log::Warning("Menu: no save manager; the title shows a new game");
    // Set before SetButtonEnable can run below, as the initial values of both colours are opaque
    // black.
    _disabledColor = {1, 1, 1, 0.3f};
    _disabledTextColor = {0, 0, 0, 0.3f};

    Quibo* creature = quibo.Get();
    _quiboRB = Ref<Rigidbody2D>(creature ? creature->MainBody() : nullptr);

    _complete = AllTrue(data.bodyStates) && AllTrue(data.legStates) && data.wingState == 2;
    if (_complete) {
        SetSprite(imImg.Get(), im);
        SetSprite(markL.Get(), lSurprise);
        SetSprite(markS.Get(), sSurprise);
        // A negative gravity scale turns gravity round, so the body rises instead of falling.
        if (Rigidbody2D* rb = _quiboRB.Get()) rb->gravityScale = -2.0f;
    } else {
        SetSprite(imImg.Get(), mi);
        SetSprite(markL.Get(), lQuestion);
        SetSprite(markS.Get(), sQuestion);
        if (data.wingState == 1) {
            if (Rigidbody2D* rb = _quiboRB.Get()) rb->gravityScale = -2.0f;
        } else if (_quiboRB) {
            _jump = StartRoutine(Jump());
        }
    }

    const char* startKey = "^t_continuegame";
    if (data.isNewlyQuibo) {
        startKey = "^t_newgame";
        // The loop relies on the places from L1 to R3 having consecutive values; the cast skips a
        // place that holds no Leg.
        if (creature)
            for (int b = static_cast<int>(BodyType::L1); b <= static_cast<int>(BodyType::R3); ++b)
                if (Leg* leg = dynamic_cast<Leg*>(creature->GetBody(static_cast<BodyType>(b)))) leg->ChangeBiLeg(false);
        SetButtonEnable(deleteButton.Get(), false);
    }
    if (ui::Text* label = startText.Get()) {
        label->text = startKey;
        // The text just set is a lookup key; the refresh is what has it replaced by a translation.
        if (ui::LocalizedText* localized = label->GetComponent<ui::LocalizedText>()) Localization::Refresh(*localized);
    }

    // "None" marks that no language has been recorded yet, and the current one is then taken over.
    // Otherwise the recorded choice is applied again whenever the title starts.
    if (SceneData::langCode != "None") Localization::SetLanguage(SceneData::langCode);
    else SceneData::langCode = Localization::CurrentLanguage();
}

Routine Menu::Jump() {
    for (;;) {
        // Both references are looked up again after each wait, since either object may have gone
        // in the meantime; the hopping then ends.
        Rigidbody2D* rb = _quiboRB.Get();
        Quibo* creature = quibo.Get();
        if (!rb || !creature) co_return;
        // The upward impulse grows with the creature's mass, so a heavier one is not left with a
        // weaker hop: mass 3 gets 6. The sideways part is a small random push, not scaled by mass.
        rb->AddImpulse({GetScene().Rng().Range(-0.1f, 0.1f), 2.0f * creature->Mass()});
        co_await RealSeconds(1.0);
    }
}

void Menu::Update() {
    if (ui::EventSystem* events = ui::EventSystem::Current()) events->SetSelectedGameObject(nullptr);
}

void Menu::SetButtonEnable(ui::Button* button, bool enable) {
    if (!button) return;
    button->interactable = enable;
    if (ui::Graphic* graphic = button->targetGraphic.Get()) graphic->color = enable ? Color{1, 1, 1, 1} : _disabledColor;
    if (ui::Text* label = button->GetComponentInChildren<ui::Text>(true))
        label->color = enable ? Color{0, 0, 0, 1} : _disabledTextColor;
}

// Turning the event system off keeps further presses from reaching the buttons on the way out;
// nothing in this class turns it on again.
void Menu::DisableInput() {
    if (ui::EventSystem* events = ui::EventSystem::Current()) events->SetEnabled(false);
}

void Menu::StartGame() {
    DisableInput();
    if (SceneTransfer* transfer = SceneTransfer::GetSceneTransfer()) transfer->Transfer("SampleScene");
    else Log::Error("Menu: no SceneTransfer in the scene; cannot start the game");
}

void Menu::TryDeleteGame() {
    if (Object* group = deleteButtons.Get()) group->SetActive(true);
    // Disabled while the confirmation is up; CancelDeleteGame enables it again.
    SetButtonEnable(deleteButton.Get(), false);
}

void Menu::CancelDeleteGame() {
    if (Object* group = deleteButtons.Get()) group->SetActive(false);
    SetButtonEnable(deleteButton.Get(), true);
}

void Menu::DeleteGame() {
    DisableInput();
    // The save goes before the transfer, so that the title is rebuilt after the deletion.
    SaveSystem::DeleteSave(0, "");
    if (SceneTransfer* transfer = SceneTransfer::GetSceneTransfer()) transfer->Transfer("MainMenu");
    else Log::Error("Menu: no SceneTransfer in the scene; cannot reload the title");
}

void Menu::AddLanguage() {
    if (_langaugeCodes.empty()) return;
    const std::string current = Localization::CurrentLanguage();
    auto it = std::find(_langaugeCodes.begin(), _langaugeCodes.end(), current);
    // A language outside the list gives -1, which makes the search begin at entry 0. With the nine
    // default codes, "IT" at index 8 gives (8 + 1) % 9 = 0 and wraps to "ZH".
    const long i = it == _langaugeCodes.end() ? -1 : static_cast<long>(it - _langaugeCodes.begin());
    const long n = static_cast<long>(_langaugeCodes.size());
    // A code the localization service does not know (a typo in the scene) is passed over
    // rather than recorded, so that the button never sticks on it.
    for (long k = 1; k <= n; ++k) {
        // k runs from 1 to n, so each entry is tried at most once and the loop ends even when all
        // are refused, leaving the recorded code as it was.
        const std::string& next = _langaugeCodes[static_cast<std::size_t>((i + k) % n)];
        if (Localization::SetLanguage(next)) {
            SceneData::langCode = next;
            return;
        }
    }
}

void Menu::ExitGame() {
    DisableInput();
    Log::Info("Quit");
    Pointer::Quit();
}

void Menu::ShowCredits() {
    if (Object* roll = creditsRoll.Get()) roll->SetActive(true);
}

void Menu::Reflect(TypeBuilder<Menu>& t) {
    t.Field("imImg", &Menu::imImg)
        .Field("im", &Menu::im)
        .Field("mi", &Menu::mi)
        .Field("markL", &Menu::markL)
        .Field("lQuestion", &Menu::lQuestion)
        .Field("lSurprise", &Menu::lSurprise)
        .Field("markS", &Menu::markS)
        .Field("sQuestion", &Menu::sQuestion)
        .Field("sSurprise", &Menu::sSurprise)
        .Field("startText", &Menu::startText)
        .Field("deleteButtons", &Menu::deleteButtons)
        .Field("deleteButton", &Menu::deleteButton)
        .Field("exitButton", &Menu::exitButton)
        .Field("quibo", &Menu::quibo)
        .Field("creditsRoll", &Menu::creditsRoll)
        .Field("_langaugeCodes", &Menu::_langaugeCodes)
        .Property("IsCompleteQuibo", &Menu::IsCompleteQuibo)
        .Property("IsJumping", &Menu::IsJumping)
        .Operation("StartGame", &Menu::StartGame)
        .Operation("TryDeleteGame", &Menu::TryDeleteGame)
        .Operation("CancelDeleteGame", &Menu::CancelDeleteGame)
        .Operation("DeleteGame", &Menu::DeleteGame)
        .Operation("AddLanguage", &Menu::AddLanguage)
        .Operation("ExitGame", &Menu::ExitGame)
        .Operation("ShowCredits", &Menu::ShowCredits);
}

}  // namespace quibo
