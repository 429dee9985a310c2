/*
 * Registers a loader that turns a clip's name into a VideoClip holding that name and its resolved
 * path.
 */
#include "engine/video/VideoClip.h"

#include <memory>

#include "engine/assets/Asset.h"
#include "engine/core/AssetPaths.h"

namespace quibo {

void RegisterVideoClipLoader() {
    AssetRegistry::RegisterLoader<VideoClip>([](const std::string& name, std::string&) {
        auto clip = std::make_shared<VideoClip>();
        clip->name = name;
        clip->path = AssetPaths::Resolve(name);
        return clip;
    });
}

}  // namespace quibo
