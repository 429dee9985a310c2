#pragma once
// An ordered list of sprites shared read-only by frame animations and state pictures
// (index 0 is the first frame or the lowest state). A data asset: assets/sprites/NAME.json
// holds {"sprites": ["item_glue_0", "item_glue_1", ...]}.
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/render/Sprite.h"

namespace quibo {

class SpriteGroupObject {
public:
    std::vector<Asset<Sprite>> sprites;

    /// The sprite at `idx`, or no sprite (with the warning "No Sprite <idx>") outside the list,
    /// so a caller's picture blanks instead of failing.
    Asset<Sprite> GetSprite(int idx) const;
    int GetSpriteCount() const { return static_cast<int>(sprites.size()); }
    Asset<Sprite> operator[](int idx) const { return GetSprite(idx); }

    /// Reads {"sprites": [...]} naming atlas sprites; false with `error` set on bad data.
    bool FromJson(const nlohmann::json& data, std::string& error);
    /// Registers the asset loader (assets/sprites/*.json).
    static void RegisterLoader();
};

}  // namespace quibo
