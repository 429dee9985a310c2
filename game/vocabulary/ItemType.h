#pragma once
// What a body slot holds. The numeric values are stored in save files and index the
// legs' item template lists, so they never change.
#include <cstdint>
#include <string_view>

#include "engine/core/FieldCodec.h"

namespace quibo {

enum class ItemType : int32_t { None=0, Glue, Torch, Hammer, Gun, Wing, Foot, Body, Stick, Antenna, Apple, Shell };

/// The enumerator's name ("Glue"), or nullptr for a value without a name.
const char* ItemTypeName(ItemType type);
/// Looks a name up exactly (case matters); leaves `out` alone and returns false when unknown.
bool ItemTypeFromName(std::string_view name, ItemType& out);

namespace detail {
inline constexpr const char* kItemTypeNames[] = {"None", "Glue",    "Torch",   "Hammer", "Gun",   "Wing",
                                                 "Foot", "Body",    "Stick",   "Antenna", "Apple", "Shell"};
}
// Scene data may name item kinds ("Glue") or give their numbers.
template <>
struct EnumNames<ItemType> {
    static constexpr const char* const* names = detail::kItemTypeNames;
    static constexpr int count = 12;
};

}  // namespace quibo
