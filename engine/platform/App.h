#pragma once
// The app shell: runs a scene in a window with real time, or headless at a fixed frame time
// with scripted input, as fast as the machine allows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace quibo {

struct AppOptions {
    bool headless = false;
    std::string scene;
    long frames = 0;  // headless: frames to run; windowed: 0 = until quit
    double fps = 60;
    int width = 1280;
    int height = 720;
    std::string inputFile;
    std::string recordFile;
    std::string screenshotFile;
    std::string framesDir;  // headless: every frame as DIR/frame_NNNNN.png (clips are made from these)
    std::string dumpFile;
    std::string dataDir;
    std::string logFile;
    std::string audioOut;
    bool debugDraw = false;  // start with the physics debug overlay on (F3 toggles it in the window)
};

/// Services that engine modules plug into the shell (drawing, audio), so the shell stays small.
struct AppServices {
    /// Opens the window or the headless render target; false if it cannot.
    std::function<bool(const AppOptions&)> openDisplay;
    /// Presents the frame that the scene just drew. `keepCopy`: the frame is about to be saved
    /// (a screenshot), so a CPU copy is read back first; reading back every frame would cost
    /// more than drawing it.
    std::function<void(bool keepCopy)> present;
    /// Told before each frame whether that frame will be presented: a headless run that saves
    /// only its last frame draws only that one.
    std::function<void(bool presented)> willPresent;
    /// Handles one SDL event (window resize, fullscreen keys); the shell handles pointer and quit.
    std::function<void(const void* sdlEvent)> handleEvent;
    /// Writes the last frame as PNG.
    std::function<bool(const std::string& path)> screenshot;
    std::function<void()> closeDisplay;
    /// Audio: start (headless: offline, writing `audioOut` if set; false when that file cannot
    /// be written), advance by a frame, stop.
    std::function<bool(const AppOptions&)> openAudio;
    std::function<void(double seconds)> advanceAudio;
    std::function<void()> closeAudio;
};

class App {
public:
    /// 0: run; 1: bad arguments (message in `error`); 2: help was asked for; 3: the version.
    static int ParseArgs(int argc, char** argv, AppOptions& out, std::string& error);
    /// The help text: the options, the scenes that can be started by name (those found in the
    /// data folders now) and where saves go.
    static std::string Usage();
    /// "quibo VERSION", the project's one version number.
    static std::string VersionLine();
    /// The names of the scenes under scenes/ in every data folder, sorted, without repeats.
    static std::vector<std::string> SceneNames();
    static AppServices& Services();

    /// Runs until the frame count is reached or the player quits; returns the exit code.
    /// A headless run without a data directory of its own gets a fresh temporary one, removed
    /// at the end, so that it never reads or writes the player's saves.
    static int Run(const AppOptions& options);

    /// Something the run had to do failed without stopping it (a save that was not written):
    /// the run goes on and exits non-zero.
    static void NoteFailure();
    static bool HasFailed();
};

}  // namespace quibo
