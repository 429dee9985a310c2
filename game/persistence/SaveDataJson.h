#pragma once
// SaveData as JSON, for inspecting and hand-making slot files (the quibo-save tool).
// Keys are the 22 field names in declared order; arrays are JSON arrays or null when
// absent; item types are names, or numbers where a value has no name. Finite floats are
// numbers that read back to the same 32-bit value; NaN and the infinities, which JSON
// lacks, are the strings "NaN", "Infinity" and "-Infinity" ("NaN(0x7fc00001)" keeps an
// unusual NaN's bits).
#include <string>
#include <string_view>

#include "game/persistence/SaveData.h"

namespace quibo {

class SaveDataJson {
public:
    /// One field per line indented by `indent`; a negative indent gives a single line.
    static std::string ToJson(const SaveData& data, int indent = 2);
    /// Needs every one of the 22 keys and no others, each with a value of its field's type.
    static bool FromJson(std::string_view text, SaveData& out, std::string& error);
};

}  // namespace quibo
