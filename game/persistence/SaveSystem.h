#pragma once
// The save slot files and the settings file in the per-user data directory.
// Static, synchronous, main thread: each call opens, uses and closes its files.
//
// Writes are crash-safe: a slot is written to a temporary file beside it (a name of this
// process's own), fsynced and renamed over the slot, then the directory is fsynced. The
// previous good slot is kept as "<slot>.bak" and read when the slot file is damaged; the
// backup too is only ever replaced by a rename, so a good one exists at every instant. A
// damaged slot file is never replaced or deleted without a copy being kept ("<slot>.damaged",
// "<slot>.damaged-2", ...).
//
// Only one process writes a data directory (DataDirectoryLock): another one's writes fail.
// Nothing is written that the reader would refuse: a slot file holds at most maxSlotBytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/persistence/SaveData.h"
#include "game/persistence/SettingsData.h"

namespace quibo {

class SaveSystem {
public:
    /// The largest slot file there is: the reader refuses bigger files, so nothing bigger is
    /// written. A full record of the game is about 70 KB.
    static constexpr size_t maxSlotBytes = 16u << 20;

    /// The per-user data directory, fixed on first use (see ResetPaths).
    static std::string PlayerPath();
    /// PlayerPath() + "/QuiboSettings.json".
    static std::string SettingsPath();
    /// PlayerPath() + "/Quibo" + postFix + id + ".sav".
    static std::string SlotPath(int id, std::string_view postFix);
    /// SlotPath() + ".bak": the slot as it was before the last successful save.
    static std::string BackupPath(int id, std::string_view postFix);

    /// Writes the slot file (creating the data directory when needed) and logs "Save Success!".
    /// Returns false, with an error line, when the record could not be made durable, is too
    /// big for a slot file, or another process holds the data directory; the earlier file is
    /// then untouched, and the running app is told (App::NoteFailure).
    static bool SavePlayer(const SaveData& saveData, int id, std::string_view postFix);
    /// Gets the slot's writer ready before play (its paths, room for a record like this one),
    /// so that even the first save made in play asks the heap for nothing. Touches no file.
    static void PrepareSlot(const SaveData& saveData, int id, std::string_view postFix);
    /// The slot's record; nothing when the slot file is missing (info line "No <postFix> save
    /// data") or holds another kind of object. A damaged slot file logs a warning and yields
    /// the backup when that is good, else nothing.
    static std::optional<SaveData> LoadPlayer(int id, std::string_view postFix);
    /// Removes the slot file and its backup (a damaged slot file is moved aside instead).
    static void DeleteSave(int id, std::string_view postFix);
    static bool HasSaveData(int id, std::string_view postFix);

    /// Replaces the settings file with `settings` as one line of JSON.
    static bool SaveSettings(const SettingsData& settings);
    /// The settings file's content; when it is missing, the defaults with the language from
    /// the system (warning "No data and initialize one"), and no file is written.
    static SettingsData LoadSettings();

    /// The application data directory without a trailing "/Assets".
    static std::string ProjectPath();

    /// Forgets the paths so that the next call reads the data directory again. For tests,
    /// and for a data-directory override that arrives after first use.
    static void ResetPaths();
};

}  // namespace quibo
