#pragma once
// The interface language and the translated texts. One data file (assets/text/Localization.json)
// holds every key with its text per language code:
//   {"languages": ["ZH", ...], "texts": {"^t_newgame": {"ZH": "新游戏", "EN": "New Game", ...}}}
// Keys start with '^'. The codes known are ZH, TZH, JP, EN, FR, DE, ES, KO, IT and PL.
// The initial language follows the system's preferred locale when it is one of those
// (traditional Chinese for zh-Hant/TW/HK/MO), otherwise English. The table loads on first use.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quibo {

class Localization {
public:
    static const std::vector<std::string>& KnownCodes();

    /// Sets the language and tells every listener (each enabled localized text). An unknown code is refused
    /// with a warning and the language stays as it was.
    static bool SetLanguage(std::string_view code);
    static const std::string& CurrentLanguage();

    /// The key's text in the current language. A key that is missing, or not translated into the
    /// current language, gives the key itself and a warning line (once per key and language).
    static std::string Get(std::string_view key);
    static bool Has(std::string_view key, std::string_view code);
    static bool IsKey(std::string_view text) { return !text.empty() && text.front() == '^'; }

    /// Translates one localized text now (anything with a Refresh(), so that this service
    /// needs to know no UI class).
    template <class LocalizedText>
    static void Refresh(LocalizedText& text) {
        text.Refresh();
    }
    /// Tells every listener to translate its text again.
    static void RefreshAll();

    /// Loads the table from a file, replacing the current one; on bad data logs an error naming
    /// the file and keeps the table it had. The default file is loaded on first use.
    static bool Load(const std::string& path);
    /// The same from the file's text; `source` names it in the error lines.
    static bool LoadText(const std::string& text, const std::string& source);
    static std::string DefaultPath();
    /// The code for a locale name such as "zh_TW" or "fr-CA" ("" when not one of ours).
    static std::string CodeForLocale(std::string_view locale);
    /// The system's preferred language as one of our codes, or "EN".
    static std::string SystemLanguage();
    /// Every key in the table, sorted (tools and tests).
    static std::vector<std::string> Keys();

    /// Calls `onLanguageChange` on every language change until Unsubscribe(owner); one
    /// subscription per owner (subscribing again replaces it). Owners leave before they go.
    static void Subscribe(const void* owner, std::function<void()> onLanguageChange);
    static void Unsubscribe(const void* owner);
};

}  // namespace quibo
