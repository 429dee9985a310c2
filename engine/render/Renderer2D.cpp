/*
 * Gives drawable components their material, sort key and registration. Enabling adds the renderer
 * to its scene's RenderSystem and disabling removes it.
 */
#include "engine/render/Renderer2D.h"

#include "engine/core/Scene.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingLayers.h"

namespace quibo {

Material& Renderer2D::GetMaterial() {
    if (!_instance) _instance = material ? *material : Material{};
    return *_instance;
}

const Material* Renderer2D::DrawMaterial() const {
    if (_instance) return &*_instance;
    return material.Get();
}

SortKey Renderer2D::Key() const {
    // -2 means not looked up yet. A negative lookup result is stored as 0, so an unknown layer is
    // not searched for again until the name changes.
    if (_layerIndex == -2 || _layerName != sortingLayer) {
        _layerName = sortingLayer;
        _layerIndex = SortingLayers::IndexOf(sortingLayer);
        if (_layerIndex < 0) _layerIndex = 0;
    }
    return {_layerIndex, sortingOrder};
}

void Renderer2D::OnEnable() { GetScene().System<RenderSystem>().Add(*this); }
void Renderer2D::OnDisable() { GetScene().System<RenderSystem>().Remove(*this); }

}  // namespace quibo
