#pragma once
// A tiny sequencer for the game's music: a note file (assets/audio/music/*.json) names
// instruments and gives each an intro and a loop part as note strings; the result is
// an intro clip and a loop clip that follow each other without a seam.
//
// Note strings: space-separated notes "pitch:beats", e.g. "C4:1 E4:0.5 G4:0.5".
// A pitch is a letter, an optional # or b and an octave (A4 = 440 Hz); "r" is a rest, "x"
// a hit for unpitched instruments, "C4+E4+G4" a chord. "@0.7" after the length sets the
// velocity. "(...)x4" repeats a group; "|" marks a bar for the reader and is ignored.
#include "tools/sfx/StereoBuffer.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quibo::sfx {

class MusicRenderer {
public:
    struct Result {
        StereoBuffer intro;  // empty when the track has no intro
        StereoBuffer loop;
        double gainDb = 0.0;
    };

    /// Section lengths in seconds; throws on a malformed file.
    static double SectionSeconds(const nlohmann::json& music, const char* section, const std::string& source);
    static Result Render(const nlohmann::json& music, const std::string& source);
};

}  // namespace quibo::sfx
