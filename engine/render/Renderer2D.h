#pragma once
// Base of everything the render system draws: sorting layer and order, and a material.
// `material` names a shared material asset; GetMaterial() gives this renderer its own copy
// on first use, so setting "_Clip" on one drag line never changes another.
#include <optional>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteBatch.h"

namespace quibo {

class Renderer2D : public Component {
public:
    std::string sortingLayer = "Default";
    int sortingOrder = 0;
    Asset<Material> material;

    /// This renderer's own material instance (copied from the shared one on first use).
    Material& GetMaterial();
    /// The material drawn with: the instance if one was made, else the shared one, else null.
    const Material* DrawMaterial() const;
    SortKey Key() const;

    /// Adds this renderer's geometry to the frame. Only called while active and enabled.
    virtual void Draw(SpriteBatch& batch) = 0;

    void OnEnable() override;
    void OnDisable() override;

    template <class T>
    static void ReflectBase(TypeBuilder<T>& t) {
        t.Field("sortingLayer", &Renderer2D::sortingLayer)
            .Field("sortingOrder", &Renderer2D::sortingOrder)
            .Field("material", &Renderer2D::material);
    }

private:
    std::optional<Material> _instance;
    mutable int _layerIndex = -2;
    mutable std::string _layerName;
};

}  // namespace quibo
