/*
 * Swaps a key in the neighbouring Text for its translation, keeping the key and the string
 * written. Refresh compares the Text with that string to tell its own output from text assigned
 * since. Enabling subscribes to language changes, and disabling ends that.
 */
#include "engine/ui/LocalizedText.h"

#include "engine/core/Log.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Text.h"

namespace quibo::ui {

void LocalizedText::Reflect(TypeBuilder<LocalizedText>& t) { t.Property("Key", &LocalizedText::Key); }

Text* LocalizedText::GetText() const { return GetComponent<Text>(); }

void LocalizedText::Refresh() {
    Text* text = GetText();
    if (!text) {
        Log::Warning("LocalizedText without a Text on " + GetObject().Path());
        return;
    }
    if (!_key.empty() && text->text == _shown) {
        // Still showing our translation: translate the same key again.
    } else if (Localization::IsKey(text->text)) {
        _key = text->text;
    } else {
        // Forgetting both keeps a later language change from overwriting this text.
        _key.clear();
        _shown.clear();
        return;
    }
    _shown = Localization::Get(_key);
    text->text = _shown;
}

void LocalizedText::OnEnable() {
    Localization::Subscribe(this, [this] { Refresh(); });
    Refresh();
}

void LocalizedText::OnDisable() { Localization::Unsubscribe(this); }

}  // namespace quibo::ui
