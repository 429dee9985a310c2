/*
 * Adds a missing ".json", resolves the name and hands back both the path and parsed content.
 */
#include "engine/assets/JsonAsset.h"

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"

namespace quibo {

nlohmann::json ReadJsonAsset(const std::string& name, std::string& path) {
    path = AssetPaths::Resolve(name.ends_with(".json") ? name : name + ".json");
    return SceneFile::ReadJson(path);
}

}  // namespace quibo
