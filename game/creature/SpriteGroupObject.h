#pragma once
// An ordered list of sprites (frame animations, state pictures), shared read-only. A JSON
// asset: assets/sprites/NAME.json = {"sprites": ["item_glue_0", ...]}, named "sprites/NAME.json".
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/render/Sprite.h"

namespace quibo {

class SpriteGroupObject {
public:
    std::vector<Asset<Sprite>> sprites;

    /// The sprite at `idx`; out of range: warning "No Sprite <idx>" and an empty sprite, so
    /// the caller's picture goes blank.
    Asset<Sprite> GetSprite(int idx) const;
    int GetSpriteCount() const { return static_cast<int>(sprites.size()); }
    Asset<Sprite> operator[](int idx) const { return GetSprite(idx); }

    /// Asset loader for "sprites/NAME.json".
    static std::shared_ptr<SpriteGroupObject> Load(const std::string& name, std::string& error);
};

}  // namespace quibo
