#include "game/persistence/SaveManager.h"

#include "engine/core/Scene.h"
#include "game/persistence/SaveDataCodec.h"
#include "game/persistence/SaveSystem.h"

namespace quibo {

Ref<SaveManager> SaveManager::_instance;

SaveManager* SaveManager::GetSaveManager() {
    if (SaveManager* cached = _instance.Get()) return cached;
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    SaveManager* found = scene->FindObjectOfType<SaveManager>(true);
    _instance = Ref<SaveManager>(found);
    return found;
}

SaveData& SaveManager::GetSaveData() {
    EnsureStarted();
    return _saveData;
}

void SaveManager::Start() { EnsureStarted(); }

// Runs once, at the manager's start step (first of all start steps), or earlier if another
// component asks for the record first.
void SaveManager::EnsureStarted() {
    if (_started) return;
    _started = true;
    _isDirty = false;
    std::optional<SaveData> loaded = SaveSystem::LoadPlayer(0, "");
    _saveData = loaded ? std::move(*loaded) : SaveData::FromDefaults(defaultSaveData);

    // A record from an older level with fewer pickers: keep its entries, add false ones,
    // and forget the shells (the stack may refer to pickers that did not exist then).
    size_t defaultPickers = defaultSaveData.itemPickerStates ? defaultSaveData.itemPickerStates->size() : 0;
    size_t livePickers = _saveData.itemPickerStates ? _saveData.itemPickerStates->size() : 0;
    if (livePickers < defaultPickers) {
        std::vector<bool> grown(defaultPickers, false);
        for (size_t i = 0; i < livePickers; ++i) grown[i] = (*_saveData.itemPickerStates)[i];
        _saveData.itemPickerStates = std::move(grown);
        _saveData.shellCount = 0;
    }
    if (!_saveData.markMask || _saveData.markMask->empty()) _saveData.markMask = defaultSaveData.markMask;
    if (!_saveData.itemPickerPositionsX || _saveData.itemPickerPositionsX->empty())
        _saveData.itemPickerPositionsX = defaultSaveData.itemPickerPositionsX;
    if (!_saveData.itemPickerPositionsY || _saveData.itemPickerPositionsY->empty())
        _saveData.itemPickerPositionsY = defaultSaveData.itemPickerPositionsY;
    // Saves come in play (a flag, a pickup): the writer is made ready here, at the scene's load.
    if (!forbidSave) SaveSystem::PrepareSlot(_saveData, 0, "");
}

void SaveManager::Save() {
    if (forbidSave) return;
    EnsureStarted();
    if (SaveSystem::SavePlayer(_saveData, 0, "")) _isDirty = false;
}

void SaveManager::Reflect(TypeBuilder<SaveManager>& t) {
    t.Field("defaultSaveData", &SaveManager::defaultSaveData)
        .Field("forbidSave", &SaveManager::forbidSave)
        .Property("IsDirty", &SaveManager::IsDirty)
        .Operation("Save", &SaveManager::Save)
        .Operation("ForbidSaving", &SaveManager::ForbidSaving)
        .ExecutionOrder(-1000);
}

}  // namespace quibo
