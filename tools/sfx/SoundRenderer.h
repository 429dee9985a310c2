#pragma once
// Renders one sound effect from its parameter file (assets/audio/sfx/*.json): layers of
// noise, oscillators, FM, struck modes, grain clouds and bubbles, each with its own
// envelope, filters and placement, then the room, loop points and loudness.
#include "tools/sfx/StereoBuffer.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quibo::sfx {

class SoundRenderer {
public:
    struct Result {
        StereoBuffer audio;
        bool loop = false;
        double gainDb = 0.0;  // applied by normalisation
    };

    /// Throws std::runtime_error with a message naming `source` and the bad field.
    static Result Render(const nlohmann::json& sound, const std::string& source);
};

}  // namespace quibo::sfx
