#pragma once
// SaveData as a tunable field (a level's defaults record in scene data). Any of the 22 keys
// may be left out (absent, 0 or false). Long uniform arrays may be written
// {"fill": false, "count": 4096}, which is also how the state dump shows them.
#include "engine/core/FieldCodec.h"
#include "game/persistence/SaveData.h"

namespace quibo {

template <>
struct FieldCodec<SaveData> {
    static nlohmann::json Write(const SaveData& data, SaveContext& ctx);
    static void Read(SaveData& data, const nlohmann::json& j, LoadContext& ctx);
};

}  // namespace quibo
