#pragma once
// Where game data is read from. An installed game reads only its own share/quibo beside the
// executable (bin/../share/quibo), never the tree it was built from. A game run from its build
// tree reads generated assets first (rasterised sprites, synthesised sounds), then the source
// tree's assets/. QUIBO_ASSET_DIR, if set, comes before either.
#include <string>
#include <string_view>
#include <vector>

namespace quibo {

class AssetPaths {
public:
    /// Full path of an asset given relative to the asset root ("scenes/MainMenu.json").
    /// Returns the first root where it exists, else the path under the source root.
    static std::string Resolve(std::string_view relative);
    static bool Exists(std::string_view relative);
    /// Adds a root searched before the others (tests, --assets).
    static void AddRoot(const std::string& dir);
    static const std::vector<std::string>& Roots();
    static std::string SourceRoot();
    static std::string BuildRoot();
    /// The installed data folder next to the running executable, or "" when the game runs
    /// from its build tree.
    static std::string InstalledRoot();
    /// The installed data folder for an executable at `executable` ("" if there is none).
    static std::string InstalledRootFor(const std::string& executable);
};

}  // namespace quibo
