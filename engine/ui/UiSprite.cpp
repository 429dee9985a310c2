/*
 * Builds sprites that span a whole texture, either one already in memory or a PNG that is resolved
 * and decoded first.
 */
#include "engine/ui/UiSprite.h"

#include "engine/core/AssetPaths.h"

namespace quibo::ui {

std::shared_ptr<UiSprite> UiSprite::FromTexture(std::shared_ptr<UiTexture> texture, std::string name) {
    auto sprite = std::make_shared<UiSprite>();
    sprite->name = std::move(name);
    // Read the size first: the next line moves the texture away.
    sprite->rect = {0, 0, texture->Width(), texture->Height()};
    sprite->texture = std::move(texture);
    return sprite;
}

std::shared_ptr<UiSprite> UiSprite::Load(const std::string& name, std::string& error) {
    auto texture = UiTexture::LoadPNG(AssetPaths::Resolve(name), error);
    if (!texture) return nullptr;
    return FromTexture(std::move(texture), name);
}

}  // namespace quibo::ui
