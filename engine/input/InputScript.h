#pragma once
// Scripted pointer input for headless runs, one event a line:
//   FRAME down|move|up|rdown|rup X Y      (screen pixels, origin bottom-left; '#' starts a comment)
// Events of frame F are applied just before frame F runs (frames count from 0).
// InputRecorder writes the same format from a live session, so every session can be replayed.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Vec2.h"

namespace quibo {

struct InputEvent {
    long frame = 0;
    enum class Kind { Down, Move, Up, RightDown, RightUp } kind = Kind::Move;
    Vec2 position;
};

class InputScript {
public:
    /// Parses a script; on a bad line returns false with `error` naming the line.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);
    /// Feeds this frame's events to Pointer, in order.
    void Apply(long frame);
    const std::vector<InputEvent>& Events() const { return _events; }

private:
    std::vector<InputEvent> _events;
    size_t _next = 0;
};

class InputRecorder {
public:
    ~InputRecorder();
    bool Open(const std::string& path);
    void Record(long frame, InputEvent::Kind kind, Vec2 position);
    bool IsOpen() const { return _file != nullptr; }

private:
    FILE* _file = nullptr;
};

/// Applies one event to Pointer.
void ApplyInputEvent(const InputEvent& e);

}  // namespace quibo
