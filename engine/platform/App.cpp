/*
 * Runs the program from its command line to its exit code: ParseArgs fills AppOptions and Run
 * carries them out. Run opens the log, data directory, input files, display and sound in that
 * order, loads the scene, then loops over frames, each taking input, advancing scene and sound,
 * presenting if needed, and ending with quit and scene-switch checks. Display and audio are
 * reached through optional callbacks in AppServices, so each is tested before it is called.
 * Failures reach the exit code through Run's own result or the shared flag that NoteFailure sets.
 */
#include "engine/platform/App.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "QuiboVersion.h"
#include "engine/assets/SceneFile.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/StateDump.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/input/Pointer.h"
#include "engine/platform/DataDirectoryLock.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"
#include "engine/video/VideoPlayer.h"

namespace quibo {

namespace {
// Sticky within a run: NoteFailure sets it, Run clears it at the start and reads it at the end for
// the exit code.
bool g_failed = false;
}

void App::NoteFailure() { g_failed = true; }
bool App::HasFailed() { return g_failed; }

// Built on first use and shared by the whole process, so callbacks set on the returned reference
// are the ones Run later calls.
AppServices& App::Services() {
    static AppServices services;
    return services;
}

std::string App::VersionLine() { return std::string("quibo ") + QUIBO_VERSION; }

// A missing scenes directory or a read error ends only that root; ec is cleared so the next root
// is still searched. Sorting comes first because unique drops only neighbouring duplicates, so a
// scene present under two roots is listed once.
std::vector<std::string> App::SceneNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& root : AssetPaths::Roots()) {
        std::filesystem::directory_iterator it(std::filesystem::path(root) / "scenes", ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".json") names.push_back(it->path().stem().string());
        }
        ec.clear();
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string App::Usage() {
    std::string scenes;
    // The opening quote or the separator is chosen by whether the list is still empty, so two
    // names a and b give "a", "b".
    for (const auto& name : SceneNames()) scenes += (scenes.empty() ? "\"" : ", \"") + name + "\"";
    if (scenes.empty()) scenes = "none found";
    std::string text = R"(Usage: quibo [options]
  (no options)            play: open the window at the start scene
  --scene NAME|PATH       start in this scene: a scene by name or the path of a scene file
                          scenes by name: )" + scenes + R"(
  --headless              no window and no audio device; fixed frame time, as fast as possible
  --frames N              run N frames (1 to 1000000000), then exit; needed with --headless
  --fps F                 frame rate of the fixed frame time (default 60)
  --size WxH              screen size in pixels (default 1280x720)
  --input FILE            feed pointer input from a script: "FRAME down|move|up|rdown|rup X Y"
                          per line, pixels with the origin at the bottom-left, '#' comments
  --record FILE           write this session's pointer input in the same format (replayable)
  --screenshot FILE.png   write the last frame as a PNG
  --frames-out DIR        with --headless: write every frame as DIR/frame_00000.png, ...
  --dump-state FILE       write the scene's state as JSON after the last frame
  --audio-out FILE.wav    with --headless: write the sound the run would have played
  --data-dir DIR          use DIR instead of the per-user data directory (saves go there);
                          a headless run without it saves into a fresh temporary directory
  --log FILE              also write log lines to FILE
  --debug-draw            draw the physics world over the scene: colliders, joints, contacts,
                          trigger volumes, the pointer (F3 toggles it in the window)
  --version               print the version
  --help                  this text

Saves: the save slot (Quibo0.sav) and the settings live in )" + DataPaths::UserDataDir() + R"(
($XDG_DATA_HOME/quibo, else ~/.local/share/quibo). A headless run never touches them: it
saves into a fresh temporary directory, or into the one --data-dir names.
)";
    return text;
}

namespace {

constexpr long kMaxFrames = 1'000'000'000;

// A whole decimal number in [lo, hi], all of `text` and nothing else (no sign tricks, no overflow).
bool ParseWhole(std::string_view text, long lo, long hi, long& out) {
    long value = 0;
    // from_chars takes no leading space or plus sign and reports overflow in ec. A minus is
    // parsed, but then fails the range check because the callers' lower bounds are positive. The
    // end test refuses leftovers such as the x in 12x. On failure out keeps its old value.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return false;
    out = value;
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // equivalent compares the files themselves, so links to one file count as the same, but it
    // needs both to exist. Otherwise the resolved paths are compared, which makes out.txt and
    // ./out.txt equal before either exists.
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return ca == cb;
}

}  // namespace

// Returns 0 to run, 1 for a mistake described in error, 2 for help and 3 for the version.
// Arguments are read left to right, so help and version return before anything after them is
// looked at, and a repeated option keeps its last value. Rules between options are checked after
// the loop, which makes their order on the command line irrelevant.
int App::ParseArgs(int argc, char** argv, AppOptions& o, std::string& error) {
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Every option's value is a non-empty word that is not itself an option, so that a
        // forgotten value ("--scene --frames 10") is reported where it is missing.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || std::string_view(argv[i + 1]).starts_with("--")) {
                error = a + " needs " + what;
                return nullptr;
            }
            // Steps the loop's own index, so the value is not read again as an option.
            return argv[++i];
        };
        if (a == "--help" || a == "-h") return 2;
        if (a == "--version") return 3;
        if (a == "--headless") {
            o.headless = true;
            continue;
        }
        if (a == "--debug-draw") {
            o.debugDraw = true;
            continue;
        }
        const char* v = nullptr;
        if (a == "--scene") {
            if (!(v = value("a scene name or path"))) return 1;
            o.scene = v;
        } else if (a == "--frames") {
            if (!(v = value("a number"))) return 1;
            if (!ParseWhole(v, 1, kMaxFrames, o.frames)) {
                error = "--frames needs a whole number from 1 to " + std::to_string(kMaxFrames);
                return 1;
            }
            framesGiven = true;
        } else if (a == "--fps") {
            if (!(v = value("a number"))) return 1;
            char* end = nullptr;
            o.fps = std::strtod(v, &end);
            // The range test is written as a negation so that NaN, for which both comparisons are
            // false, is refused too; *end catches trailing text such as 60fps.
            if (*end || !(o.fps >= 1 && o.fps <= 1000)) {
                error = "--fps needs a number from 1 to 1000";
                return 1;
            }
        } else if (a == "--size") {
            if (!(v = value("WxH"))) return 1;
            const std::string_view text = v;
            // For 1280x720 the split is at index 4, giving 1280 and 720. In 1280x720x2 the second
            // part is 720x2, which ParseWhole refuses.
            const size_t x = text.find('x');
            long w = 0, h = 0;
            if (x == std::string_view::npos || !ParseWhole(text.substr(0, x), 16, 8192, w) ||
                !ParseWhole(text.substr(x + 1), 16, 8192, h)) {
                error = "--size needs WxH with each from 16 to 8192, e.g. 1280x720";
                return 1;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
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
    // A headless run draws nothing unless a picture is written, so the overlay would be lost.
    if (o.debugDraw && o.headless && o.screenshotFile.empty() && o.framesDir.empty()) {
        error = "--debug-draw with --headless needs --screenshot or --frames-out";
        return 1;
    }
    if (o.headless && !framesGiven) {
        error = "--headless needs --frames N";
        return 1;
    }
    // Recording over the script being played would wipe it before it is read.
    if (!o.inputFile.empty() && !o.recordFile.empty() && SameFile(o.inputFile, o.recordFile)) {
        error = "--input and --record name the same file " + o.recordFile;
        return 1;
    }
    return 0;
}

namespace {

// Window points to drawable pixels (high-DPI screens), origin moved to the bottom-left.
Vec2 ToScreen(Uint32 windowId, float x, float y) {
    // Both stay at 1 when the window is unknown or has no size, which avoids dividing by zero.
    float scaleX = 1, scaleY = 1;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            scaleX = static_cast<float>(Screen::Width()) / static_cast<float>(ww);
            scaleY = static_cast<float>(Screen::Height()) / static_cast<float>(wh);
        }
    }
    // Window y runs down, screen y runs up. In a 640x360 window over 1280x720 pixels, the point
    // (100, 50) becomes (200, 720 - 100) = (200, 620).
    return {x * scaleX, static_cast<float>(Screen::Height()) - y * scaleY};
}

// The finger that acts as the primary button; other fingers are ignored.
SDL_FingerID g_primaryFinger = 0;
// While this is false, g_primaryFinger holds no finger, whatever its value.
bool g_fingerDown = false;

// The single path for live input: the event that acts on the game is the one recorded, with the
// same frame number and pixel position.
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
                    // A second finger is ignored while the first is down, and its motion and lift
                    // fail the id test below.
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
        // Reached by every polled event, also those skipped above, since break leaves only the
        // switch.
        if (services.handleEvent) services.handleEvent(&e);
    }
    SDL_ShowCursor(Pointer::cursorVisible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

namespace {

// The data directory of one run: chosen, created and locked at the start; a temporary one is
// removed at the end, whatever way the run ends.
class RunDataDir {
public:
    // Chooses the directory in this order: --data-dir, a fresh temporary one for a headless run,
    // the per-user default. Returns false only when the run must not go on; a failed lock or a
    // default directory that cannot be made gives a warning and the run continues.
    bool Open(const AppOptions& options) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (!options.dataDir.empty()) {
            if (fs::exists(options.dataDir, ec) && !fs::is_directory(options.dataDir, ec)) {
                Log::Error("--data-dir " + options.dataDir + " is not a directory");
                return false;
            }
            DataPaths::SetDataDirOverride(options.dataDir);
        } else if (options.headless) {
            std::string pattern = (fs::temp_directory_path(ec) / "quibo-data-XXXXXX").string();
            // mkdtemp replaces the X's in the string itself, so pattern holds the real path
            // afterwards.
            if (ec || !mkdtemp(pattern.data())) {
                Log::Error("cannot make a temporary data directory: " + std::string(std::strerror(errno)));
                return false;
            }
            _temporary = pattern;
            DataPaths::SetDataDirOverride(_temporary);
        }
        _dir = DataPaths::UserDataDir();
        fs::create_directories(_dir, ec);
        if (ec) {
            if (!options.dataDir.empty()) {
                Log::Error("cannot make the data directory " + _dir + ": " + ec.message());
                return false;
            }
            // The player's own directory: saves will say why they fail; the game still plays.
            Log::Warning("cannot make the data directory " + _dir + ": " + ec.message());
            return true;
        }
        std::string why;
        if (!DataDirectoryLock::Acquire(_dir, &why)) Log::Warning(why + "; this one will not save");
        return true;
    }
    ~RunDataDir() {
        // _temporary is set only once mkdtemp has made the directory, so one named by --data-dir
        // or the per-user one is never deleted here.
        if (_temporary.empty()) return;
        // Released before the directory is deleted, while the path still exists.
        DataDirectoryLock::Release(_temporary);
        std::error_code ignored;
        std::filesystem::remove_all(_temporary, ignored);
        DataPaths::SetDataDirOverride("");
    }

private:
    std::string _dir;
    std::string _temporary;
};

}  // namespace

int App::Run(const AppOptions& options) {
    g_failed = false;
    // Done first so that errors from the steps below can reach the file.
    if (!options.logFile.empty() && !Log::SetFile(options.logFile)) {
        Log::Error("cannot open log file " + options.logFile);
        return 1;
    }
    // Declared before the recorder and the scene, so it is destroyed after them and a temporary
    // directory outlives anything they write while closing.
    RunDataDir dataDir;
    if (!dataDir.Open(options)) return 1;
    // A headless run draws offscreen: no display server is looked for (and none complains).
    if (options.headless && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    Screen::SetSize(options.width, options.height);
    // A replay must not depend on how fast a clip is read on another thread.
    VideoPlayer::preparedInNextFrame = options.headless;
    SceneManager::buildBeforeReturning = options.headless;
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

    // False for a headless run that writes no picture; such a run never opens the display and
    // presents no frame.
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
        // The shutDown helper does not exist yet, so the display opened above is closed by hand.
        if (services.closeDisplay) services.closeDisplay();
        return 1;
    }

    // Every way out from here closes what was opened.
    auto shutDown = [&services] {
        if (services.closeAudio) services.closeAudio();
        if (services.closeDisplay) services.closeDisplay();
    };
    std::unique_ptr<Scene> scene;
    try {
        scene = SceneManager::LoadNow(options.scene);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        shutDown();
        Log::SetFile("");
        return 1;
    }

    const double frameTime = 1.0 / options.fps;
    // Started after the scene is loaded, so loading time does not count towards the first frame.
    auto last = std::chrono::steady_clock::now();
    bool quit = false;
    bool framesFailed = false;
    // A frames value of 0 sets no limit. Quit is tested between frames, so the frame that asks for
    // it still finishes.
    for (long frame = 0; !quit && (options.frames == 0 || frame < options.frames); ++frame) {
        Pointer::BeginFrame();
        // A windowed run replaces both with the measured time below, so the fixed value matters
        // only to headless runs: at 60 fps each frame there lasts 1/60 s, however long it took.
        double dt = frameTime, realDt = frameTime;
        if (options.headless) {
            script.Apply(frame);
        } else {
            PumpEvents(frame, recorder, quit);
            // Applied after the live events, so scripted input for this frame comes last.
            script.Apply(frame);
            auto now = std::chrono::steady_clock::now();
            realDt = std::chrono::duration<double>(now - last).count();
            last = now;
            dt = realDt;
        }
        const bool lastFrame = frame + 1 == options.frames;
        // In a headless run of 10 frames with only a screenshot, frames 0 to 8 run without being
        // presented, and frame 9 is presented and kept. A frames directory makes every frame
        // count.
        const bool presents = draws && (!options.headless || lastFrame || !options.framesDir.empty());
        if (services.willPresent) services.willPresent(presents);
        scene->Frame(static_cast<float>(dt), static_cast<float>(realDt));
        if (services.advanceAudio) services.advanceAudio(dt);
        if (services.present && presents) {
            // A window can be closed on any frame, so a windowed run asked for a screenshot
            // keeps every frame; a headless run knows which frame is its last.
            const bool keepCopy = !options.framesDir.empty() || (!options.screenshotFile.empty() && (!options.headless || lastFrame));
            services.present(keepCopy);
        }
        if (!options.framesDir.empty()) {
            char name[32];
            // At least five digits, zero-padded, so frame 7 becomes frame_00007.png; the buffer
            // also has room for the nine digits of the largest frame number ParseArgs allows.
            std::snprintf(name, sizeof name, "/frame_%05ld.png", frame);
            if (!services.screenshot || !services.screenshot(options.framesDir + name)) {
                Log::Error("cannot write the frame " + options.framesDir + name);
                framesFailed = true;
                // One failed write ends the loop after this frame, and the exit code becomes 1
                // below.
                quit = true;
            }
        }
        if (Pointer::QuitRequested()) quit = true;
        // The owning pointer is passed in, so scene may be another one from here on; do not keep
        // references into it across frames.
        SceneManager::PollSwitch(scene);
    }

    int code = framesFailed ? 1 : 0;
    if (!options.screenshotFile.empty()) {
        if (!services.screenshot || !services.screenshot(options.screenshotFile)) {
            Log::Error("cannot write the screenshot " + options.screenshotFile);
            code = 1;
        }
    }
    // Needs the live scene, so it must come before the reset.
    if (!options.dumpFile.empty() && !StateDump::Write(*scene, options.dumpFile)) code = 1;
    SceneManager::WaitForPending();
    // Destroyed while audio and display are still open, so objects that use them can still do so
    // as they go.
    scene.reset();
    shutDown();
    // Read after the teardown, so a failure noted during it still counts.
    if (g_failed) code = 1;
    Log::SetFile("");
    return code;
}

}  // namespace quibo
