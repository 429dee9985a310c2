/*
 * Registers the asset loaders and the component types that data refers to by name. It has to run
 * before such data is read: AssetRegistry reports an error for a type without a loader, and
 * reading an EventList fails on an unknown component type.
 */
#include "engine/assets/EngineAssets.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/assets/Asset.h"
#include "engine/assets/JsonAsset.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/SceneFile.h"
#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoPlayer.h"

namespace quibo {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a nested call would return at once instead of registering twice.
    done = true;
    RegisterPhysicsTypes();
    RegisterJsonAsset<Prefab>([](Prefab& prefab, const std::string& path, const nlohmann::json& data, std::string&) {
        prefab.file = path;
        prefab.root = data;
        return true;
    });
    RegisterJsonAsset<AnimationClip>([](AnimationClip& clip, const std::string& path, const nlohmann::json& data, std::string& error) {
        // For "anim/Walk.json" the stem is "Walk.json" and the name "Walk", which is what
        // AnimationPlayer::FindClip compares. With no slash, npos + 1 wraps to 0 and the whole
        // path is the stem.
        std::string stem = path.substr(path.find_last_of('/') + 1);
        clip.name = stem.substr(0, stem.size() - 5);  // without ".json"
        return clip.FromJson(data, error);
    });

    RegisterAudioClipLoader();
    RegisterVideoClipLoader();

    // ---- component types, one line each ----
    TypeRegistry::Register<AnimationPlayer>("AnimationPlayer");
    // These strings are data keys: event lists name component types by them, so renaming one
    // breaks data that uses the old name.
    TypeRegistry::Register<AudioSource>("AudioSource");
    RegisterRenderTypes();
    TypeRegistry::Register<ui::Canvas>("Canvas");
    TypeRegistry::Register<ui::RectTransform>("RectTransform");
    TypeRegistry::Register<ui::Image>("Image");
    TypeRegistry::Register<ui::RawImage>("RawImage");
    TypeRegistry::Register<ui::Text>("Text");
    TypeRegistry::Register<ui::LocalizedText>("LocalizedText");
    TypeRegistry::Register<ui::Button>("Button");
    TypeRegistry::Register<ui::EventTrigger>("EventTrigger");
    TypeRegistry::Register<ui::EventSystem>("EventSystem");
    TypeRegistry::Register<VideoPlayer>("VideoPlayer");
}

}  // namespace quibo
