/*
 * Works out the user's language from the locale environment variables. Current hands the name
 * found by LocaleName to FromLocale, which strips modifier and codeset, lowercases the remainder
 * and splits off the language; only for Chinese do the other subtags matter. Nothing is cached, so
 * each call to Current reads the environment again.
 */
#include "engine/platform/SystemLanguage.h"

#include <cctype>
#include <cstdlib>

namespace quibo {

namespace {
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

std::string SystemLanguage::LocaleName() {
    // The order is the precedence, and a variable set to an empty string is passed over like an
    // unset one.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0') return value;
    }
    return {};
}

Language SystemLanguage::Current() { return FromLocale(LocaleName()); }

Language SystemLanguage::FromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; BCP 47 style "zh-Hant-TW" is accepted too.
    std::string_view modifier;
    // The modifier is cut before the codeset, so a dot inside it cannot be mistaken for the start
    // of a codeset. "de_DE.UTF-8@euro" leaves "euro" here and "de_DE" after the next step.
    if (const size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const size_t dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
    const std::string name = Lower(locale);
    if (name.empty() || name == "c" || name == "posix") return Language::Unknown;

    std::string lang;
    std::string rest;
    if (const size_t sep = name.find_first_of("_-"); sep != std::string::npos) {
        lang = name.substr(0, sep);
        rest = name.substr(sep + 1);
    } else {
        lang = name;
    }

    if (lang == "zh") {
        const std::string mod = Lower(modifier);
        auto has = [&](std::string_view part) {
            // Matches a whole subtag of the region/script part ("hant", "tw").
            size_t pos = 0;
            // For "hant_tw" the passes compare "hant" and then "tw". After the last subtag pos
            // becomes size + 1, which ends the loop; an empty rest gets one harmless comparison
            // with an empty piece.
            while (pos <= rest.size()) {
                size_t end = rest.find_first_of("_-", pos);
                if (end == std::string::npos) end = rest.size();
                if (rest.compare(pos, end - pos, part) == 0) return true;
                pos = end + 1;
            }
            return false;
        };
        if (has("hant") || mod == "hant" || has("tw") || has("hk") || has("mo")) return Language::ChineseTraditional;
        if (has("hans") || mod == "hans" || has("cn") || has("sg") || has("my")) return Language::ChineseSimplified;
        return Language::Chinese;
    }
    if (lang == "en") return Language::English;
    if (lang == "ja") return Language::Japanese;
    if (lang == "ko") return Language::Korean;
    if (lang == "fr") return Language::French;
    if (lang == "de") return Language::German;
    if (lang == "es") return Language::Spanish;
    if (lang == "it") return Language::Italian;
    // A locale is set but its language has no value of its own, as with "pt_BR".
    return Language::Other;
}

}  // namespace quibo
