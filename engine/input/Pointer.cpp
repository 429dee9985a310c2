#include "engine/input/Pointer.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Screen.h"

namespace quibo {

namespace {
struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
    Vec2 pressedAt;
};
ButtonState g_buttons[2];
Vec2 g_position;
bool g_quit = false;

ButtonState* Button(int b) { return (b == 0 || b == 1) ? &g_buttons[b] : nullptr; }

// Positions from outside (a script, a driver) are held to the screen and a wide band around
// it, sixteen screens each way: a mouse dragged out of the window still pulls past the edge,
// but no position is so far off that the distances, widths and colours made from it
// overflow. A position that is not a number at all keeps the last one.
constexpr float kReachInScreens = 16;

Vec2 NearScreen(Vec2 p) {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    if (std::isnan(p.x)) p.x = g_position.x;
    if (std::isnan(p.y)) p.y = g_position.y;
    return {std::clamp(p.x, -kReachInScreens * w, (kReachInScreens + 1) * w),
            std::clamp(p.y, -kReachInScreens * h, (kReachInScreens + 1) * h)};
}
}  // namespace

bool Pointer::multiTouchEnabled = false;
bool Pointer::cursorVisible = true;

bool Pointer::GetButtonDown(int b) { return Button(b) && Button(b)->down; }
bool Pointer::GetButton(int b) { return Button(b) && Button(b)->held; }
bool Pointer::GetButtonUp(int b) { return Button(b) && Button(b)->up; }
Vec2 Pointer::Position() { return g_position; }
Vec2 Pointer::PressPosition(int b) { return Button(b) ? Button(b)->pressedAt : g_position; }

void Pointer::BeginFrame() {
    for (auto& b : g_buttons) b.down = b.up = false;
}

void Pointer::Press(int button, Vec2 position) {
    g_position = NearScreen(position);
    if (ButtonState* b = Button(button)) {
        if (!b->held) {
            b->down = true;
            b->pressedAt = g_position;
        }
        b->held = true;
    }
}

void Pointer::Release(int button, Vec2 position) {
    g_position = NearScreen(position);
    if (ButtonState* b = Button(button)) {
        if (b->held) b->up = true;
        b->held = false;
    }
}

void Pointer::Move(Vec2 position) { g_position = NearScreen(position); }

void Pointer::Reset() {
    for (auto& b : g_buttons) b = {};
}

void Pointer::SetCursorVisible(bool visible) { cursorVisible = visible; }
void Pointer::Quit() { g_quit = true; }
bool Pointer::QuitRequested() { return g_quit; }
void Pointer::ClearQuit() { g_quit = false; }

}  // namespace quibo
