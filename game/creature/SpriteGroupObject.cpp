/*
 * Turns a JSON list of sprite names into loaded sprites and hands them out by index, answering a
 * bad index with an empty sprite and bad data with an error text.
 */
#include "game/creature/SpriteGroupObject.h"

#include "engine/assets/JsonAsset.h"
#include "engine/core/Log.h"

namespace quibo {

Asset<Sprite> SpriteGroupObject::GetSprite(int idx) const {
    if (idx >= 0 && idx < GetSpriteCount()) return sprites[static_cast<size_t>(idx)];
    Log::Warning("No Sprite " + std::to_string(idx));
    return {};
}

bool SpriteGroupObject::FromJson(const nlohmann::json& data, std::string& error) {
    // The old list goes first, so reading the same group again replaces its sprites instead of
    // appending to them.
    sprites.clear();
    if (!data.is_object()) {
        error = "a sprite group is {\"sprites\": [names]}";
        return false;
    }
    if (!data.contains("sprites")) return true;  // no list: a count of 0
    const auto& list = data["sprites"];
    if (!list.is_array()) {
        error = "\"sprites\" must be a list of sprite names";
        return false;
    }
    for (const auto& name : list) {
        if (!name.is_string()) {
            error = "\"sprites\" must be a list of sprite names";
            return false;
        }
        std::string why;
        Asset<Sprite> sprite = AssetRegistry::Load<Sprite>(name.get<std::string>(), &why);
        if (!sprite) {
            error = "sprite \"" + name.get<std::string>() + "\": " + why;
            return false;
        }
        // List order becomes the index GetSprite takes: with two names, 0 and 1 are valid and 2
        // logs the warning.
        sprites.push_back(sprite);
    }
    return true;
}

void SpriteGroupObject::RegisterLoader() {
    RegisterJsonAsset<SpriteGroupObject>([](SpriteGroupObject& group, const std::string&, const nlohmann::json& data, std::string& error) {
        return group.FromJson(data, error);
    });
}

}  // namespace quibo
