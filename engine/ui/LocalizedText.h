#pragma once
// Marks the Text on the same object as localized. When its text is a key ("^t_newgame"),
// a refresh replaces it by the translation in the current language and remembers the key,
// so a later language change translates it again. Text set by code that is not a key is
// left alone (and the remembered key is dropped). Refreshed when it is enabled and on
// every language change.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace quibo::ui {

class Text;

class LocalizedText : public Component {
public:
    static void Reflect(TypeBuilder<LocalizedText>& t);

    /// The key shown, or "" when the text is not localized.
    const std::string& Key() const { return _key; }
    /// Translates the text now (also on every language change while enabled).
    void Refresh();
    Text* GetText() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::string _key;
    std::string _shown;  // the translation last written, to tell it from text set by code
};

}  // namespace quibo::ui
