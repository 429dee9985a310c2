#include "game/persistence/SaveSystem.h"

#include <mutex>
#include <regex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/SystemLanguage.h"
#include "game/persistence/SaveDataSerializer.h"

namespace quibo {

namespace {

// A slot file is small; anything far bigger is not ours and is not read into memory.
constexpr size_t kMaxSlotBytes = 16u << 20;
constexpr size_t kMaxSettingsBytes = 1u << 20;
constexpr int kMaxDamagedCopies = 1000;

struct Paths {
    std::mutex mutex;
    bool known = false;
    std::string player;
    std::string settings;
};
Paths& CachedPaths() {
    static Paths paths;
    return paths;
}
void EnsurePaths(Paths& p) {
    if (p.known) return;
    p.player = DataPaths::UserDataDir();
    p.settings = p.player + "/QuiboSettings.json";
    p.known = true;
}

struct SlotRead {
    bool readable = false;
    std::vector<uint8_t> bytes;
    SaveDecodeResult decoded;
    std::string error;  // why it is not a good record
};

SlotRead ReadSlot(const std::string& path) {
    SlotRead read;
    if (!FileSystem::ReadBinary(path, read.bytes, &read.error, kMaxSlotBytes)) return read;
    read.readable = true;
    read.decoded = SaveDataSerializer::Deserialize(read.bytes);
    if (read.decoded.status != SaveDecodeStatus::Ok) read.error = read.decoded.error;
    return read;
}

bool IsGood(const SlotRead& read) { return read.readable && read.decoded.status == SaveDecodeStatus::Ok; }

// Keeps a copy of a slot file that is not a good record, under a name no other copy has.
bool KeepDamagedCopy(const std::string& slot, const SlotRead& read, bool move, std::string& error) {
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        const std::string copy = slot + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (FileSystem::Exists(copy)) continue;
        if (move || !read.readable) return FileSystem::Rename(slot, copy, &error);
        if (!FileSystem::WriteDurably(copy, read.bytes, &error)) return false;
        Log::Warning("Kept a copy of the damaged save data. Path: " + copy);
        return true;
    }
    error = "too many damaged copies of " + slot;
    return false;
}

// Makes the current (good) slot file the backup without copying it when the file system
// allows a second name; the slot itself stays in place throughout.
bool KeepBackup(const std::string& slot, const std::string& backup, const SlotRead& read, std::string& error) {
    const std::string temp = backup + ".tmp";
    if (FileSystem::Exists(temp)) FileSystem::Delete(temp);
    if (!FileSystem::HardLink(slot, temp) && !FileSystem::WriteDurably(temp, read.bytes, &error)) return false;
    return FileSystem::Rename(temp, backup, &error);
}

}  // namespace

std::string SaveSystem::PlayerPath() {
    Paths& p = CachedPaths();
    std::lock_guard lock(p.mutex);
    EnsurePaths(p);
    return p.player;
}

std::string SaveSystem::SettingsPath() {
    Paths& p = CachedPaths();
    std::lock_guard lock(p.mutex);
    EnsurePaths(p);
    return p.settings;
}

void SaveSystem::ResetPaths() {
    Paths& p = CachedPaths();
    std::lock_guard lock(p.mutex);
    p.known = false;
}

std::string SaveSystem::SlotPath(int id, std::string_view postFix) {
    return PlayerPath() + "/Quibo" + std::string(postFix) + std::to_string(id) + ".sav";
}

std::string SaveSystem::BackupPath(int id, std::string_view postFix) { return SlotPath(id, postFix) + ".bak"; }

bool SaveSystem::SavePlayer(const SaveData& saveData, int id, std::string_view postFix) {
    const std::string dir = PlayerPath();
    const std::string slot = SlotPath(id, postFix);
    const std::string temp = slot + ".tmp";
    std::string error;
    auto fail = [&](const std::string& why) {
        if (FileSystem::Exists(temp)) FileSystem::Delete(temp);
        Log::Error("Save failed: " + why);
        return false;
    };

    if (!FileSystem::CreateDirectories(dir, &error)) return fail(error);
    const std::vector<uint8_t> bytes = SaveDataSerializer::Serialize(saveData);
    if (!FileSystem::WriteDurably(temp, bytes, &error)) return fail(error);

    if (FileSystem::Exists(slot)) {
        const SlotRead previous = ReadSlot(slot);
        if (IsGood(previous)) {
            if (!KeepBackup(slot, BackupPath(id, postFix), previous, error)) {
                // The new record is still written: a missing backup costs an older state only.
                Log::Warning("Could not keep the previous save data as backup: " + error);
            }
        } else if (!KeepDamagedCopy(slot, previous, false, error)) {
            return fail("could not keep a copy of the damaged save data: " + error);
        }
    }

    if (!FileSystem::Rename(temp, slot, &error)) return fail(error);
    if (!FileSystem::SyncDirectory(dir, &error)) return fail(error);
    Log::Info("Save Success!");
    return true;
}

std::optional<SaveData> SaveSystem::LoadPlayer(int id, std::string_view postFix) {
    const std::string slot = SlotPath(id, postFix);
    if (!FileSystem::Exists(slot)) {
        Log::Info("No " + std::string(postFix) + " save data");
        return std::nullopt;
    }
    SlotRead read = ReadSlot(slot);
    if (IsGood(read)) return std::move(read.decoded.data);
    if (read.readable && read.decoded.status == SaveDecodeStatus::NotSaveData) return std::nullopt;

    Log::Warning("Save data is damaged (" + read.error + "). Path: " + slot);
    const std::string backup = BackupPath(id, postFix);
    if (FileSystem::Exists(backup)) {
        SlotRead old = ReadSlot(backup);
        if (IsGood(old)) {
            Log::Warning("Loaded the backup save data. Path: " + backup);
            return std::move(old.decoded.data);
        }
        Log::Warning("The backup save data is damaged too (" + old.error + "). Path: " + backup);
    }
    return std::nullopt;
}

void SaveSystem::DeleteSave(int id, std::string_view postFix) {
    const std::string slot = SlotPath(id, postFix);
    const std::string backup = BackupPath(id, postFix);
    // The backup goes with its slot, so that a deleted game never comes back.
    if (FileSystem::Exists(backup)) {
        std::string error;
        if (!FileSystem::Delete(backup, &error)) Log::Error("Delete failed: " + error);
    }
    if (!FileSystem::Exists(slot)) {
        Log::Info("No " + std::string(postFix) + " save data to delete. Path: " + slot);
        return;
    }
    std::string error;
    const SlotRead read = ReadSlot(slot);
    const bool removed = IsGood(read) ? FileSystem::Delete(slot, &error) : KeepDamagedCopy(slot, read, true, error);
    if (!removed) {
        Log::Error("Delete failed: " + error);
        return;
    }
    FileSystem::SyncDirectory(FileSystem::DirectoryOf(slot));
    Log::Info("Delete Success! Path: " + slot);
}

bool SaveSystem::HasSaveData(int id, std::string_view postFix) { return FileSystem::Exists(SlotPath(id, postFix)); }

bool SaveSystem::SaveSettings(const SettingsData& settings) {
    std::string error;
    const std::string text = settings.ToJson();
    if (!FileSystem::CreateDirectories(PlayerPath(), &error) ||
        !FileSystem::ReplaceAtomically(SettingsPath(),
                                       {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, &error)) {
        Log::Error("Saving settings failed: " + error);
        return false;
    }
    return true;
}

SettingsData SaveSystem::LoadSettings() {
    const std::string path = SettingsPath();
    auto defaults = [] {
        SettingsData settings;
        settings.language = SystemLanguage::IsChinese(SystemLanguage::Current()) ? "ZH" : "EN";
        return settings;
    };
    if (!FileSystem::Exists(path)) {
        SettingsData settings = defaults();
        Log::Warning("No data and initialize one");
        return settings;
    }
    std::string text;
    std::string error;
    SettingsData settings;
    if (FileSystem::ReadText(path, text, &error, kMaxSettingsBytes) && SettingsData::FromJson(text, settings, error)) {
        return settings;
    }
    // The damaged file is left as it is: settings are only written when asked.
    Log::Warning("Settings data is damaged (" + error + "); using the defaults. Path: " + path);
    return defaults();
}

std::string SaveSystem::ProjectPath() {
    return std::regex_replace(DataPaths::ApplicationDataDir(), std::regex("/Assets$"), "");
}

}  // namespace quibo
