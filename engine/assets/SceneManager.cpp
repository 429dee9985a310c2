/*
 * Replaces the running scene, either at once through LoadNow or in two halves: LoadAsync parses
 * and builds on a worker, then PollSwitch joins that worker and runs the hooks on its own caller's
 * thread. Both halves share the single pending operation. The scene pointer in it is not atomic,
 * so PollSwitch reads it only after _built is set and the worker is joined.
 */
#include "engine/assets/SceneManager.h"

#include <filesystem>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"

namespace quibo {

// Destroying a joinable std::thread terminates the program, and the worker writes into this object
// through a raw pointer, so destruction waits for the build to finish.
SceneLoadOperation::~SceneLoadOperation() {
    if (_worker.joinable()) _worker.join();
}

static std::string NameFromPath(const std::string& nameOrPath) {
    return std::filesystem::path(nameOrPath).stem().string();
}

std::string SceneManager::PathFor(const std::string& nameOrPath) {
    // "Level1" becomes scenes/Level1.json under the asset roots, while "test/Level1" or
    // "Level1.json" is returned untouched.
    if (nameOrPath.find('/') != std::string::npos || nameOrPath.ends_with(".json")) return nameOrPath;
    return AssetPaths::Resolve("scenes/" + nameOrPath + ".json");
}

std::unique_ptr<Scene> SceneManager::LoadNow(const std::string& nameOrPath) {
    std::string path = PathFor(nameOrPath);
    auto scene = SceneFile::Build(SceneFile::ReadJson(path), path, NameFromPath(nameOrPath));
    // Active before the hooks run, so that services found from Awake are this scene's.
    Scene::SetActive(scene.get());
    SceneFile::Activate(*scene);
    return scene;
}

bool SceneManager::buildBeforeReturning = false;

std::shared_ptr<SceneLoadOperation>& SceneManager::Pending() {
    static std::shared_ptr<SceneLoadOperation> pending;
    return pending;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadAsync(const std::string& nameOrPath) {
    auto& pending = Pending();
    // A failed operation does not hold the slot: the next request replaces it even if PollSwitch
    // never cleared it.
    if (pending && !pending->IsDone() && !pending->Failed()) {
        Log::Warning("Scene load refused: " + pending->SceneName() + " is still loading");
        return nullptr;
    }
    auto op = std::make_shared<SceneLoadOperation>();
    op->_name = NameFromPath(nameOrPath);
    op->_path = PathFor(nameOrPath);
    // A shared_ptr captured here could make the worker drop the last reference, and the destructor
    // would then join its own thread.
    SceneLoadOperation* raw = op.get();
    auto build = [raw] {
        try {
            nlohmann::json data = SceneFile::ReadJson(raw->_path);
            raw->_progress = 0.3f;
            raw->_scene = SceneFile::Build(data, raw->_path, raw->_name);
            raw->_progress = 0.9f;
            // Set last, because it tells PollSwitch that _scene is complete.
            raw->_built = true;
        } catch (const std::exception& e) {
            Log::Error(e.what());
            raw->_failed = true;
        }
    };
    if (buildBeforeReturning) build();
    else op->_worker = std::thread(build);
    pending = op;
    return op;
}

bool SceneManager::PollSwitch(std::unique_ptr<Scene>& current) {
    auto& pending = Pending();
    if (!pending) return false;
    if (pending->Failed()) {
        if (pending->_worker.joinable()) pending->_worker.join();
        pending.reset();
        return false;
    }
    if (!pending->_built || !pending->allowSceneActivation) return false;
    if (pending->_worker.joinable()) pending->_worker.join();
    std::unique_ptr<Scene> next = std::move(pending->_scene);
    // The old scene goes first so that its services are gone before the new scene's hooks look for them.
    current.reset();
    Scene::SetActive(next.get());
    SceneFile::Activate(*next);
    current = std::move(next);
    pending->_progress = 1.0f;
    pending->_done = true;
    // Callers that kept the operation can still read its final progress; only the slot is freed.
    pending.reset();
    return true;
}

void SceneManager::WaitForPending() {
    auto& pending = Pending();
    if (pending && pending->_worker.joinable()) pending->_worker.join();
}

void SceneManager::CancelPending() {
    WaitForPending();
    Pending().reset();
}

}  // namespace quibo
