#pragma once
// A video clip as scene data names it ("video/hint_walk.ogv"). Loading only resolves the
// path: the file is opened and checked when a player prepares it, off the main thread, so a
// missing or damaged clip is found (and logged) there and never fails the scene's loading.
#include <string>

namespace quibo {

class VideoClip {
public:
    std::string name;  ///< as scene data names it
    std::string path;  ///< resolved against the asset roots
};

void RegisterVideoClipLoader();

}  // namespace quibo
