/*
 * Connects animation to the asset and type registries, with each clip named after its file before
 * AnimationClip::FromJson reads the contents.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/assets/JsonAsset.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

void RegisterAnimTypes() {
    RegisterJsonAsset<AnimationClip>([](AnimationClip& clip, const std::string& path, const nlohmann::json& data, std::string& error) {
        // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
        std::string stem = path.substr(path.find_last_of('/') + 1);
        // For "walk.json" the size is 9, and 9 - 5 = 4 characters leave "walk".
        clip.name = stem.substr(0, stem.size() - 5);  // without ".json"
        return clip.FromJson(data, error);
    });
    TypeRegistry::Register<AnimationPlayer>("AnimationPlayer");
}

}  // namespace quibo
