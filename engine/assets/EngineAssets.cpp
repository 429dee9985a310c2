#include "engine/assets/EngineAssets.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/SceneFile.h"
#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderTypes.h"

namespace quibo {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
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
    AssetRegistry::RegisterLoader<AnimationClip>([](const std::string& name, std::string& error) -> std::shared_ptr<AnimationClip> {
        std::string rel = name.ends_with(".json") ? name : name + ".json";
        std::string path = AssetPaths::Resolve(rel);
        try {
            auto clip = std::make_shared<AnimationClip>();
            std::string stem = rel.substr(rel.find_last_of('/') + 1);
            clip->name = stem.substr(0, stem.size() - 5);
            if (!clip->FromJson(SceneFile::ReadJson(path), error)) {
                error = path + ": " + error;
                return nullptr;
            }
            return clip;
        } catch (const std::exception& e) {
            error = e.what();
            return nullptr;
        }
    });

    RegisterAudioClipLoader();

    // ---- component types, one line each ----
    TypeRegistry::Register<AnimationPlayer>("AnimationPlayer");
    TypeRegistry::Register<AudioSource>("AudioSource");
    RegisterRenderTypes();
}

}  // namespace quibo
