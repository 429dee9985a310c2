/*
 * Maps screen pixels to a canvas of fixed width, and registers the canvas with the scene's
 * UiSystem for as long as it is enabled.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/ui/UiSystem.h"

namespace quibo::ui {

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("referenceWidth", &Canvas::referenceWidth).Field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::ScaleFactor() const {
    // A zero-sized screen (a minimised window) would make every rect infinite.
    int w = Screen::Width();
    return w > 0 && referenceWidth > 0 ? referenceWidth / static_cast<float>(w) : 1.0f;
}

Vec2 Canvas::Size() const {
    int w = Screen::Width(), h = Screen::Height();
    float width = referenceWidth > 0 ? referenceWidth : 1.0f;
    if (w <= 0 || h <= 0) return {width, width};
    // A 960 by 540 screen at width 1920 gives 1920 by 1080, the same factor of 2 that ScaleFactor
    // returns.
    return {width, width * static_cast<float>(h) / static_cast<float>(w)};
}

void Canvas::OnEnable() { GetScene().System<UiSystem>().AddCanvas(*this); }

void Canvas::OnDisable() {
    // FindSystem can give null, in which case there is nothing to leave.
    if (UiSystem* ui = GetScene().FindSystem<UiSystem>()) ui->RemoveCanvas(*this);
}

}  // namespace quibo::ui
