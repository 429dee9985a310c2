/*
 * Works out the per-user data directory and the shipped asset directory. Each lookup first returns
 * an override from shared, mutex-guarded state if one is set, and otherwise derives the path
 * afresh on that call. Setters store overrides without trailing slashes, so the getters can return
 * them as they are.
 */
#include "engine/platform/DataPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "engine/core/AssetPaths.h"

namespace quibo {

namespace {
constexpr const char* kAppFolder = "quibo";

struct Overrides {
    std::mutex mutex;
    std::string dataDir;
    std::string applicationDir;
};
Overrides& State() {
    static Overrides state;
    return state;
}

// Fallback for a missing or relative HOME: the account's entry in the password database. Returns
// an empty string when there is no entry or its directory is not absolute.
std::string HomeFromPasswd() {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return {};
}
}  // namespace

std::string DataPaths::WithoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string DataPaths::UserDataDirFrom(const char* xdgDataHome, const char* home) {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdgDataHome && xdgDataHome[0] == '/') {
        std::string dir = WithoutTrailingSlash(xdgDataHome);
        dir.append("/").append(kAppFolder);
        return dir;
    }
    std::string homeDir = WithoutTrailingSlash((home && home[0] == '/') ? std::string(home) : HomeFromPasswd());
    // Without any home the directory is relative to the working directory.
    std::string dir = homeDir.empty() ? std::string(".") : homeDir == "/" ? std::string() : homeDir;
    // The base must not end in a slash here, which is why a home of "/" was turned into an empty
    // string: it gives "/.local/share/quibo". "/home/ann/" gives "/home/ann/.local/share/quibo",
    // and no home at all gives "./.local/share/quibo".
    dir.append("/.local/share/").append(kAppFolder);
    return dir;
}

// The lock covers only the copy of the override; the environment is read after it is released.
std::string DataPaths::UserDataDir() {
    {
        Overrides& s = State();
        std::lock_guard lock(s.mutex);
        if (!s.dataDir.empty()) return s.dataDir;
    }
    return UserDataDirFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

void DataPaths::SetDataDirOverride(const std::string& dir) {
    Overrides& s = State();
    std::lock_guard lock(s.mutex);
    s.dataDir = dir.empty() ? std::string() : WithoutTrailingSlash(dir);
}

std::string DataPaths::ApplicationDataDir() {
    {
        Overrides& s = State();
        std::lock_guard lock(s.mutex);
        if (!s.applicationDir.empty()) return s.applicationDir;
    }
    if (std::string installed = AssetPaths::InstalledRoot(); !installed.empty()) return installed;
    return WithoutTrailingSlash(QUIBO_SOURCE_ASSET_DIR);
}

void DataPaths::SetApplicationDataDirOverride(const std::string& dir) {
    Overrides& s = State();
    std::lock_guard lock(s.mutex);
    s.applicationDir = dir.empty() ? std::string() : WithoutTrailingSlash(dir);
}

}  // namespace quibo
