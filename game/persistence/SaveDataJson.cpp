/*
 * Turns a save record into JSON text and back by walking the shared field list and picking a
 * converter from each field's C++ type. On the way in, each converter either fills its output and
 * returns true, or sets `why` and returns false. FromJson then puts the field's name in front of
 * that reason.
 */
#include "game/persistence/SaveDataJson.h"

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <nlohmann/json.hpp>

namespace quibo {

namespace {

using Json = nlohmann::ordered_json;

// The bit pattern written as plain "NaN"; a NaN with other bits is written with them in hex, so
// that they survive the round trip.
constexpr uint32_t kCanonicalNaN = 0x7fc00000u;

Json FloatToJson(float f) {
    if (std::isnan(f)) {
        const uint32_t bits = std::bit_cast<uint32_t>(f);
        if (bits == kCanonicalNaN) return "NaN";
        char text[32];
        std::snprintf(text, sizeof text, "NaN(0x%08" PRIx32 ")", bits);
        return text;
    }
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back as this float, as a double, so that the JSON shows
    // "0.1" rather than the double nearest to the float.
    char text[64];
    // to_chars adds no terminator, which strtod needs. For 0.1f the text is "0.1", and the double
    // read from it narrows back to the same float.
    const auto end = std::to_chars(text, text + sizeof text, f).ptr;
    *end = '\0';
    const double shortest = std::strtod(text, nullptr);
    // The sign is compared separately because -0.0 == 0.0. If the text reads back differently, as
    // under a locale with a decimal comma, the exact widened double is returned instead.
    if (static_cast<float>(shortest) == f && std::signbit(shortest) == std::signbit(f)) return shortest;
    return static_cast<double>(f);
}

bool FloatFromJson(const Json& json, float& out, std::string& why) {
    if (json.is_string()) {
        const std::string s = json.get<std::string>();
        if (s == "NaN") {
            out = std::bit_cast<float>(kCanonicalNaN);
            return true;
        }
        if (s == "Infinity" || s == "-Infinity") {
            out = s[0] == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
            return true;
        }
        unsigned bits = 0;
        char tail = 0;
        // Text after the closing bracket would fill `tail` and make the count 2. The isnan test
        // refuses the bits of an ordinary number, such as 0x3f800000, which is 1.0.
        if (std::sscanf(s.c_str(), "NaN(0x%8x)%c", &bits, &tail) == 1 && std::isnan(std::bit_cast<float>(static_cast<uint32_t>(bits)))) {
            out = std::bit_cast<float>(static_cast<uint32_t>(bits));
            return true;
        }
        why = "\"" + s + "\" is not a number";
        return false;
    }
    if (!json.is_number()) {
        why = "not a number";
        return false;
    }
    const double d = json.get<double>();
    const auto f = static_cast<float>(d);
    // A number such as 1e39 narrows to infinity and is refused; infinities are accepted only as
    // strings.
    if (std::isinf(f)) {
        why = "out of range for a 32-bit float";
        return false;
    }
    out = f;
    return true;
}

bool IntFromJson(const Json& json, int32_t& out, std::string& why) {
    if (!json.is_number_integer()) {
        why = "not an integer";
        return false;
    }
    // Each form is compared in its own type: 18446744073709551615 read as int64_t would turn into
    // -1 and pass.
    if (json.is_number_unsigned() ? json.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                                  : (json.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                     json.get<int64_t>() > std::numeric_limits<int32_t>::max())) {
        why = "out of range for a 32-bit integer";
        return false;
    }
    out = json.get<int32_t>();
    return true;
}

bool BoolFromJson(const Json& json, bool& out, std::string& why) {
    if (!json.is_boolean()) {
        why = "not true or false";
        return false;
    }
    out = json.get<bool>();
    return true;
}

bool ItemFromJson(const Json& json, ItemType& out, std::string& why) {
    if (json.is_string()) {
        if (ItemTypeFromName(json.get<std::string>(), out)) return true;
        why = "\"" + json.get<std::string>() + "\" is not an item type";
        return false;
    }
    int32_t value = 0;
    if (!IntFromJson(json, value, why)) {
        why = "not an item type name or number";
        return false;
    }
    // Numbers without a name are accepted, since ArrayToJson writes them for such values.
    out = static_cast<ItemType>(value);
    return true;
}

template <typename T>
Json ArrayToJson(const SaveArray<T>& array) {
    // Absent becomes null, while present but empty becomes [].
    if (!array) return nullptr;
    Json out = Json::array();
    for (const T value : *array) {
        if constexpr (std::is_same_v<T, float>) {
            out.push_back(FloatToJson(value));
        } else if constexpr (std::is_same_v<T, ItemType>) {
            if (const char* name = ItemTypeName(value)) out.push_back(name);
            else out.push_back(static_cast<int32_t>(value));
        } else {
            out.push_back(value);
        }
    }
    return out;
}

template <typename T, typename Parse>
bool ArrayFromJson(const Json& json, SaveArray<T>& out, Parse parse, std::string& why) {
    if (json.is_null()) {
        out.reset();
        return true;
    }
    if (!json.is_array()) {
        why = "not an array or null";
        return false;
    }
    std::vector<T> values;
    values.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        // Parsed into a local because a vector<bool> cannot hand out a bool& to its elements.
        T value{};
        if (!parse(json[i], value, why)) {
            why = "element " + std::to_string(i) + ": " + why;
            return false;
        }
        values.push_back(value);
    }
    out = std::move(values);
    return true;
}

}  // namespace

std::string SaveDataJson::ToJson(const SaveData& d, int indent) {
    // The ordered JSON type keeps insertion order, so the keys come out in declared order.
    Json j = Json::object();
    ForEachSaveField([&](int, const auto& field) {
        const auto& v = d.*field.member;
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) j[std::string(field.name)] = FloatToJson(v);
        else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, bool>) j[std::string(field.name)] = v;
        else j[std::string(field.name)] = ArrayToJson(v);
    });
    if (indent < 0) return j.dump();
    // One field per line, each value compact: a mask of 65536 entries stays one line.
    std::string out = "{";
    const std::string pad(static_cast<size_t>(indent), ' ');
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        out += first ? "\n" : ",\n";
        first = false;
        out += pad + Json(it.key()).dump() + ": " + it.value().dump();
    }
    out += "\n}";
    return out;
}

bool SaveDataJson::FromJson(std::string_view text, SaveData& out, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "the JSON is not an object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const std::string_view name : SaveData::fieldNames) known = known || it.key() == name;
        if (!known) {
            error = "unknown key \"" + it.key() + "\"";
            return false;
        }
    }
    // Filled apart from `out`, which therefore stays untouched on failure.
    SaveData d;
    std::string why;
    // Declared outside the walk, which stops at the first failure, so it still names the failing
    // field.
    std::string key;
    const bool ok = ForEachSaveField([&](int, const auto& field) {
        key = field.name;
        const auto it = j.find(key);
        if (it == j.end()) {
            why = "missing";
            return false;
        }
        auto& v = d.*field.member;
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) return FloatFromJson(*it, v, why);
        else if constexpr (std::is_same_v<T, int32_t>) return IntFromJson(*it, v, why);
        else if constexpr (std::is_same_v<T, bool>) return BoolFromJson(*it, v, why);
        else if constexpr (std::is_same_v<T, SaveArray<bool>>) return ArrayFromJson(*it, v, BoolFromJson, why);
        else if constexpr (std::is_same_v<T, SaveArray<float>>) return ArrayFromJson(*it, v, FloatFromJson, why);
        else if constexpr (std::is_same_v<T, SaveArray<int32_t>>) return ArrayFromJson(*it, v, IntFromJson, why);
        else return ArrayFromJson(*it, v, ItemFromJson, why);
    });
    if (!ok) {
        error = "\"" + key + "\": " + why;
        return false;
    }
    out = std::move(d);
    return true;
}

}  // namespace quibo
