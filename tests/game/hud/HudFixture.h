#pragma once
// The playground with its whole HUD (bag, map, hints) and a data directory of its own, driven
// by the real pointer: clicks land on the buttons' on-screen rectangles, frames are 0.02 s.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/GameTypes.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/hud/Bag.h"
#include "game/hud/Hints.h"
#include "game/hud/Map.h"
#include "game/persistence/SaveManager.h"
#include "game/persistence/SaveSystem.h"

namespace quibo::testing {

struct HudWorld : ::testing::Test {
    static constexpr float kStep = 0.02f;
    std::filesystem::path dir;
    std::unique_ptr<Scene> scene;
    Quibo* quibo = nullptr;
    Bag* bag = nullptr;
    Map* map = nullptr;
    Hints* hints = nullptr;
    SaveManager* save = nullptr;
    PlayerInput* input = nullptr;
    /// Load runs the scene's first frame (all start steps) unless this is cleared.
    bool firstFrameOnLoad = true;

    void SetUp() override {
        RegisterGameTypes();
        dir = std::filesystem::temp_directory_path() /
              ("quibo-hud-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        DataPaths::SetDataDirOverride(dir.string());
        SaveSystem::ResetPaths();
        Screen::SetSize(1280, 720);
        Pointer::Reset();
        Pointer::Move({5, 5});
    }
    void TearDown() override {
        Unload();
        Pointer::Reset();
        Pointer::multiTouchEnabled = true;
        Pointer::SetCursorVisible(true);
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
        std::filesystem::remove_all(dir);
    }
    void Unload() {
        Scene::SetActive(nullptr);
        scene.reset();
    }

    /// The playground: `edit` changes the save defaults (a new game there), `editScene` the
    /// whole scene data. A slot file in the data directory, if any, is what loads.
    void Load(const std::function<void(nlohmann::json&)>& edit = {},
              const std::function<void(nlohmann::json&)>& editScene = {}, const std::string& scenePath = "scenes/Playground.json") {
        Unload();
        const std::string path = AssetPaths::Resolve(scenePath);
        nlohmann::json data = SceneFile::ReadJson(path);
        for (auto& o : data["objects"])
            if (o.value("name", "") == "SaveManager" && edit) edit(o["components"][0]["defaultSaveData"]);
        if (editScene) editScene(data);
        scene = SceneFile::Build(data, path, std::filesystem::path(scenePath).stem().string());
        Scene::SetActive(scene.get());
        SceneFile::Activate(*scene);
        quibo = scene->FindObjectOfType<Quibo>();
        bag = scene->FindObjectOfType<Bag>();
        map = scene->FindObjectOfType<Map>();
        hints = scene->FindObjectOfType<Hints>();
        save = scene->FindObjectOfType<SaveManager>();
        input = scene->FindObjectOfType<PlayerInput>();
        ASSERT_TRUE(quibo && bag && map && hints && save && input);
        if (firstFrameOnLoad) Steps(1);
    }

    void Frame(const std::function<void()>& events = {}) {
        Pointer::BeginFrame();
        if (events) events();
        scene->Frame(kStep, kStep);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    Vec2 CentreOf(const std::string& path) const {
        Object* o = scene->Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? ui::RectTransform::ScreenRectOf(*o).Center() : Vec2{};
    }
    void Press(Vec2 p) { Frame([&] { Pointer::Press(Pointer::Primary, p); }); }
    void MoveTo(Vec2 p) { Frame([&] { Pointer::Move(p); }); }
    void Release(Vec2 p) { Frame([&] { Pointer::Release(Pointer::Primary, p); }); }
    void Click(Vec2 p) {
        MoveTo(p);
        Press(p);
        Release(p);
    }
    /// A click on a button that may be sliding: each frame aims at where it is now.
    void Click(const std::string& path) {
        MoveTo(CentreOf(path));
        Press(CentreOf(path));
        Release(CentreOf(path));
    }
    void ClickBag() { Click("BagHUD/Canvas/BagButton"); }
    void ClickMap() { Click("MapHUD/Canvas/MapButton"); }
    void ClickHints() { Click("HintsHUD/Canvas/HintButton"); }
    Vec2 ScreenOf(Vec2 world) const { return Camera::Main()->WorldToScreenPoint(Vec3(world)).XY(); }
    Vec2 Body() const { return quibo->GetTransform().Position().XY(); }
};

}  // namespace quibo::testing
