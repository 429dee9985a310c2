#pragma once
// All progress of one game: the record kept in the save slot file.
// The fields are declared in the order the slot file stores them; keep it so. Each is named
// once more, in saveDataFields: the slot file's writer and reader, the JSON dump and load and
// the member type table all walk that list, so a new field is added there and nowhere else.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "game/vocabulary/ItemType.h"

namespace quibo {

/// An array field that may be absent (distinct from present and empty, as in the slot file).
template <typename T>
using SaveArray = std::optional<std::vector<T>>;

class SaveData {
public:
    float playerPositionX = 0.0f;         // world position of the last checkpoint flag touched
    float playerPositionY = 0.0f;
    SaveArray<bool> bodyStates;           // index = BodyType 0-2 (head, chest, tail)
    SaveArray<bool> legStates;            // index = leg index (BodyType - 3)
    SaveArray<ItemType> itemTypes;        // index = BodyType
    int32_t wingState = 0;                // 0 none, 1 first pair, 2 second pair
    int32_t shellCount = 0;               // 0-3
    bool isNewlyQuibo = false;
    bool isRock1Dropped = false;
    bool isRockGroupDropped = false;
    bool isTailDropped = false;
    bool firstHasBeenBroken = false;
    SaveArray<bool> targetStates;         // index = target id; true: broken
    SaveArray<bool> vineGroupStates;      // index = vine group id; true: burnt
    SaveArray<bool> stoneStates;          // index = stone id; true: broken
    SaveArray<bool> itemPickerStates;     // index = picker id; true: taken and hidden
    SaveArray<float> itemPickerPositionsX;
    SaveArray<float> itemPickerPositionsY;
    int32_t flagID = 0;                   // the last checkpoint flag touched
    SaveArray<bool> mapMask;              // 64 x 64 explored cells, index x*64 + y
    SaveArray<bool> markMask;             // 256 x 256 drawing, index x*256 + y
    SaveArray<int32_t> unlockedHints;     // replaced as a whole on every change

    /// The field table's length and names (saveDataFields, below), for readers that go by name.
    static constexpr int fieldCount = 22;
    static const std::array<std::string_view, fieldCount> fieldNames;

    /// Every field absent, zero or false.
    SaveData() = default;

    /// The live record of a new game made from the level's defaults: every field of
    /// `defaultSaveData` except the picker positions, which stay absent until the save
    /// manager's start-up fills them in.
    /// (A named function rather than the copy constructor, so that ordinary copies of a
    /// record stay whole.)
    static SaveData FromDefaults(const SaveData& defaultSaveData);

    bool operator==(const SaveData&) const = default;
};

/// One field of the record: its name in the slot file (and the JSON dump) and its member.
template <typename T>
struct SaveField {
    using Type = T;
    std::string_view name;
    T SaveData::*member;
};

/// Every field of the record, in the slot file's order.
inline constexpr std::tuple saveDataFields{
    SaveField<float>{"playerPositionX", &SaveData::playerPositionX},
    SaveField<float>{"playerPositionY", &SaveData::playerPositionY},
    SaveField<SaveArray<bool>>{"bodyStates", &SaveData::bodyStates},
    SaveField<SaveArray<bool>>{"legStates", &SaveData::legStates},
    SaveField<SaveArray<ItemType>>{"itemTypes", &SaveData::itemTypes},
    SaveField<int32_t>{"wingState", &SaveData::wingState},
    SaveField<int32_t>{"shellCount", &SaveData::shellCount},
    SaveField<bool>{"isNewlyQuibo", &SaveData::isNewlyQuibo},
    SaveField<bool>{"isRock1Dropped", &SaveData::isRock1Dropped},
    SaveField<bool>{"isRockGroupDropped", &SaveData::isRockGroupDropped},
    SaveField<bool>{"isTailDropped", &SaveData::isTailDropped},
    SaveField<bool>{"firstHasBeenBroken", &SaveData::firstHasBeenBroken},
    SaveField<SaveArray<bool>>{"targetStates", &SaveData::targetStates},
    SaveField<SaveArray<bool>>{"vineGroupStates", &SaveData::vineGroupStates},
    SaveField<SaveArray<bool>>{"stoneStates", &SaveData::stoneStates},
    SaveField<SaveArray<bool>>{"itemPickerStates", &SaveData::itemPickerStates},
    SaveField<SaveArray<float>>{"itemPickerPositionsX", &SaveData::itemPickerPositionsX},
    SaveField<SaveArray<float>>{"itemPickerPositionsY", &SaveData::itemPickerPositionsY},
    SaveField<int32_t>{"flagID", &SaveData::flagID},
    SaveField<SaveArray<bool>>{"mapMask", &SaveData::mapMask},
    SaveField<SaveArray<bool>>{"markMask", &SaveData::markMask},
    SaveField<SaveArray<int32_t>>{"unlockedHints", &SaveData::unlockedHints},
};
static_assert(std::tuple_size_v<decltype(saveDataFields)> == SaveData::fieldCount);

/// Calls `visit(index, field)` for every field in order; stops early when `visit` returns false
/// (a visitor that returns nothing sees every field). Returns whether every call went on.
template <typename Visit>
constexpr bool ForEachSaveField(Visit&& visit) {
    return std::apply(
        [&](const auto&... field) {
            int index = 0;
            auto one = [&](const auto& f) {
                if constexpr (std::is_void_v<decltype(visit(index, f))>) {
                    visit(index++, f);
                    return true;
                } else {
                    return static_cast<bool>(visit(index++, f));
                }
            };
            return (one(field) && ...);
        },
        saveDataFields);
}

inline const std::array<std::string_view, SaveData::fieldCount> SaveData::fieldNames = [] {
    std::array<std::string_view, SaveData::fieldCount> names{};
    ForEachSaveField([&](int i, const auto& field) { names[static_cast<size_t>(i)] = field.name; });
    return names;
}();

}  // namespace quibo
