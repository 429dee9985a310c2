/*
 * Copies the whole defaults record, then makes both picker position arrays absent again.
 */
#include "game/persistence/SaveData.h"

namespace quibo {

SaveData SaveData::FromDefaults(const SaveData& defaultSaveData) {
    SaveData data = defaultSaveData;
    data.itemPickerPositionsX.reset();
    data.itemPickerPositionsY.reset();
    return data;
}

}  // namespace quibo
