#pragma once
// Where game data is read from: generated assets in the build tree first (rasterised sprites,
// synthesised sounds), then the source tree's assets/. QUIBO_ASSET_DIR, if set, comes first.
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
};

}  // namespace quibo
