/*
 * Draws the cursor picture at the pointer. Start picks one of two outputs, a sprite renderer or
 * else a UI image, and Update then moves that output, chooses the picture from the map state and
 * the primary button, and applies it. OnDisable gives the system cursor back.
 */
#include "game/hud/Hand.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/input/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/hud/Map.h"

namespace quibo {

void Hand::Start() {
    _spriteRenderer = GetComponent<SpriteRenderer>();
    _image = _spriteRenderer ? nullptr : GetComponent<ui::Image>();
    Pointer::SetCursorVisible(false);
    // Hidden until the first Update has placed it and chosen its picture.
    if (_spriteRenderer) _spriteRenderer->SetEnabled(false);
    if (_image) {
        // The cursor is under the pointer all the time: it must never catch a press.
        _image->raycastTarget = false;
        _image->SetEnabled(false);
    }
}

void Hand::Update() {
    Pointer::SetCursorVisible(false);
    const Vec2 pointer = Pointer::Position();
    if (_spriteRenderer) {
        if (Camera* camera = Camera::Main()) {
            const Ray ray = camera->ScreenPointToRay(pointer);
            // Distance along the ray to the plane z = 0: from z = -10 with direction z 0.5, t is
            // 20. A ray parallel to the plane would divide by zero, so it gets 0 and the cursor
            // stays at the ray's origin.
            const float t = ray.direction.z != 0 ? std::abs(ray.origin.z / ray.direction.z) : 0.0f;
            GetTransform().SetPosition(ray.origin + ray.direction * t);
        }
    } else if (_image) {
        // Pixels to canvas units: on a screen 960 wide the factor is 2, so (100, 50) becomes (200,
        // 100).
        if (auto* rect = GetComponent<ui::RectTransform>())
            rect->anchoredPosition = pointer * (ui::Canvas::kReferenceWidth / static_cast<float>(std::max(1, Screen::Width())));
    }

    const bool held = Pointer::GetButton(Pointer::Primary);
    const bool mapOpen = map && map->ActiveInHierarchy();
    // An open map with no mapScript falls through to the eraser pictures.
    if (mapOpen && mapScript && mapScript->IsPen())
        _current = held ? downPenSprite : upPenSprite;
    else if (mapOpen)
        _current = held ? downEraserSprite : upEraserSprite;
    else
        _current = held ? downSprite : upSprite;

    if (_spriteRenderer) {
        _spriteRenderer->sprite = _current;
        _spriteRenderer->SetEnabled(showCursor);
    } else if (_image) {
        // Size and pivot depend on the picture alone, so they are redone just when it changes.
        if (!(_image->sprite == _current)) {
            _image->sprite = _current;
            _image->SetNativeSize();
            // The point that draws (the pen's tip, the finger) sits on the pointer.
            if (_current)
                if (auto* rect = GetComponent<ui::RectTransform>()) rect->pivot = _current->pivot;
        }
        _image->SetEnabled(showCursor);
    }
}

void Hand::OnDisable() { Pointer::SetCursorVisible(true); }

void Hand::Reflect(TypeBuilder<Hand>& t) {
    t.Field("downSprite", &Hand::downSprite)
        .Field("upSprite", &Hand::upSprite)
        .Field("downPenSprite", &Hand::downPenSprite)
        .Field("upPenSprite", &Hand::upPenSprite)
        .Field("downEraserSprite", &Hand::downEraserSprite)
        .Field("upEraserSprite", &Hand::upEraserSprite)
        .Field("map", &Hand::map)
        .Field("mapScript", &Hand::mapScript)
        .Field("showCursor", &Hand::showCursor)
        .Property("CurrentSprite", &Hand::CurrentSprite);
}

}  // namespace quibo
