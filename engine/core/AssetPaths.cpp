/*
 * Builds an ordered list of asset folders once, on first use, and looks relative paths up in it
 * front to back. The list starts with the environment override if there is one, followed by either
 * the installed folder alone or the build and source folders. AddRoot puts later additions ahead
 * of all of these, so the order of its calls decides which folder wins.
 */
#include "engine/core/AssetPaths.h"

#include <cstdlib>
#include <filesystem>

#ifndef QUIBO_SOURCE_ASSET_DIR
#define QUIBO_SOURCE_ASSET_DIR "assets"
#endif
#ifndef QUIBO_BUILD_ASSET_DIR
#define QUIBO_BUILD_ASSET_DIR "build/assets"
#endif
// Where the package puts the data, relative to the folder of the executable.
#ifndef QUIBO_INSTALL_ASSET_DIR
#define QUIBO_INSTALL_ASSET_DIR "../share/quibo"
#endif

namespace quibo {

static std::vector<std::string>& MutableRoots() {
    static std::vector<std::string> roots = [] {
        std::vector<std::string> r;
        // A variable that is set but empty counts as unset.
        if (const char* env = std::getenv("QUIBO_ASSET_DIR"); env && *env) r.emplace_back(env);
        // InstalledRoot must not call Roots(): this initialiser is still running, and re-entering
        // it is undefined behaviour.
        if (std::string installed = AssetPaths::InstalledRoot(); !installed.empty()) {
            r.push_back(installed);
        } else {
            r.emplace_back(QUIBO_BUILD_ASSET_DIR);
            r.emplace_back(QUIBO_SOURCE_ASSET_DIR);
        }
        return r;
    }();
    return roots;
}

const std::vector<std::string>& AssetPaths::Roots() { return MutableRoots(); }
std::string AssetPaths::SourceRoot() { return QUIBO_SOURCE_ASSET_DIR; }
std::string AssetPaths::BuildRoot() { return QUIBO_BUILD_ASSET_DIR; }

std::string AssetPaths::InstalledRootFor(const std::string& executable) {
    if (executable.empty()) return {};
    std::error_code ec;
    // With the default setting, /opt/q/bin/game gives /opt/q/bin/../share/quibo, returned below as
    // /opt/q/share/quibo.
    std::filesystem::path dir = std::filesystem::path(executable).parent_path() / QUIBO_INSTALL_ASSET_DIR;
    // project.json is the one file every data folder has (layers and tags).
    if (!std::filesystem::is_regular_file(dir / "project.json", ec)) return {};
    std::filesystem::path canonical = std::filesystem::weakly_canonical(dir, ec);
    return ec ? dir.lexically_normal().string() : canonical.string();
}

std::string AssetPaths::InstalledRoot() {
    static const std::string root = [] {
        std::error_code ec;
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        // Without a readable /proc the result is empty, which selects the build and source
        // folders.
        return ec ? std::string() : InstalledRootFor(self.string());
    }();
    return root;
}

void AssetPaths::AddRoot(const std::string& dir) {
    // The insertion moves the elements, so iterators taken from Roots() do not survive this call.
    auto& roots = MutableRoots();
    roots.insert(roots.begin(), dir);
}

std::string AssetPaths::Resolve(std::string_view relative) {
    std::filesystem::path rel(relative);
    if (rel.is_absolute()) return std::string(relative);
    std::error_code ec;
    for (const auto& root : Roots()) {
        std::filesystem::path p = std::filesystem::path(root) / rel;
        if (std::filesystem::exists(p, ec)) return p.string();
    }
    // Nothing matched, so the caller gets a path that can be named in an error; the last root is
    // the installed or the source folder.
    return (std::filesystem::path(Roots().back()) / rel).string();
}

bool AssetPaths::Exists(std::string_view relative) {
    std::error_code ec;
    return std::filesystem::exists(Resolve(relative), ec);
}

}  // namespace quibo
