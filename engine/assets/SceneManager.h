#pragma once
// Scenes by name ("MainMenu" is assets/scenes/MainMenu.json; a path also works) and the
// switch between them. A background load parses and builds the next scene on a worker thread;
// its progress stops at 0.9 while activation is held back, and the app switches scenes at the
// end of a frame once activation is allowed.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Scene.h"

namespace quibo {

class SceneLoadOperation {
public:
    ~SceneLoadOperation();
    /// 0 to 0.9 while loading; 0.9 while held back; 1 once the new scene is running.
    float Progress() const { return _progress.load(); }
    bool IsDone() const { return _done.load(); }
    bool Failed() const { return _failed.load(); }
    const std::string& SceneName() const { return _name; }
    /// While false the loaded scene waits at 0.9.
    std::atomic<bool> allowSceneActivation{true};

private:
    friend class SceneManager;
    std::string _name;
    std::string _path;
    std::thread _worker;
    std::atomic<float> _progress{0};
    std::atomic<bool> _built{false};
    std::atomic<bool> _done{false};
    std::atomic<bool> _failed{false};
    std::unique_ptr<Scene> _scene;
};

class SceneManager {
public:
    /// The file for a scene name or path.
    static std::string PathFor(const std::string& nameOrPath);
    /// Loads, makes it the active scene and activates it at once (throws LoadError on bad data).
    static std::unique_ptr<Scene> LoadNow(const std::string& nameOrPath);
    /// Starts a background load; only one at a time (a second request while one runs is refused).
    static std::shared_ptr<SceneLoadOperation> LoadAsync(const std::string& nameOrPath);
    /// Called by the app after each frame: if a load is built and allowed, the current scene is
    /// destroyed and the new one takes its place. Returns true when it switched.
    static bool PollSwitch(std::unique_ptr<Scene>& current);
    /// Blocks until any background load finished building (tests, shutdown).
    static void WaitForPending();
    /// Drops a background load that nobody will switch to (a test or tool starting a scene
    /// over): otherwise it would hold the one slot and refuse every later load.
    static void CancelPending();
    /// Headless runs build a requested scene before LoadAsync returns, so that the frame on
    /// which the next scene starts does not depend on how fast another thread ran: a replayed
    /// input script then reaches the same state across scene changes.
    static bool buildBeforeReturning;

private:
    static std::shared_ptr<SceneLoadOperation>& Pending();
};

}  // namespace quibo
