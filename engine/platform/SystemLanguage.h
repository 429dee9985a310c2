#pragma once
// The language the user runs the system in, taken from the POSIX locale environment.
#include <string>
#include <string_view>

namespace quibo {

enum class Language {
    Unknown,  // no locale set, or the "C"/"POSIX" locale
    Chinese,  // Chinese without a script or region that tells which
    ChineseSimplified,
    ChineseTraditional,
    English,
    Japanese,
    Korean,
    French,
    German,
    Spanish,
    Italian,
    Other,
};

class SystemLanguage {
public:
    /// The system language from the first non-empty of LC_ALL, LC_MESSAGES and LANG.
    static Language Current();
    /// The locale name that Current() reads ("" when none is set).
    static std::string LocaleName();
    /// Parses a locale name such as "zh_TW.UTF-8", "de_DE@euro", "zh-Hant" or "C".
    static Language FromLocale(std::string_view locale);
    static bool IsChinese(Language language) {
        return language == Language::Chinese || language == Language::ChineseSimplified ||
               language == Language::ChineseTraditional;
    }
};

}  // namespace quibo
