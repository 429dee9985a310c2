/*
 * Holds the process-wide tables behind Asset<T>: interned names, loaders by type, and loaded
 * assets by type and name. Load goes through LoadErased, which answers from the cache or runs the
 * loader and stores its result, all under one lock.
 */
#include "engine/assets/Asset.h"

#include <set>

namespace quibo {

const std::string* InternAssetName(std::string name) {
    static std::mutex mutex;
    // Never destroyed: assets held by statics are destroyed after this table would be.
    static auto* names = new std::set<std::string, std::less<>>;
    static const std::string* const empty = &*names->insert(std::string()).first;
    if (name.empty()) return empty;
    std::lock_guard lock(mutex);
    // Set nodes do not move, so the returned pointer stays valid as more names are added.
    return &*names->insert(std::move(name)).first;
}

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
    // Assets still held elsewhere live on through their shared_ptr; a later Load makes a new copy
    // that compares unequal to them.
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
    // Failures are not cached, so the next Load of that name tries again.
    if (asset) Cache()[key] = asset;
    else if (error.empty()) error = "not found";
    return asset;
}

}  // namespace quibo
