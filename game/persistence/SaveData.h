#pragma once
// All progress of one game: the record kept in the save slot file.
// The fields are declared in the order the slot file stores them; keep it so.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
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

    static constexpr int fieldCount = 22;
    static constexpr std::array<std::string_view, fieldCount> fieldNames = {
        "playerPositionX", "playerPositionY", "bodyStates", "legStates", "itemTypes", "wingState",
        "shellCount", "isNewlyQuibo", "isRock1Dropped", "isRockGroupDropped", "isTailDropped",
        "firstHasBeenBroken", "targetStates", "vineGroupStates", "stoneStates", "itemPickerStates",
        "itemPickerPositionsX", "itemPickerPositionsY", "flagID", "mapMask", "markMask", "unlockedHints"};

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

}  // namespace quibo
