#pragma once
// Small helpers for the creature's and pickers' reads and writes of the live save record.
// Arrays in a record may be absent or shorter than the index asked for (an older save, a
// level with more pickers than the defaults): reads fall back, writes grow the array.
#include "game/persistence/SaveData.h"
#include "game/persistence/SaveManager.h"

namespace quibo::saveslots {

template <class T>
T At(const SaveArray<T>& array, int index, T fallback) {
    if (!array || index < 0 || index >= static_cast<int>(array->size())) return fallback;
    return (*array)[static_cast<std::size_t>(index)];
}

template <class T>
void Set(SaveArray<T>& array, int index, T value) {
    if (index < 0) return;
    if (!array) array.emplace();
    if (index >= static_cast<int>(array->size())) array->resize(static_cast<std::size_t>(index) + 1, T{});
    (*array)[static_cast<std::size_t>(index)] = value;
}

/// Submits `change` to the scene's save manager; without one (a bare test scene) nothing is saved.
template <class Change>
void Submit(Change&& change) {
    if (SaveManager* manager = SaveManager::GetSaveManager()) manager->SubmitSaveData(std::forward<Change>(change));
}

/// The live record, or nullptr without a save manager.
inline SaveData* Live() {
    SaveManager* manager = SaveManager::GetSaveManager();
    return manager ? &manager->GetSaveData() : nullptr;
}

}  // namespace quibo::saveslots
