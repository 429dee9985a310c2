/*
 * Registers a prefab loader that stores the JSON data whole in root and its path in file.
 */
#include "engine/assets/AssetTypes.h"

#include "engine/assets/JsonAsset.h"
#include "engine/assets/Prefab.h"

namespace quibo {

void RegisterAssetTypes() {
    RegisterJsonAsset<Prefab>([](Prefab& prefab, const std::string& path, const nlohmann::json& data, std::string&) {
        prefab.file = path;
        prefab.root = data;
        return true;
    });
}

}  // namespace quibo
