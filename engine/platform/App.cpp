#include "engine/platform/App.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <sstream>

#include "engine/assets/SceneFile.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/StateDump.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/input/Pointer.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"

namespace quibo {

AppServices& App::Services() {
    static AppServices services;
    return services;
}

std::string App::Usage() {
    return R"(Usage: quibo [options]
  (no options)            play: open the window at the title screen
  --scene NAME|PATH       start in this scene ("MainMenu", "SampleScene", "EndingScene",
                          or the path of a scene file)
  --headless              no window and no audio device; fixed frame time, as fast as possible
  --frames N              with --headless: run N frames, then exit 0
  --fps F                 frame rate of the fixed frame time (default 60)
  --size WxH              screen size in pixels (default 1280x720)
  --input FILE            feed pointer input from a script: "FRAME down|move|up|rdown|rup X Y"
                          per line, pixels with the origin at the bottom-left, '#' comments
  --record FILE           write this session's pointer input in the same format (replayable)
  --screenshot FILE.png   write the last frame as a PNG
  --frames-out DIR        with --headless: write every frame as DIR/frame_00000.png, ...
  --dump-state FILE       write the scene's state as JSON after the last frame
  --audio-out FILE.wav    with --headless: write the sound the run would have played
  --data-dir DIR          use DIR instead of the per-user data directory (saves go there)
  --log FILE              also write log lines to FILE
  --help                  this text
)";
}

int App::ParseArgs(int argc, char** argv, AppOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") return 2;
        if (a == "--headless") {
            o.headless = true;
            continue;
        }
        const char* v = nullptr;
        if (a == "--scene") {
            if (!(v = value("a scene name or path"))) return 1;
            o.scene = v;
        } else if (a == "--frames") {
            if (!(v = value("a number"))) return 1;
            char* end = nullptr;
            o.frames = std::strtol(v, &end, 10);
            if (*end || o.frames < 0) {
                error = "--frames needs a whole number >= 0";
                return 1;
            }
        } else if (a == "--fps") {
            if (!(v = value("a number"))) return 1;
            char* end = nullptr;
            o.fps = std::strtod(v, &end);
            if (*end || !(o.fps >= 1 && o.fps <= 1000)) {
                error = "--fps needs a number from 1 to 1000";
                return 1;
            }
        } else if (a == "--size") {
            if (!(v = value("WxH"))) return 1;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 16 || h < 16 || w > 8192 || h > 8192) {
                error = "--size needs WxH, e.g. 1280x720";
                return 1;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--input") {
            if (!(v = value("a file"))) return 1;
            o.inputFile = v;
        } else if (a == "--record") {
            if (!(v = value("a file"))) return 1;
            o.recordFile = v;
        } else if (a == "--screenshot") {
            if (!(v = value("a file"))) return 1;
            o.screenshotFile = v;
        } else if (a == "--frames-out") {
            if (!(v = value("a directory"))) return 1;
            o.framesDir = v;
        } else if (a == "--dump-state") {
            if (!(v = value("a file"))) return 1;
            o.dumpFile = v;
        } else if (a == "--audio-out") {
            if (!(v = value("a file"))) return 1;
            o.audioOut = v;
        } else if (a == "--data-dir") {
            if (!(v = value("a directory"))) return 1;
            o.dataDir = v;
        } else if (a == "--log") {
            if (!(v = value("a file"))) return 1;
            o.logFile = v;
        } else {
            error = "unknown option " + a + " (see --help)";
            return 1;
        }
    }
    if (!o.framesDir.empty() && !o.headless) {
        error = "--frames-out needs --headless";
        return 1;
    }
    if (o.headless && o.frames <= 0) {
        error = "--headless needs --frames N";
        return 1;
    }
    return 0;
}

namespace {

// Window points to drawable pixels (high-DPI screens), origin moved to the bottom-left.
Vec2 ToScreen(Uint32 windowId, float x, float y) {
    float scaleX = 1, scaleY = 1;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            scaleX = static_cast<float>(Screen::Width()) / static_cast<float>(ww);
            scaleY = static_cast<float>(Screen::Height()) / static_cast<float>(wh);
        }
    }
    return {x * scaleX, static_cast<float>(Screen::Height()) - y * scaleY};
}

// The finger that acts as the primary button; other fingers are ignored.
SDL_FingerID g_primaryFinger = 0;
bool g_fingerDown = false;

void Feed(long frame, InputRecorder& recorder, InputEvent::Kind kind, Vec2 p) {
    ApplyInputEvent({frame, kind, p});
    recorder.Record(frame, kind, p);
}

void PumpEvents(long frame, InputRecorder& recorder, bool& quit) {
    AppServices& services = App::Services();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                Vec2 p = ToScreen(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (e.button.button == SDL_BUTTON_LEFT)
                    Feed(frame, recorder, down ? InputEvent::Kind::Down : InputEvent::Kind::Up, p);
                else if (e.button.button == SDL_BUTTON_RIGHT)
                    Feed(frame, recorder, down ? InputEvent::Kind::RightDown : InputEvent::Kind::RightUp, p);
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Feed(frame, recorder, InputEvent::Kind::Move,
                     ToScreen(e.motion.windowID, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are normalised to the window.
                Vec2 p{e.tfinger.x * static_cast<float>(Screen::Width()),
                       (1.0f - e.tfinger.y) * static_cast<float>(Screen::Height())};
                if (e.type == SDL_FINGERDOWN) {
                    if (g_fingerDown) break;
                    g_fingerDown = true;
                    g_primaryFinger = e.tfinger.fingerId;
                    Feed(frame, recorder, InputEvent::Kind::Down, p);
                } else if (g_fingerDown && e.tfinger.fingerId == g_primaryFinger) {
                    if (e.type == SDL_FINGERUP) {
                        g_fingerDown = false;
                        Feed(frame, recorder, InputEvent::Kind::Up, p);
                    } else {
                        Feed(frame, recorder, InputEvent::Kind::Move, p);
                    }
                }
                break;
            }
            default: break;
        }
        if (services.handleEvent) services.handleEvent(&e);
    }
    SDL_ShowCursor(Pointer::cursorVisible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

int App::Run(const AppOptions& options) {
    if (!options.logFile.empty() && !Log::SetFile(options.logFile)) {
        Log::Error("cannot open log file " + options.logFile);
        return 1;
    }
    if (!options.dataDir.empty()) DataPaths::SetDataDirOverride(options.dataDir);
    Screen::SetSize(options.width, options.height);
    Layers::EnsureLoaded();
    AppServices& services = App::Services();
    // Each gesture once: no mouse events made from touches, no touches made from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    InputScript script;
    if (!options.inputFile.empty()) {
        std::string error;
        if (!script.Load(options.inputFile, error)) {
            Log::Error(error);
            return 1;
        }
    }
    InputRecorder recorder;
    if (!options.recordFile.empty() && !recorder.Open(options.recordFile)) {
        Log::Error("cannot write " + options.recordFile);
        return 1;
    }

    const bool draws = !options.headless || !options.screenshotFile.empty() || !options.framesDir.empty();
    if (!options.framesDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.framesDir, ec);
        if (ec) {
            Log::Error("cannot make the frames directory " + options.framesDir);
            return 1;
        }
    }
    if (draws) {
        if (services.openDisplay && !services.openDisplay(options)) {
            Log::Error("cannot open the display");
            return 1;
        }
    }
    if (services.openAudio && !services.openAudio(options)) {
        // A run asked to record its sound must not pass silently without the file.
        Log::Error("cannot record the sound to " + options.audioOut);
        if (services.closeDisplay) services.closeDisplay();
        return 1;
    }

    std::unique_ptr<Scene> scene;
    try {
        scene = SceneManager::LoadNow(options.scene);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return 1;
    }

    const double frameTime = 1.0 / options.fps;
    auto last = std::chrono::steady_clock::now();
    bool quit = false;
    bool framesFailed = false;
    for (long frame = 0; !quit && (options.frames == 0 || frame < options.frames); ++frame) {
        Pointer::BeginFrame();
        double dt = frameTime, realDt = frameTime;
        if (options.headless) {
            script.Apply(frame);
        } else {
            PumpEvents(frame, recorder, quit);
            script.Apply(frame);
            auto now = std::chrono::steady_clock::now();
            realDt = std::chrono::duration<double>(now - last).count();
            last = now;
            dt = realDt;
        }
        scene->Frame(static_cast<float>(dt), static_cast<float>(realDt));
        if (services.advanceAudio) services.advanceAudio(dt);
        if (services.present && draws) {
            if (!options.headless || frame + 1 == options.frames || !options.framesDir.empty()) services.present();
        }
        if (!options.framesDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%05ld.png", frame);
            if (!services.screenshot || !services.screenshot(options.framesDir + name)) {
                Log::Error("cannot write the frame " + options.framesDir + name);
                framesFailed = true;
                quit = true;
            }
        }
        if (Pointer::QuitRequested()) quit = true;
        SceneManager::PollSwitch(scene);
    }

    int code = framesFailed ? 1 : 0;
    if (!options.screenshotFile.empty()) {
        if (!services.screenshot || !services.screenshot(options.screenshotFile)) {
            Log::Error("cannot write the screenshot " + options.screenshotFile);
            code = 1;
        }
    }
    if (!options.dumpFile.empty() && !StateDump::Write(*scene, options.dumpFile)) code = 1;
    SceneManager::WaitForPending();
    scene.reset();
    if (services.closeAudio) services.closeAudio();
    if (services.closeDisplay) services.closeDisplay();
    Log::SetFile("");
    return code;
}

}  // namespace quibo
