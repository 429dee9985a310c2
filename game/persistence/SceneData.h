#pragma once
// Values carried across scene loads in memory, never written to disk.
#include <string>

namespace quibo {

class SceneData {
public:
    /// Which ending the ending scene shows: true the good ending, false the bad one.
    static bool isGoodEnd;
    /// Whether an offering has set isGoodEnd in this run (the ending scene can be reached
    /// without one, straight from the command line).
    static bool endChosen;
    /// The language chosen in this run; "None" until one is chosen.
    static std::string langCode;
};

}  // namespace quibo
