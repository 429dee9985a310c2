#pragma once
// Display and sound settings, kept in a small JSON file of their own.
#include <cstdint>
#include <string>
#include <string_view>

namespace quibo {

class SettingsData {
public:
    bool isFullScreen = true;
    int32_t windowSize = 1;
    int32_t musicVolume = 100;
    int32_t soundVolume = 100;
    std::string language = "EN";  // one of the title menu's language codes

    /// One line, no extra whitespace, keys in declared order.
    std::string ToJson() const;
    /// Takes the five keys by name; a key that is missing keeps its default. Refuses text that
    /// is not a JSON object or a key of the wrong type, with the reason in `error`.
    static bool FromJson(std::string_view text, SettingsData& out, std::string& error);

    bool operator==(const SettingsData&) const = default;
};

}  // namespace quibo
