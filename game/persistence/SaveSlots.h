#pragma once
// Small helpers for the creature's and pickers' reads and writes of the live save record.
// Arrays in a record may be absent or shorter than the index asked for (an older save, a
// level with more pickers than the defaults): reads fall back, writes grow the array.
#include <string>

#include "engine/core/Scene.h"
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

/// A scene check for a component whose `id` indexes `states` of the record: the level's
/// defaults give every such object its entry, and an id past them would grow the saved arrays
/// to its size (a save too big for its file is refused, and the progress with it). A scene
/// without a save manager saves nothing and is not checked.
inline void CheckId(const Scene& scene, int id, SaveArray<bool> SaveData::*states, const char* things, LoadContext& ctx) {
    const SaveManager* manager = scene.FindObjectOfType<SaveManager>(true);
    if (!manager) return;
    const SaveArray<bool>& array = manager->defaultSaveData.*states;
    const int count = array ? static_cast<int>(array->size()) : 0;
    if (id < 0 || id >= count)
        ctx.FailAt("id", std::to_string(id) + " is not one of this level's " + things + ": its save record's defaults have " +
                             (count == 0 ? std::string("none") : "ids 0 to " + std::to_string(count - 1)));
}

/// The live record, or nullptr without a save manager.
inline SaveData* Live() {
    SaveManager* manager = SaveManager::GetSaveManager();
    return manager ? &manager->GetSaveData() : nullptr;
}

}  // namespace quibo::saveslots
