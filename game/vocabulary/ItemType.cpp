/*
 * Converts item kinds to and from their names through one table, where a name's position is its
 * enum value, so the order must match ItemType.
 */
#include "game/vocabulary/ItemType.h"

#include <array>

namespace quibo {

namespace {
constexpr std::array<const char*, 12> kNames = {
    "None", "Glue", "Torch", "Hammer", "Gun", "Wing", "Foot", "Body", "Stick", "Antenna", "Apple", "Shell"};
}

const char* ItemTypeName(ItemType type) {
    const auto value = static_cast<int32_t>(type);
    if (value < 0 || value >= static_cast<int32_t>(kNames.size())) return nullptr;
    return kNames[static_cast<size_t>(value)];
}

bool ItemTypeFromName(std::string_view name, ItemType& out) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        // "None" counts as a known name: it matches at 0 and returns true.
        if (name == kNames[i]) {
            out = static_cast<ItemType>(i);
            return true;
        }
    }
    return false;
}

}  // namespace quibo
