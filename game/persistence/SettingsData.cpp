/*
 * Converts the settings to JSON text and back. Both directions go by the same five key names, so a
 * key renamed on one side only would silently load as its default. Reading checks each key's type
 * and hands over a result only when all of them pass.
 */
#include "game/persistence/SettingsData.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace quibo {

std::string SettingsData::ToJson() const {
    // The ordered variant keeps insertion order; plain nlohmann::json would sort the keys by name.
    nlohmann::ordered_json json;
    json["isFullScreen"] = isFullScreen;
    json["windowSize"] = windowSize;
    json["musicVolume"] = musicVolume;
    json["soundVolume"] = soundVolume;
    json["language"] = language;
    return json.dump();
}

bool SettingsData::FromJson(std::string_view text, SettingsData& out, std::string& error) {
    // With exceptions off, bad text yields a discarded value instead of a throw.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!json.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Filled apart from `out`, so a refusal halfway leaves the caller's settings untouched.
    SettingsData result;
    auto readInt = [&](const char* key, int32_t& field) {
        const auto it = json.find(key);
        if (it == json.end()) return true;
        // A number written as 100.0 parses as floating point and is refused.
        if (!it->is_number_integer() || *it < std::numeric_limits<int32_t>::min() ||
            *it > std::numeric_limits<int32_t>::max()) {
            error = std::string("\"") + key + "\" is not a 32-bit integer";
            return false;
        }
        field = it->get<int32_t>();
        return true;
    };
    if (const auto it = json.find("isFullScreen"); it != json.end()) {
        if (!it->is_boolean()) {
            error = "\"isFullScreen\" is not true or false";
            return false;
        }
        result.isFullScreen = it->get<bool>();
    }
    if (!readInt("windowSize", result.windowSize) || !readInt("musicVolume", result.musicVolume) ||
        !readInt("soundVolume", result.soundVolume)) {
        return false;
    }
    if (const auto it = json.find("language"); it != json.end()) {
        if (!it->is_string()) {
            error = "\"language\" is not a string";
            return false;
        }
        result.language = it->get<std::string>();
    }
    out = std::move(result);
    return true;
}

}  // namespace quibo
