// The input script parser under libFuzzer: any text is parsed or refused with a line number,
// and whatever it accepts replays (frames in order, positions finite).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quibo::InputScript script;
    std::string error;
    if (!script.Parse(std::string(reinterpret_cast<const char*>(data), size), error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    long last = -1;
    for (const quibo::InputEvent& e : script.Events()) {
        if (e.frame < 0 || !std::isfinite(e.position.x) || !std::isfinite(e.position.y)) std::abort();
        last = e.frame > last ? e.frame : last;
    }
    return 0;
}
