#pragma once
// A door that opens at once when asked but shuts only when nothing on `checkLayer` stands in
// its doorway, so it never closes on the creature or on an object. Switches and the checker
// gate drive it through Open and Close (also bindable from events).
//
// The object carries the door's solid box collider (enabled means shut) and an animation
// player with the clips "OpenDoor" and "CloseDoor" (which move the door's picture, a child,
// never the collider's own object: the doorway tested is the one cached at creation).
#include <array>

#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"

namespace quibo {

class AnimationPlayer;
class BoxCollider2D;
class Collider2D;

class ForestDoor : public Component {
public:
    /// What may block the door from closing.
    LayerMask checkLayer;

    /// Opens the door unless it is open already.
    void Open();
    /// Lets the door shut in a later physics step, once its doorway is clear.
    void Close();

    bool IsOpen() const { return _isOpen; }
    /// The collider is on: the door is shut.
    bool IsShut() const;
    /// Told to close but held open by something in the doorway (or not yet checked).
    bool IsClosePending() const { return !_isOpen && !IsShut(); }

    void Awake() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<ForestDoor>& t);

private:
    void PlayClip(const char* name);

    Ref<AnimationPlayer> _anim;
    Ref<BoxCollider2D> _collider;
    Vec2 _cachedBoxPoint;
    float _cachedBoxAngle = 0;
    bool _isOpen = false;
    std::array<Collider2D*, 1> _hits{};
};

}  // namespace quibo
