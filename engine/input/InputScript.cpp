/*
 * Turns text scripts into pointer events, plays them back by frame, and records live events in the
 * same text form. Load reads a file and passes it to Parse, which fills a list sorted by frame.
 * Apply then walks that list with a cursor that only moves forward, so frames must be asked for in
 * rising order; another Parse rewinds it. Playback ends in the shared static state of Pointer.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/input/Pointer.h"

namespace quibo {

// These words must match the ones Parse accepts, or a recorded session could not be replayed.
static const char* KindName(InputEvent::Kind k) {
    switch (k) {
        case InputEvent::Kind::Down: return "down";
        case InputEvent::Kind::Move: return "move";
        case InputEvent::Kind::Up: return "up";
        case InputEvent::Kind::RightDown: return "rdown";
        case InputEvent::Kind::RightUp: return "rup";
    }
    return "move";
}

// Starts from an empty list, but a failure leaves the events read before the bad line in place, so
// go by the return value.
bool InputScript::Parse(const std::string& text, std::string& error) {
    _events.clear();
    _next = 0;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cutting at '#' comes before splitting, so a line holding only a comment counts as blank,
        // though it still counts in the line number.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string frameText, kind;
        if (!(ls >> frameText)) continue;  // blank
        InputEvent e;
        std::string xs, ys;
        if (!(ls >> kind >> xs >> ys)) {
            error = "line " + std::to_string(lineNo) + ": expected FRAME down|move|up|rdown|rup X Y";
            return false;
        }
        std::string extra;
        if (ls >> extra) {
            error = "line " + std::to_string(lineNo) + ": unexpected \"" + extra + "\"";
            return false;
        }
        try {
            size_t used = 0;
            e.frame = std::stol(frameText, &used);
            // stol stops at the first character it cannot use: "12x" uses 2 of 3 characters and is
            // rejected here instead of passing as 12.
            if (used != frameText.size() || e.frame < 0) throw std::invalid_argument("frame");
            e.position.x = std::stof(xs, &used);
            if (used != xs.size()) throw std::invalid_argument("x");
            e.position.y = std::stof(ys, &used);
            if (used != ys.size()) throw std::invalid_argument("y");
            // stof accepts words such as "nan" and "inf", so they are turned away here.
            if (!e.position.IsFinite()) throw std::invalid_argument("xy");
        } catch (const std::exception&) {
            error = "line " + std::to_string(lineNo) + ": bad number";
            return false;
        }
        if (kind == "down") e.kind = InputEvent::Kind::Down;
        else if (kind == "move") e.kind = InputEvent::Kind::Move;
        else if (kind == "up") e.kind = InputEvent::Kind::Up;
        else if (kind == "rdown") e.kind = InputEvent::Kind::RightDown;
        else if (kind == "rup") e.kind = InputEvent::Kind::RightUp;
        else {
            error = "line " + std::to_string(lineNo) + ": unknown event \"" + kind + "\"";
            return false;
        }
        _events.push_back(e);
    }
    // The sort must be stable: a down and an up in the same frame have to keep their order in the
    // file.
    std::stable_sort(_events.begin(), _events.end(), [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return true;
}

bool InputScript::Load(const std::string& path, std::string& error) {
    // A directory opens as a stream too, and reads as nothing at all.
    std::error_code ec;
    // The error_code overload does not throw; a path that does not exist gives false and is
    // reported by the open below.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + " is a directory, not an input script";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (!Parse(ss.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void ApplyInputEvent(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::Down: Pointer::Press(Pointer::Primary, e.position); break;
        case InputEvent::Kind::Move: Pointer::Move(e.position); break;
        case InputEvent::Kind::Up: Pointer::Release(Pointer::Primary, e.position); break;
        case InputEvent::Kind::RightDown: Pointer::Press(Pointer::Secondary, e.position); break;
        case InputEvent::Kind::RightUp: Pointer::Release(Pointer::Secondary, e.position); break;
    }
}

// With events at frames 3, 5 and 5, Apply(5) drops the first unplayed and feeds both others in
// order.
void InputScript::Apply(long frame) {
    while (_next < _events.size() && _events[_next].frame < frame) ++_next;  // skipped frames
    while (_next < _events.size() && _events[_next].frame == frame) ApplyInputEvent(_events[_next++]);
}

InputRecorder::~InputRecorder() {
    if (_file) std::fclose(_file);
}

bool InputRecorder::Open(const std::string& path) {
    _file = std::fopen(path.c_str(), "w");
    // The header line starts with '#', so Parse skips it on replay.
    if (_file) std::fprintf(_file, "# FRAME down|move|up|rdown|rup X Y (pixels, origin bottom-left)\n");
    return _file != nullptr;
}

void InputRecorder::Record(long frame, InputEvent::Kind kind, Vec2 p) {
    if (!_file) return;
    // %.9g keeps every float exact, so a replay feeds the very same positions.
    std::fprintf(_file, "%ld %s %.9g %.9g\n", frame, KindName(kind), static_cast<double>(p.x), static_cast<double>(p.y));
    // Flushing after each event hands it to the system at once, so a session that ends in a crash
    // keeps what was recorded.
    std::fflush(_file);
}

}  // namespace quibo
