/*
 * Converts a save record to and from scene JSON by way of SaveDataJson's text form. Writing folds
 * long uniform arrays into a fill and count pair. Reading lays the given keys over a blank record,
 * unfolds such pairs and leaves the type checks to FromJson.
 */
#include "game/persistence/SaveDataCodec.h"

#include "game/persistence/SaveDataJson.h"

namespace quibo {

using json = nlohmann::json;

namespace {
constexpr size_t kFillThreshold = 16;

// Every field at its "nothing" value, so that scene data may name only what it sets.
json Blank() {
    json b = json::object();
    SaveData empty;
    return json::parse(SaveDataJson::ToJson(empty, -1));
}
}  // namespace

json FieldCodec<SaveData>::Write(const SaveData& data, SaveContext&) {
    json j = json::parse(SaveDataJson::ToJson(data, -1));
    for (auto& [key, value] : j.items()) {
        // The length test also passes over empty arrays, so value[0] below exists.
        if (!value.is_array() || value.size() < kFillThreshold) continue;
        bool uniform = true;
        for (const auto& e : value)
            if (e != value[0]) {
                uniform = false;
                break;
            }
        if (uniform) value = json{{"fill", value[0]}, {"count", value.size()}};
    }
    return j;
}

void FieldCodec<SaveData>::Read(SaveData& data, const json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected an object with save record fields");
    json full = Blank();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!full.contains(it.key())) ctx.Fail("unknown save record field \"" + it.key() + "\"");
        json value = it.value();
        if (value.is_object()) {
            // The count is capped at 1048576 before an array is sized from it; the larger of the
            // two masks needs 65536.
            if (!value.contains("fill") || !value.contains("count") || !value["count"].is_number_unsigned() ||
                value["count"].get<size_t>() > 1u << 20)
                ctx.Fail(it.key() + ": expected {\"fill\": value, \"count\": n}");
            value = json(value["count"].get<size_t>(), value["fill"]);
        }
        full[it.key()] = value;
    }
    std::string error;
    if (!SaveDataJson::FromJson(full.dump(), data, error)) ctx.Fail(error);
}

}  // namespace quibo
