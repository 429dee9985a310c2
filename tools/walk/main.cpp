// quibo-walk: plays a scene through the pointer alone along a route written for it, from the
// title if the route says so, and fails (exit 1, naming the step and what it saw) when a step
// cannot be done or the game logs an error.
//   quibo-walk ROUTE_FILE [--route NAME] [--record FILE] [--dump-state FILE] [--verbose]
// A route file (assets/routes/NAME.route.json) is {"scene": where it starts, "routes": {NAME:
// [step, ...]}, "parts": {NAME: [step, ...]}, "include": [FILE, ...]}, where each FILE (beside the route
// file) holds more {"parts": {...}}; the first route is played unless --route names
// one; {"do": "route", "name": N} plays a part or another route in its place. --record writes the input
// script, which `quibo --headless --fps 50 --scene SCENE --frames N --input FILE` replays to the
// same state (N is printed at the end); --dump-state writes that state as the app would;
// --frames-out DIR saves every Nth frame (--every, 25) as a picture, to look at what a walk did.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/StateDump.h"
#include "engine/audio/AudioServices.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiServices.h"
#include "game/GameTypes.h"
#include "tests/support/PlaygroundSession.h"
#include "tools/walk/Walker.h"

using namespace quibo;

namespace {

int Usage(FILE* to, int rc) {
    std::fputs("usage: quibo-walk ROUTE_FILE [--route NAME] [--record FILE] [--dump-state FILE] [--verbose] [--frames-out DIR [--every N]]\n", to);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::string routeFile, routeName, dumpFile;
    Walker::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") return Usage(stdout, 0);
        if (a == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (a.starts_with("--")) {
            if (i + 1 >= argc) return Usage(stderr, 2);
            const std::string v = argv[++i];
            if (a == "--route") routeName = v;
            else if (a == "--record") options.recordFile = v;
            else if (a == "--dump-state") dumpFile = v;
            else if (a == "--frames-out") options.framesDir = v;
            else if (a == "--every") options.every = std::atoi(v.c_str());
            else return Usage(stderr, 2);
        } else if (routeFile.empty()) {
            routeFile = a;
        } else {
            return Usage(stderr, 2);
        }
    }
    if (routeFile.empty()) return Usage(stderr, 2);

    nlohmann::json file;
    try {
        std::ifstream in(routeFile);
        if (!in) {
            std::fprintf(stderr, "quibo-walk: cannot read %s\n", routeFile.c_str());
            return 2;
        }
        file = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quibo-walk: %s is not a route file: %s\n", routeFile.c_str(), e.what());
        return 2;
    }
    const nlohmann::json routes = file.value("routes", nlohmann::json::object());
    // Parts are lists of steps that routes play by name but that are not routes of their own.
    nlohmann::json named = file.value("parts", nlohmann::json::object());
    // A long level keeps its parts in a file per stretch, named beside the route file.
    for (const auto& include : file.value("include", nlohmann::json::array())) {
        const std::filesystem::path path = std::filesystem::path(routeFile).parent_path() / include.get<std::string>();
        try {
            std::ifstream in(path);
            if (!in) {
                std::fprintf(stderr, "quibo-walk: cannot read %s, included by %s\n", path.c_str(), routeFile.c_str());
                return 2;
            }
            const nlohmann::json included = nlohmann::json::parse(in);
            for (const auto& [name, steps] : included.at("parts").items()) {
                if (named.contains(name)) {
                    std::fprintf(stderr, "quibo-walk: %s names the part \"%s\" a second time\n", path.c_str(), name.c_str());
                    return 2;
                }
                named[name] = steps;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quibo-walk: %s is not a parts file: %s\n", path.c_str(), e.what());
            return 2;
        }
    }
    if (routes.is_object()) named.update(routes);
    if (!file.contains("scene") || !routes.is_object() || routes.empty()) {
        std::fprintf(stderr, "quibo-walk: %s needs a \"scene\" and a \"routes\" object\n", routeFile.c_str());
        return 2;
    }
    if (routeName.empty()) routeName = routes.begin().key();
    if (!routes.contains(routeName)) {
        std::fprintf(stderr, "quibo-walk: %s has no route \"%s\"\n", routeFile.c_str(), routeName.c_str());
        return 2;
    }

    RegisterGameTypes();
    InstallRenderServices();
    InstallUiServices();
    InstallAudioServices();
    // A walk never touches the player's own saves; each run starts as a new game.
    TemporaryDataDir data("quibo-walk");
    const std::string scene = file["scene"].get<std::string>();
    int code = 0;
    try {
        Walker walker(options);
        try {
            walker.Play(scene, routes[routeName], named);
            std::printf("walk: %s done in %ld frames (replay: quibo --headless --fps 50 --scene %s --frames %ld --input ...)\n",
                        routeName.c_str(), walker.FrameCount(), scene.c_str(), walker.FrameCount());
            if (!dumpFile.empty() && walker.CurrentScene() && !StateDump::Write(*walker.CurrentScene(), dumpFile)) code = 1;
        } catch (const WalkFailure& e) {
            std::printf("walk: %s failed: %s\n", routeName.c_str(), e.what());
            code = 1;
        }
        walker.Close();
    } catch (const std::exception& e) {
        std::printf("walk: %s failed: %s\n", routeName.c_str(), e.what());
        code = 1;
    }
    return code;
}
