// quibo: the game. Plays in a window, or runs headless for tests, replays and screenshots.
#include <cstdio>

#include "engine/audio/AudioServices.h"
#include "engine/platform/App.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiServices.h"
#include "game/GameTypes.h"

// Parses the command line, answers usage, version and error results before anything is set up,
// then registers types and installs services ahead of App::Run, whose result becomes the exit
// code.
int main(int argc, char** argv) {
    quibo::AppOptions options;
    std::string error;
    int parsed = quibo::App::ParseArgs(argc, argv, options, error);
    // A result other than 1, 2 or 3 falls through to running the game.
    if (parsed == 2) {
        std::fputs(quibo::App::Usage().c_str(), stdout);
        return 0;
    }
    if (parsed == 3) {
        std::puts(quibo::App::VersionLine().c_str());
        return 0;
    }
    if (parsed == 1) {
        std::fprintf(stderr, "quibo: %s\n", error.c_str());
        return 1;
    }
    // Done after parsing, so a scene that ParseArgs has set is kept.
    if (options.scene.empty()) options.scene = "MainMenu";
    quibo::RegisterGameTypes();
    quibo::InstallRenderServices();
    quibo::InstallUiServices();
    quibo::InstallAudioServices();
    return quibo::App::Run(options);
}
