#include "game/presentation/FadeEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameTime.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/ui/RawImage.h"
#include "game/presentation/LoopMusicPlayer.h"

namespace quibo {

void FadeEffect::Awake() {
    fadeTime = std::clamp(fadeTime, 0.01f, 5.0f);
    if (!(fadeStep > 0.0f)) fadeStep = 24.0f;
    ui::RawImage* image = GetComponent<ui::RawImage>();
    if (!image) {
        Log::Warning("FadeEffect on " + GetObject().Path() + ": no RawImage to fade");
        return;
    }
    _image = Ref<ui::RawImage>(image);
    // Our own copy, so that another overlay sharing the material file is not moved with us.
    Material& material = image->MakeMaterialInstance();
    if (material.Look() != MaterialLook::Fade) {
        Log::Warning("FadeEffect on " + GetObject().Path() + ": the overlay's material is not a Fade look");
        material.SetLook(MaterialLook::Fade);
    }
    // An inverted fade runs the parameter the other way, so the overlay reads it the other way too.
    material.SetFloat(Material::InvertID(), invert ? 1.0f : 0.0f);
    _material = &material;
}

float FadeEffect::AlphaClip() const { return _material ? _material->GetFloat(Material::AlphaClipID()) : 0.0f; }

void FadeEffect::SetClip(float value) {
    if (_material) _material->SetFloat(Material::AlphaClipID(), value);
}

void FadeEffect::Show() {
    if (ui::RawImage* image = _image.Get()) image->SetEnabled(true);
}

void FadeEffect::FadeIn(std::function<void()> action) {
    Show();
    // The newest fade wins: a fade-out asked for during the fade-in takes over from it.
    StopRoutine(_fade);
    _fade = StartRoutine(Fade(1.0f, 0.0f, std::move(action)));
}

void FadeEffect::FadeOut(std::function<void()> action) {
    Show();
    StopRoutine(_fade);
    if (LoopMusicPlayer* music = LoopMusicPlayer::GetLoopMusicPlayer()) music->ExitStopMusic(fadeTime);
    _fade = StartRoutine(Fade(0.0f, 1.0f, std::move(action)));
}

Routine FadeEffect::Fade(float a, float b, std::function<void()> action) {
    if (invert) std::swap(a, b);
    _fading = true;
    const double start = Time().time;
    const float d = b - a;
    for (;;) {
        const double t = (Time().time - start) / fadeTime;
        if (t >= 1.0) break;
        SetClip(std::floor(fadeStep * (a + static_cast<float>(t) * d)) / fadeStep);
        co_await NextFrame();
    }
    SetClip(b);
    _fading = false;
    _fade = {};
    if (action) action();
}

void FadeEffect::Reflect(TypeBuilder<FadeEffect>& t) {
    t.Field("invert", &FadeEffect::invert)
        .Field("fadeTime", &FadeEffect::fadeTime)
        .Field("fadeStep", &FadeEffect::fadeStep)
        .Property("AlphaClip", &FadeEffect::AlphaClip)
        .Property("IsFading", &FadeEffect::IsFading);
}

}  // namespace quibo
