#pragma once
// The nine slots of the creature. The value indexes the creature's slot array and the save
// record's itemTypes; 0-2 index bodyStates; for legs, value - 3 is the leg index.
#include <cstdint>

#include "engine/core/FieldCodec.h"

namespace quibo {

enum class BodyType : int32_t { Head = 0, Chest, Tail, L1, R1, L2, R2, L3, R3 };

constexpr int kBodyTypeCount = 9;
constexpr int kLegCount = 6;

/// "Head", "Chest", ... exactly as the body part objects are named; "" for a value out of range.
const char* BodyTypeName(BodyType type);
constexpr bool IsLeg(BodyType type) { return static_cast<int>(type) >= 3 && static_cast<int>(type) <= 8; }
/// Leg index 0..5 for L1..R3, -1 otherwise.
constexpr int LegIndex(BodyType type) { return IsLeg(type) ? static_cast<int>(type) - 3 : -1; }
constexpr BodyType LegBodyType(int legIndex) { return static_cast<BodyType>(legIndex + 3); }
/// Left legs have even leg indices.
constexpr bool IsLeftLeg(int legIndex) { return legIndex % 2 == 0; }
/// Legs 2 and up use the bi-leg sprites and draw one sorting step behind.
constexpr bool IsBiLeg(int legIndex) { return legIndex >= 2; }

namespace detail {
inline constexpr const char* kBodySlotNames[] = {"Head", "Chest", "Tail", "L1", "R1", "L2", "R2", "L3", "R3"};
}
template <>
struct EnumNames<BodyType> {
    static constexpr const char* const* names = detail::kBodySlotNames;
    static constexpr int count = kBodyTypeCount;
};

}  // namespace quibo
