#pragma once
// The title screen: a title creature built from the saved game (it floats up when the saved
// creature has wings, hops otherwise), a title picture and marks that tell a complete
// creature from an unfinished one, the start button labelled new game or continue, deleting
// the saved game after a confirmation, the language cycle and quitting. Its operations are
// bound to the title's buttons.
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"

namespace quibo {

class Object;
class Quibo;
class Rigidbody2D;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

class Menu : public Component {
public:
    Ref<ui::Image> imImg;       ///< the title picture
    Asset<Sprite> im;           ///< title picture for a complete saved creature
    Asset<Sprite> mi;           ///< title picture otherwise
    Ref<ui::Image> markL;       ///< the large mark beside the title
    Asset<Sprite> lQuestion;
    Asset<Sprite> lSurprise;
    Ref<ui::Image> markS;       ///< the small mark
    Asset<Sprite> sQuestion;
    Asset<Sprite> sSurprise;
    Ref<ui::Text> startText;    ///< the start button's label (with a LocalizedText)
    Ref<Object> deleteButtons;  ///< the confirm / cancel group for deleting the saved game
    Ref<ui::Button> deleteButton;
    Ref<ui::Button> exitButton;
    Ref<Quibo> quibo;           ///< the title creature
    /// The credits roll, inactive until the credits button shows it (it returns to the title).
    Ref<Object> creditsRoll;
    /// The language cycle of the language button.
    std::vector<std::string> _langaugeCodes = {"ZH", "TZH", "JP", "EN", "FR", "DE", "ES", "KO", "IT"};

    void StartGame();
    void TryDeleteGame();
    void CancelDeleteGame();
    void DeleteGame();
    void AddLanguage();
    void ExitGame();
    void ShowCredits();

    /// Whether the saved creature has every body part, every leg and both antenna pairs.
    bool IsCompleteQuibo() const { return _complete; }
    bool IsJumping() const { return static_cast<bool>(_jump); }

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<Menu>& t);

private:
    Routine Jump();
    void SetButtonEnable(ui::Button* button, bool enable);
    void DisableInput();

    Ref<Rigidbody2D> _quiboRB;
    Color _disabledColor{0, 0, 0, 1};
    Color _disabledTextColor{0, 0, 0, 1};
    RoutineHandle _jump;
    bool _complete = false;
};

}  // namespace quibo
