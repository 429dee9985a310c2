#pragma once
// The full-screen fade overlay: a UI RawImage whose Fade material hides the scene by its
// "_AlphaClip" parameter. A fade moves the parameter from one end to the other over
// `fadeTime` seconds of game time in steps of 1 / `fadeStep`, then runs its completion action.
// A fade-out also fades the scene's music out over the same time.
//
// The overlay lives on a canvas drawn above every other canvas (a high sortingOrder), so it
// covers the HUD and the title's buttons as well as the world. It should not be a raycast
// target: it stays enabled, showing nothing, after a fade-in.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class Material;
namespace ui {
class RawImage;
}

class FadeEffect : public Component {
public:
    /// Swaps the start and end values of every fade (the overlay's material is inverted to match).
    bool invert = false;
    /// Seconds of one fade (0.01 to 5).
    float fadeTime = 0.5f;
    /// Discrete steps per unit of the parameter.
    float fadeStep = 24.0f;

    /// From hidden to clear (inverted: 0 to 1), then `action`.
    void FadeIn(std::function<void()> action = {});
    /// From clear to hidden (inverted: 1 to 0), then `action`; fades the music out too.
    void FadeOut(std::function<void()> action = {});

    /// The overlay's "_AlphaClip" now (0 before the first fade).
    float AlphaClip() const;
    bool IsFading() const { return _fading; }

    void Awake() override;

    static void Reflect(TypeBuilder<FadeEffect>& t);

private:
    Routine Fade(float a, float b, std::function<void()> action);
    void SetClip(float value);
    void Show();

    Ref<ui::RawImage> _image;
    Material* _material = nullptr;  // owned by the image's private material asset
    RoutineHandle _fade;
    bool _fading = false;
};

}  // namespace quibo
