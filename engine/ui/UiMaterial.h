#pragma once
// How a raw image is drawn, with named float parameters set at run time.
//   Sprite  texture × colour (the default; also what a missing material means).
//   Mask    a one-channel texture's byte as the alpha of a quad in the colour (map fog and
//           marks); "_Invert" ≥ 0.5 uses 255 − byte.
//   Fade    a quad in the colour whose alpha follows "_AlphaClip": 0 leaves what is below
//           clear, 1 hides it completely; "_Invert" ≥ 0.5 swaps the two ends.
// A material is a small value: copying one gives an independent instance, which is how an
// overlay gets its private copy before it changes parameters.
//
// ---- render adapter ----
// Mirrors the looks of the main renderer's Material of the same names; once the draw paths
// are joined, RawImage can hold that Material and this class goes away.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/core/Color.h"

namespace quibo::ui {

enum class UiMaterialLook { Sprite, Mask, Fade };

class UiMaterial {
public:
    static constexpr int MaxParameters = 8;

    UiMaterial() = default;
    explicit UiMaterial(UiMaterialLook look, Color tint = Color::White()) : color(tint), _look(look) {}

    Color color = Color::White();

    UiMaterialLook Look() const { return _look; }
    void SetLook(UiMaterialLook look) { _look = look; }

    /// Never allocates; past MaxParameters distinct names the call is ignored with a warning.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0.0f) const;

    /// The asset loader: a look name, "Sprite", "Mask" or "Fade" (a fade is black by default).
    static std::shared_ptr<UiMaterial> Load(const std::string& name, std::string& error);

private:
    struct Parameter {
        std::array<char, 24> name{};
        float value = 0;
    };
    UiMaterialLook _look = UiMaterialLook::Sprite;
    std::array<Parameter, MaxParameters> _parameters{};
    int _count = 0;
};

using UiMaterialAsset = Asset<UiMaterial>;

}  // namespace quibo::ui
