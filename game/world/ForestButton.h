#pragma once
// A switch with a wire. While something presses it, or for a moment after a bullet hits it,
// a spark runs along the wire toward the bound door; when the spark passes the wire's end
// the door opens. Released, the spark crawls back (five times slower by default), and only
// when it is back at the switch is the door told to close. A switch that is only shot must
// be hit again and again to push the spark all the way.
//
// Anything that stays in solid contact with the switch or inside its trigger area presses
// it; what can touch it is decided by the physics layers.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "engine/render/Sprite.h"

namespace quibo {

class AudioSource;
class ForestDoor;
class LineRenderer;
class SpriteRenderer;

class ForestButton : public Component {
public:
    static constexpr float kBulletOnTime = 0.1f;

    /// The spark moved along the wire.
    Ref<Object> electric;
    /// The wire; its points are the spark's path (read once, before the first frame).
    Ref<LineRenderer> line;
    /// Spark speed toward the door while on, and back while off, units per second.
    float electricGoSpeed = 10;
    float electricBackSpeed = 2;
    /// The door at the wire's end; optional.
    Ref<ForestDoor> bindingDoor;
    Asset<Sprite> onSprite;
    Asset<Sprite> offSprite;
    /// Switched-on time left from the last bullet hit, seconds; negative when spent.
    float bulletOnTime = 0;

    /// A bullet hit: on for a tenth of a second.
    void BulletOn();

    bool IsOn() const { return _isOn; }
    float CurrentDistance() const { return _currentDistance; }
    float CachedLength() const { return _cachedLength; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionStay2D(const Collision2D& collision) override;
    void OnTriggerStay2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<ForestButton>& t);

private:
    std::vector<Vec2> _cachedPath;
    float _cachedLength = 0;
    float _currentDistance = 0;
    SpriteRenderer* _spriteRenderer = nullptr;
    bool _isOn = false;
    Ref<AudioSource> _myAudio;
};

}  // namespace quibo
