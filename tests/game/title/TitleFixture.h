#pragma once
// The real title and level scenes driven as the app drives them: frames of 1/60 s, the
// scene switch polled after each frame, pointer clicks on UI elements by their path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/assets/SceneManager.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/GameTypes.h"
#include "game/persistence/SaveSystem.h"
#include "game/persistence/SceneData.h"
#include "game/presentation/SceneTransfer.h"
#include "game/world/SaveFlag.h"

namespace quibo::test {

class TitleFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    std::filesystem::path dir;
    std::unique_ptr<Scene> scene;

    void SetUp() override {
        RegisterGameTypes();
        dir = std::filesystem::temp_directory_path() /
              ("quibo-title-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DataPaths::SetDataDirOverride(dir.string());
        SaveSystem::ResetPaths();
        SaveFlag::SetLastID(-1);
        Screen::SetSize(1280, 720);
        Pointer::Reset();
        Pointer::Move({-100, -100});
        Pointer::ClearQuit();
        ASSERT_TRUE(Localization::SetLanguage("EN"));
        SceneData::langCode = "None";
    }
    void TearDown() override {
        SceneManager::WaitForPending();
        Pointer::Reset();
        Pointer::ClearQuit();
        Scene::SetActive(nullptr);
        scene.reset();
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
        SaveFlag::SetLastID(-1);
        std::filesystem::remove_all(dir);
    }

    void Open(const std::string& name) {
        Scene::SetActive(nullptr);
        scene.reset();
        scene = SceneManager::LoadNow(name);
        ASSERT_TRUE(WaitForInput()) << name << " never took input";
    }
    void Frame() {
        Pointer::BeginFrame();
        scene->Frame(kFrame, kFrame);
        SceneManager::PollSwitch(scene);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    /// Runs frames until the UI takes input (the fade-in has ended); at least one, so that a
    /// scene just loaded has run its start steps.
    bool WaitForInput(int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            Frame();
            ui::EventSystem* events = ui::EventSystem::Current();
            if (events && events->Enabled()) return true;
        }
        return false;
    }
    /// Runs frames until `name` is the running scene and takes input. The loader works on its
    /// own thread: while it does, the frames wait a little for it instead of spinning.
    bool WaitForScene(const std::string& name, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames && scene->Name() != name; ++i) {
            Frame();
            if (SceneTransfer* t = SceneTransfer::GetSceneTransfer(); t && t->IsTransfering() && t->LoadProgress() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return scene->Name() == name && WaitForInput();
    }
    Object* Find(const std::string& path) {
        Object* o = scene->Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    template <class T>
    T* Get(const std::string& path) {
        Object* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    /// A press and release on the centre of a UI element, as a finger would.
    void Click(const std::string& path) {
        Object* o = Find(path);
        ASSERT_NE(o, nullptr);
        const Vec2 p = ui::RectTransform::ScreenRectOf(*o).Center();
        Pointer::BeginFrame();
        Pointer::Move(p);
        scene->Frame(kFrame, kFrame);
        Pointer::BeginFrame();
        Pointer::Press(Pointer::Primary, p);
        scene->Frame(kFrame, kFrame);
        Pointer::BeginFrame();
        Pointer::Release(Pointer::Primary, p);
        scene->Frame(kFrame, kFrame);
        Pointer::BeginFrame();
        Pointer::Move({-100, -100});
        scene->Frame(kFrame, kFrame);
        SceneManager::PollSwitch(scene);
    }
};

}  // namespace quibo::test
