#pragma once
// The pointer as the game sees it: the primary button (left mouse button or first finger) and
// the secondary one (right button); pressed this frame, released this frame, held; the
// position in screen pixels with the origin at the bottom-left.
// Fed once per frame, before the frame runs, from SDL events or from an input script.
#include "engine/core/Vec2.h"

namespace quibo {

class Pointer {
public:
    static constexpr int Primary = 0;
    static constexpr int Secondary = 1;

    static bool GetButtonDown(int button);
    static bool GetButton(int button);
    static bool GetButtonUp(int button);
    static Vec2 Position();
    /// Where the button last went down. A press and the first moves of a quick drag can arrive
    /// in the same frame: by the time the frame runs, Position() is already where the finger
    /// went, and what was pressed is under this point.
    static Vec2 PressPosition(int button);

    // ---- feeding (the app shell and input scripts) ----
    /// Clears last frame's pressed/released edges.
    static void BeginFrame();
    static void Press(int button, Vec2 position);
    static void Release(int button, Vec2 position);
    static void Move(Vec2 position);
    /// Everything released, position kept (scene switches, tests).
    static void Reset();

    static bool multiTouchEnabled;
    static bool cursorVisible;
    static void SetCursorVisible(bool visible);
    /// Asks the app shell to quit at the end of the frame.
    static void Quit();
    static bool QuitRequested();
    static void ClearQuit();
};

}  // namespace quibo
