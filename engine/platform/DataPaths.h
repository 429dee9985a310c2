#pragma once
// Where the game keeps per-user files and where its shipped data lives.
// Both directories are returned without a trailing slash.
#include <string>

namespace quibo {

class DataPaths {
public:
    /// The per-user writable data directory: the override when set, else
    /// $XDG_DATA_HOME/quibo (only an absolute XDG_DATA_HOME counts), else ~/.local/share/quibo.
    /// The directory may not exist yet; writers create it.
    static std::string UserDataDir();
    /// `--data-dir`: replaces the per-user directory for the rest of the run. "" clears it.
    static void SetDataDirOverride(const std::string& dir);

    /// The directory of the game's shipped data (the asset folder). The override when set,
    /// else the installed data folder, else the asset folder this build was configured with.
    static std::string ApplicationDataDir();
    static void SetApplicationDataDirOverride(const std::string& dir);

    /// The per-user directory derived from these environment values (either may be null);
    /// exposed so that the rule can be tested without touching the process environment.
    static std::string UserDataDirFrom(const char* xdgDataHome, const char* home);

    /// `dir` without trailing slashes ("/" stays "/").
    static std::string WithoutTrailingSlash(std::string dir);
};

}  // namespace quibo
