#include "game/persistence/SaveSystem.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <regex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/platform/DataDirectoryLock.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/SystemLanguage.h"
#include "game/persistence/SaveDataSerializer.h"

namespace quibo {

namespace {

constexpr size_t kMaxSlotBytes = SaveSystem::maxSlotBytes;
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

// The slot file this process last wrote or read as a good record, by identity, so that a
// save need not read and check its own previous file again before keeping it as backup.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = -1;
    bool operator==(const FileIdentity&) const = default;
};
struct KnownGood {
    std::mutex mutex;
    std::string path;
    FileIdentity identity;
};
KnownGood& LastKnownGood() {
    static KnownGood known;
    return known;
}
bool Identify(const std::string& path, FileIdentity& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = {st.st_dev, st.st_ino, st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}
void RememberGood(const std::string& path) {
    KnownGood& known = LastKnownGood();
    std::lock_guard lock(known.mutex);
    known.path.clear();
    if (Identify(path, known.identity)) known.path = path;
}
void ForgetGood() {
    KnownGood& known = LastKnownGood();
    std::lock_guard lock(known.mutex);
    known.path.clear();
}
bool IsKnownGood(const std::string& path) {
    FileIdentity now;
    if (!Identify(path, now)) return false;
    KnownGood& known = LastKnownGood();
    std::lock_guard lock(known.mutex);
    return known.path == path && known.identity == now;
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

// Keeps a copy of a slot file that is not a good record, under a name no other copy has:
// a second name for the file where possible (the slot is only ever replaced by rename, so
// the copy stays as it is), else a copy of its bytes, else the file itself moved aside.
// With `move` the slot file always goes.
bool KeepDamagedCopy(const std::string& slot, bool move, std::string& error) {
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        const std::string copy = slot + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (FileSystem::Exists(copy)) continue;
        bool kept = false;
        if (move) {
            kept = FileSystem::Rename(slot, copy, &error);
        } else if (FileSystem::HardLink(slot, copy)) {
            kept = true;
        } else {
            std::vector<uint8_t> bytes;
            kept = FileSystem::ReadBinary(slot, bytes, nullptr, kMaxSlotBytes)
                       ? FileSystem::WriteDurably(copy, bytes, &error)
                       : FileSystem::Rename(slot, copy, &error);
        }
        if (kept) Log::Warning("Kept a copy of the damaged save data. Path: " + copy);
        return kept;
    }
    error = "too many damaged copies of " + slot;
    return false;
}

// Makes the current (good) slot file the backup: a second name for it (or, where the file
// system has no hard links, a copy of its bytes) is made under a temporary name (`temp`, whose
// storage is reused) and renamed over the old backup, so that one good backup or the other
// exists at every instant. The slot itself stays in place throughout.
bool KeepBackup(const std::string& slot, const std::string& backup, std::string& temp, std::string& error) {
    FileSystem::TemporaryPathFor(backup, temp);
    bool made = FileSystem::HardLink(slot, temp);
    if (!made) {
        std::vector<uint8_t> bytes;
        made = FileSystem::ReadBinary(slot, bytes, &error, kMaxSlotBytes) && FileSystem::WriteDurably(temp, bytes, &error);
    }
    if (made && FileSystem::Rename(temp, backup, &error)) return true;
    if (FileSystem::Exists(temp)) FileSystem::Delete(temp);
    return false;
}

// Takes the data directory for this process and clears the temporary files that a killed
// writer of this slot or its backup left: while we hold the directory, no one else is writing
// them. Asks the heap for nothing unless there is a leftover to remove.
bool TakeDirectory(const std::string& dir, const std::string& slot, const std::string& backup, std::string& error) {
    if (!DataDirectoryLock::Acquire(dir, &error)) return false;
    auto nameOf = [](const std::string& path) { return std::string_view(path).substr(path.rfind('/') + 1); };
    const std::string_view slotName = nameOf(slot), backupName = nameOf(backup);
    FileSystem::ForEachName(dir, [&](std::string_view name) {
        if (FileSystem::IsTemporaryFor(name, slotName) || FileSystem::IsTemporaryFor(name, backupName)) {
            FileSystem::Delete(dir + "/" + std::string(name));
        }
    });
    return true;
}

// What one slot's saves reuse from the last: its paths, the storage of its temporary names and
// of the record's bytes. Saves happen during play (a flag touched, an item picked up), and
// once a slot has been written a save asks the heap for nothing.
struct SlotWriter {
    int id = 0;
    std::string postFix;
    std::string dir, slot, backup;
    std::string temp, backupTemp;
    std::vector<uint8_t> bytes;
};
struct SlotWriters {
    std::mutex mutex;  // held for a whole save: one slot's writes never interleave
    std::vector<std::unique_ptr<SlotWriter>> slots;
};
SlotWriters& Writers() {
    static SlotWriters writers;
    return writers;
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
    {
        Paths& p = CachedPaths();
        std::lock_guard lock(p.mutex);
        p.known = false;
    }
    SlotWriters& writers = Writers();
    std::lock_guard lock(writers.mutex);
    writers.slots.clear();
}

std::string SaveSystem::SlotPath(int id, std::string_view postFix) {
    return PlayerPath() + "/Quibo" + std::string(postFix) + std::to_string(id) + ".sav";
}

std::string SaveSystem::BackupPath(int id, std::string_view postFix) { return SlotPath(id, postFix) + ".bak"; }

namespace {
// Room for the temporary names' suffix: ".tmp-" + a process id + "-" + a counter.
constexpr size_t kTemporarySuffixRoom = 48;

// Called with the writers' mutex held.
SlotWriter& WriterFor(SlotWriters& writers, int id, std::string_view postFix) {
    for (auto& w : writers.slots) {
        if (w->id == id && w->postFix == postFix) return *w;
    }
    auto made = std::make_unique<SlotWriter>();
    made->id = id;
    made->postFix = postFix;
    made->dir = SaveSystem::PlayerPath();
    made->slot = SaveSystem::SlotPath(id, postFix);
    made->backup = SaveSystem::BackupPath(id, postFix);
    made->temp.reserve(made->slot.size() + kTemporarySuffixRoom);
    made->backupTemp.reserve(made->backup.size() + kTemporarySuffixRoom);
    return *writers.slots.emplace_back(std::move(made));
}
}  // namespace

void SaveSystem::PrepareSlot(const SaveData& saveData, int id, std::string_view postFix) {
    SlotWriters& writers = Writers();
    std::lock_guard lock(writers.mutex);
    SlotWriter& w = WriterFor(writers, id, postFix);
    // The record's size barely changes in play (its lists have one entry per picker, door,
    // flag... of the level); the spare room takes what does grow.
    SaveDataSerializer::SerializeInto(saveData, w.bytes);
    w.bytes.reserve(w.bytes.size() * 2 + 4096);
    KnownGood& known = LastKnownGood();
    std::lock_guard knownLock(known.mutex);
    known.path.reserve(w.slot.size());
}

bool SaveSystem::SavePlayer(const SaveData& saveData, int id, std::string_view postFix) {
    SlotWriters& writers = Writers();
    std::lock_guard lock(writers.mutex);
    SlotWriter& w = WriterFor(writers, id, postFix);
    const std::string& dir = w.dir;
    const std::string& slot = w.slot;
    FileSystem::TemporaryPathFor(slot, w.temp);
    const std::string& temp = w.temp;
    std::string error;
    auto fail = [&](const std::string& why) {
        if (FileSystem::Exists(temp)) FileSystem::Delete(temp);
        Log::Error("Save failed: " + why);
        App::NoteFailure();
        return false;
    };

    // Refused before anything on disk changes: a file the reader would refuse is no save.
    SaveDataSerializer::SerializeInto(saveData, w.bytes);
    const std::vector<uint8_t>& bytes = w.bytes;
    if (bytes.size() > kMaxSlotBytes) {
        return fail("the record is " + std::to_string(bytes.size()) + " bytes, more than the " +
                    std::to_string(kMaxSlotBytes) + " a save file may hold; the earlier save is kept");
    }
    if (!FileSystem::CreateDirectories(dir, &error)) return fail(error);
    if (!TakeDirectory(dir, slot, w.backup, error)) return fail(error);

    // First set the current slot aside: as the backup when it is a good record, as a kept
    // copy when it is not. Either way the slot file stays where it is until the rename
    // (unless it cannot even be read, when it is moved aside to make room).
    if (FileSystem::Exists(slot)) {
        if (IsKnownGood(slot) || IsGood(ReadSlot(slot))) {
            if (!KeepBackup(slot, w.backup, w.backupTemp, error)) {
                // The new record is still written: a missing backup costs an older state only.
                Log::Warning("Could not keep the previous save data as backup: " + error);
            }
        } else {
            if (!KeepDamagedCopy(slot, false, error)) {
                return fail("could not keep a copy of the damaged save data: " + error);
            }
        }
    }

    if (!FileSystem::WriteDurably(temp, bytes, &error)) return fail(error);
    ForgetGood();
    if (!FileSystem::Rename(temp, slot, &error)) return fail(error);
    if (!FileSystem::SyncDirectory(dir, &error)) return fail(error);
    RememberGood(slot);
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
    if (IsGood(read)) {
        RememberGood(slot);
        return std::move(read.decoded.data);
    }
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
    if (std::string error; FileSystem::IsDirectory(PlayerPath()) && !TakeDirectory(PlayerPath(), slot, backup, error)) {
        Log::Error("Delete failed: " + error);
        return;
    }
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
    ForgetGood();
    const bool removed = IsGood(read) ? FileSystem::Delete(slot, &error) : KeepDamagedCopy(slot, true, error);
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
    if (!FileSystem::CreateDirectories(PlayerPath(), &error) || !DataDirectoryLock::Acquire(PlayerPath(), &error) ||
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
