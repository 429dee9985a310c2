#pragma once
// The pointer's cursor: follows the pointer and shows a hand, or the pen or the eraser while
// the map panel is open, each in a held and a released picture. It replaces the system
// cursor, which it keeps hidden.
// It drives its own sprite renderer (a cursor in the world, at z = 0) or, on a HUD object,
// its UI image, which is how it can be seen above the open map.
#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"

namespace quibo {

class Map;
class Object;
class SpriteRenderer;

namespace ui {
class Image;
}

class Hand : public Component {
public:
    Asset<Sprite> downSprite, upSprite;
    Asset<Sprite> downPenSprite, upPenSprite;
    Asset<Sprite> downEraserSprite, upEraserSprite;
    /// The map panel object: while it is active the pen or the eraser shows.
    Ref<Object> map;
    Ref<Map> mapScript;
    /// Whether the cursor picture is drawn at all (off on touch screens, where the finger is
    /// the cursor). The system cursor stays hidden either way.
    bool showCursor = true;

    /// The picture chosen this frame.
    Asset<Sprite> CurrentSprite() const { return _current; }

    void Start() override;
    void Update() override;
    /// The system cursor comes back when the hand goes (another scene has none of its own).
    void OnDisable() override;

    static void Reflect(TypeBuilder<Hand>& t);

private:
    SpriteRenderer* _spriteRenderer = nullptr;
    ui::Image* _image = nullptr;
    Asset<Sprite> _current;
};

}  // namespace quibo
