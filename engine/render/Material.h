#pragma once
// How something is drawn: a look, a tint and named float parameters.
//
// Parameters are addressed by name or by an id from PropertyToID (look the id up once and
// keep it, as the drag line does with "_Clip"). The looks and the parameters they read:
//   Sprite  alpha-blended texture × tint.
//   Line    as Sprite; "_Clip" in [0, 1] hides the line from its first point on: 0 shows
//           all of it, 0.5 the half toward the last point, 1 none.
//   Fade    a full-view overlay in the tint colour; "_AlphaClip" 0 leaves the scene clear,
//           1 hides it completely ("_Invert" ≥ 0.5 swaps the two ends).
//   Glow    additive: adds texture × tint × "_Intensity" (default 1) to what is below.
//   Mask    a one-channel texture as the alpha of a tinted quad (mini-map fog and marks);
//           "_Invert" ≥ 0.5 uses 255 − byte as the alpha.
// A Material is a small value: copying it gives an independent instance, which is how a
// component gets its private copy before changing parameters.
#include <array>
#include <string_view>

#include "engine/core/Color.h"

namespace quibo {

enum class MaterialLook { Sprite, Line, Fade, Glow, Mask };

enum class BlendMode { Alpha, Additive, Multiply, Opaque };

class Material {
public:
    static constexpr int MaxParameters = 8;

    /// Stable id of a parameter name for this run (ids are not saved anywhere).
    static int PropertyToID(std::string_view name);
    static int ClipID();
    static int AlphaClipID();
    static int IntensityID();
    static int InvertID();

    Material() = default;
    explicit Material(MaterialLook look, Color tint = Color::White()) : color(tint), _look(look) {}

    Color color = Color::White();  ///< tint multiplied into every vertex colour

    MaterialLook Look() const { return _look; }
    void SetLook(MaterialLook look) { _look = look; }
    BlendMode Blend() const;

    /// Sets a parameter. Never allocates; beyond MaxParameters distinct names the call is
    /// ignored with a warning.
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(PropertyToID(name), value); }
    /// The parameter's value, or `fallback` when it was never set.
    float GetFloat(int id, float fallback = 0.0f) const;
    float GetFloat(std::string_view name, float fallback = 0.0f) const { return GetFloat(PropertyToID(name), fallback); }
    bool HasFloat(int id) const;

private:
    MaterialLook _look = MaterialLook::Sprite;
    std::array<int, MaxParameters> _ids{};
    std::array<float, MaxParameters> _values{};
    int _count = 0;
};

}  // namespace quibo
