// quibo-tiled: level maps to scene files, and the map editor's project file.
//   quibo-tiled convert MAP.tmx|MAP.tmj OUT.json   the scene the engine loads (the build runs this)
//   quibo-tiled project OUT.tiled-project          prefab types and their fields for the editor
// A map that cannot be converted prints one line naming the map, the object and the property,
// and exits 1 (which fails the build); OUT is then left as it was.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "game/GameTypes.h"
#include "tools/tiled/MapConverter.h"
#include "tools/tiled/TiledProject.h"

using namespace quibo;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: quibo-tiled convert MAP.tmx|MAP.tmj OUT.json\n"
                 "       quibo-tiled project OUT.tiled-project\n");
    return 2;
}

// Written beside the target and renamed over it, so a failed run never leaves half a file.
bool WriteFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary);
        if (!(out << text)) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 3) return Usage();
    const std::string command = argv[1];
    if ((command == "convert" && argc != 4) || (command == "project" && argc != 3) ||
        (command != "convert" && command != "project"))
        return Usage();
    RegisterGameTypes();
    Layers::EnsureLoaded();
    // What the engine logs while it builds the scene (a sprite it cannot find) is the map's fault
    // too: an error line refuses the map, a warning is passed on.
    LogCapture engineLines;
    std::string text, out;
    try {
        if (command == "convert") {
            text = tiled::ConvertMap(tiled::ReadMap(argv[2])).dump(1) + "\n";
            out = argv[3];
        } else {
            text = tiled::MakeProject();
            out = argv[2];
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quibo-tiled: %s\n", e.what());
        return 1;
    }
    for (const LogLine& line : engineLines.Lines()) {
        if (line.level == LogLevel::Info) continue;
        std::fprintf(stderr, "quibo-tiled: %s: %s\n", argv[2], line.message.c_str());
        if (line.level == LogLevel::Error) return 1;
    }
    if (!WriteFile(out, text)) {
        std::fprintf(stderr, "quibo-tiled: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
