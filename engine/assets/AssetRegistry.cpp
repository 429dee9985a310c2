#include "engine/assets/Asset.h"

namespace quibo {

std::recursive_mutex& AssetRegistry::Mutex() {
    static std::recursive_mutex m;
    return m;
}

std::map<const void*, AssetRegistry::ErasedLoader>& AssetRegistry::Loaders() {
    static std::map<const void*, ErasedLoader> loaders;
    return loaders;
}

std::map<std::pair<const void*, std::string>, std::shared_ptr<void>>& AssetRegistry::Cache() {
    static std::map<std::pair<const void*, std::string>, std::shared_ptr<void>> cache;
    return cache;
}

void AssetRegistry::ClearCache() {
    std::lock_guard lock(Mutex());
    Cache().clear();
}

std::shared_ptr<void> AssetRegistry::LoadErased(const void* type, const std::string& name, std::string& error) {
    // Recursive: loading a prefab or a sprite group loads the assets it names.
    std::lock_guard lock(Mutex());
    auto key = std::make_pair(type, name);
    if (auto it = Cache().find(key); it != Cache().end()) return it->second;
    auto loader = Loaders().find(type);
    if (loader == Loaders().end()) {
        error = "no loader for this kind of asset";
        return nullptr;
    }
    std::shared_ptr<void> asset = loader->second(name, error);
    if (asset) Cache()[key] = asset;
    else if (error.empty()) error = "not found";
    return asset;
}

}  // namespace quibo
