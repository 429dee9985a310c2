#pragma once
// Owns the live save record of the running scene. Loads slot 0 (or copies the level's
// defaults) and repairs older records before any other start step; every change goes through
// SubmitSaveData, which applies it at once and marks the state dirty; only Save writes the
// file, and never once saving is forbidden.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "game/persistence/SaveData.h"

namespace quibo {

class SaveManager : public Component {
public:
    SaveData defaultSaveData;
    bool forbidSave = false;
    /// After every submitted change: the live record's markMask (nothing else reads it).
    std::vector<bool>* copy = nullptr;

    /// The scene's manager, searched once and cached until it is destroyed with its scene.
    static SaveManager* GetSaveManager();

    /// The live record. Read it freely; change it only through SubmitSaveData.
    SaveData& GetSaveData();
    template <class Operation>
    void SubmitSaveData(Operation&& operation) {
        EnsureStarted();
        operation(_saveData);
        copy = _saveData.markMask ? &*_saveData.markMask : nullptr;
        _isDirty = true;
    }
    bool IsDirty() const { return _isDirty; }
    /// Writes slot 0 unless saving is forbidden; the dirty flag clears only when the write held.
    void Save();
    void ForbidSaving() { forbidSave = true; }

    void Start() override;

    static void Reflect(TypeBuilder<SaveManager>& t);

private:
    void EnsureStarted();
    static Ref<SaveManager> _instance;
    SaveData _saveData;
    bool _isDirty = false;
    bool _started = false;
};

}  // namespace quibo
