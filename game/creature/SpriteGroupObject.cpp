#include "game/creature/SpriteGroupObject.h"

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"

namespace quibo {

Asset<Sprite> SpriteGroupObject::GetSprite(int idx) const {
    if (idx < 0 || idx >= GetSpriteCount()) {
        Log::Warning("No Sprite " + std::to_string(idx));
        return {};
    }
    return sprites[static_cast<std::size_t>(idx)];
}

std::shared_ptr<SpriteGroupObject> SpriteGroupObject::Load(const std::string& name, std::string& error) {
    std::string rel = name.ends_with(".json") ? name : name + ".json";
    try {
        nlohmann::json data = SceneFile::ReadJson(AssetPaths::Resolve(rel));
        auto group = std::make_shared<SpriteGroupObject>();
        if (!data.is_object()) {
            error = rel + ": a sprite group is an object {\"sprites\": [...]}";
            return nullptr;
        }
        if (!data.contains("sprites")) return group;
        const nlohmann::json& list = data["sprites"];
        if (!list.is_array()) {
            error = rel + ": sprites: expected an array of sprite names";
            return nullptr;
        }
        for (const auto& entry : list) {
            if (!entry.is_string()) {
                error = rel + ": sprites: expected an array of sprite names";
                return nullptr;
            }
            std::string spriteError;
            Asset<Sprite> sprite = AssetRegistry::Load<Sprite>(entry.get<std::string>(), &spriteError);
            if (!sprite) {
                error = rel + ": sprites: " + spriteError;
                return nullptr;
            }
            group->sprites.push_back(sprite);
        }
        return group;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace quibo
