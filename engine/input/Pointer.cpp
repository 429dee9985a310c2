#include "engine/input/Pointer.h"

namespace quibo {

namespace {
struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
};
ButtonState g_buttons[2];
Vec2 g_position;
bool g_quit = false;

ButtonState* Button(int b) { return (b == 0 || b == 1) ? &g_buttons[b] : nullptr; }
}  // namespace

bool Pointer::multiTouchEnabled = false;
bool Pointer::cursorVisible = true;

bool Pointer::GetButtonDown(int b) { return Button(b) && Button(b)->down; }
bool Pointer::GetButton(int b) { return Button(b) && Button(b)->held; }
bool Pointer::GetButtonUp(int b) { return Button(b) && Button(b)->up; }
Vec2 Pointer::Position() { return g_position; }

void Pointer::BeginFrame() {
    for (auto& b : g_buttons) b.down = b.up = false;
}

void Pointer::Press(int button, Vec2 position) {
    g_position = position;
    if (ButtonState* b = Button(button)) {
        if (!b->held) b->down = true;
        b->held = true;
    }
}

void Pointer::Release(int button, Vec2 position) {
    g_position = position;
    if (ButtonState* b = Button(button)) {
        if (b->held) b->up = true;
        b->held = false;
    }
}

void Pointer::Move(Vec2 position) { g_position = position; }

void Pointer::Reset() {
    for (auto& b : g_buttons) b = {};
}

void Pointer::SetCursorVisible(bool visible) { cursorVisible = visible; }
void Pointer::Quit() { g_quit = true; }
bool Pointer::QuitRequested() { return g_quit; }
void Pointer::ClearQuit() { g_quit = false; }

}  // namespace quibo
