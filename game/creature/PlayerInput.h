#pragma once
// Latches the pointer's per-frame button state for the physics step, which may run zero, one
// or several times a frame: a short press is never lost between two steps. `isActive` is the
// one switch by which every modal sequence takes the player's control away and gives it back.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class PlayerInput : public Component {
public:
    /// When false, pointer buttons are not latched. False on a component created by code;
    /// scenes set it in their data.
    bool isActive = false;

    /// The scene's input component; creates an object "PlayerInput" with one if there is none.
    static PlayerInput* GetPlayerInput();

    void ClearInput();

    bool MouseLeftButtonDown() const { return _mouseLeftButtonDown; }
    bool MouseRightButtonDown() const { return _mouseRightButtonDown; }
    bool MouseLeftButtonUp() const { return _mouseLeftButtonUp; }
    bool MouseRightButtonUp() const { return _mouseRightButtonUp; }
    bool MouseLeftButton() const { return _mouseLeftButton; }
    bool MouseRightButton() const { return _mouseRightButton; }

    void Update() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<PlayerInput>& t);

private:
    static Ref<PlayerInput> _instance;
    bool _mouseLeftButtonDown = false;
    bool _mouseRightButtonDown = false;
    bool _mouseLeftButtonUp = false;
    bool _mouseRightButtonUp = false;
    bool _mouseLeftButton = false;
    bool _mouseRightButton = false;
    bool _readyToClear = false;
};

}  // namespace quibo
