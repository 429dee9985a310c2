#include "engine/assets/EngineAssets.h"

#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/physics/PhysicsTypes.h"

namespace quibo {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterPhysicsTypes();
    AssetRegistry::RegisterLoader<Prefab>([](const std::string& name, std::string& error) -> std::shared_ptr<Prefab> {
        std::string rel = name.ends_with(".json") ? name : name + ".json";
        std::string path = AssetPaths::Resolve(rel);
        try {
            auto prefab = std::make_shared<Prefab>();
            prefab->file = path;
            prefab->root = SceneFile::ReadJson(path);
            return prefab;
        } catch (const std::exception& e) {
            error = e.what();
            return nullptr;
        }
    });
}

}  // namespace quibo
