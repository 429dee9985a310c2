#pragma once
// A tiny UI scene built from JSON text, with the pointer fed frame by frame, and a probe
// component that records the pointer hooks it receives. Scenes may name the materials
// "ui-test/Fade" (black), "ui-test/Mask" and "ui-test/Glass" (an unknown look), written as
// material files under a test asset root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/EngineTypes.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Scene.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/IPointerClickHandler.h"
#include "engine/ui/IPointerDownHandler.h"
#include "engine/ui/IPointerEnterHandler.h"
#include "engine/ui/IPointerExitHandler.h"
#include "engine/ui/IPointerUpHandler.h"

namespace quibo::ui::test {

/// Records "Down:Name", "Up:Name", "Enter:Name", "Exit:Name", "Click:Name" (and ":R" for the
/// secondary button) into one shared log, in delivery order.
class Probe : public Component,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerEnterHandler,
              public IPointerExitHandler,
              public IPointerClickHandler {
public:
    static std::vector<std::string>& Events() {
        static std::vector<std::string> events;
        return events;
    }
    Vec2 lastPosition;
    void OnPointerDown(const PointerEventData& e) override { Record("Down", e); }
    void OnPointerUp(const PointerEventData& e) override { Record("Up", e); }
    void OnPointerEnter(const PointerEventData& e) override { Record("Enter", e); }
    void OnPointerExit(const PointerEventData& e) override { Record("Exit", e); }
    void OnPointerClick(const PointerEventData& e) override { Record("Click", e); }

private:
    void Record(const char* what, const PointerEventData& e) {
        lastPosition = e.position;
        Events().push_back(std::string(what) + ":" + GetObject().Name() + (e.button == Pointer::Secondary ? ":R" : ""));
    }
};

/// A target for bound operations.
class Counter : public Component {
public:
    int count = 0;
    void Bump() { ++count; }
    static void Reflect(TypeBuilder<Counter>& t) { t.Operation("Bump", &Counter::Bump); }
};

/// Puts a sprite covering all of `texture` into the asset cache under `name`; the sprite
/// keeps the texture alive, as the atlas does for its sprites.
inline Asset<Sprite> AddRuntimeSprite(const std::string& name, std::unique_ptr<Texture> texture) {
    struct Owned {
        std::unique_ptr<Texture> texture;
        Sprite sprite;
    };
    auto owned = std::make_shared<Owned>();
    owned->sprite.name = name;
    owned->sprite.texture = texture.get();
    owned->sprite.rect = {0, 0, texture->Width(), texture->Height()};
    owned->texture = std::move(texture);
    return AssetRegistry::Add<Sprite>(name, std::shared_ptr<Sprite>(owned, &owned->sprite));
}

/// The folder test pictures and materials are written to; it is an asset root.
inline std::filesystem::path TestAssetDir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::path(QUIBO_BUILD_DIR) / "ui-test-assets";
        std::filesystem::create_directories(d / "ui-test");
        const std::pair<const char*, const char*> materials[] = {
            {"Fade", R"({"look": "Fade", "color": [0, 0, 0, 1]})"}, {"Mask", R"({"look": "Mask"})"}, {"Glass", R"({"look": "Glass"})"}};
        for (const auto& [name, text] : materials) {
            // Test programs run side by side: each writes its own file and renames it into
            // place, so no reader ever sees a half-written one.
            const std::filesystem::path file = d / "ui-test" / (std::string(name) + ".json");
            const std::filesystem::path temp = file.string() + "." + std::to_string(getpid());
            std::ofstream(temp) << text;
            std::filesystem::rename(temp, file);
        }
        AssetPaths::AddRoot(d.string());
        return d;
    }();
    return dir;
}

class UiSceneTest : public ::testing::Test {
protected:
    std::unique_ptr<Scene> scene;

    static void SetUpTestSuite() {
        RegisterEngineTypes();
        TestAssetDir();
        TypeRegistry::Register<Probe>("Probe");
        TypeRegistry::Register<Counter>("Counter");
    }
    void TearDown() override {
        Pointer::Reset();
        Scene::SetActive(nullptr);
        scene.reset();
        Probe::Events().clear();
    }
    void Load(const std::string& text, int width = 1280, int height = 720) {
        Screen::SetSize(width, height);
        Pointer::Reset();
        Pointer::Move({-100, -100});  // off every element until a test moves it
        Probe::Events().clear();
        scene = SceneFile::Build(nlohmann::json::parse(text), "ui-test.json", "UiTest");
        Scene::SetActive(scene.get());
        SceneFile::Activate(*scene);
        Frame();
        Probe::Events().clear();
    }
    void Frame() { scene->Frame(1.0f / 60, 1.0f / 60); }
    void MoveTo(Vec2 p) {
        Pointer::BeginFrame();
        Pointer::Move(p);
        Frame();
    }
    void Press(Vec2 p, int button = Pointer::Primary) {
        Pointer::BeginFrame();
        Pointer::Press(button, p);
        Frame();
    }
    void Release(Vec2 p, int button = Pointer::Primary) {
        Pointer::BeginFrame();
        Pointer::Release(button, p);
        Frame();
    }
    template <class T>
    T* Get(const std::string& path) const {
        Object* o = scene->Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<T>() : nullptr;
    }
    /// The events recorded since the last call, then clears them.
    std::vector<std::string> Take() {
        std::vector<std::string> e = Probe::Events();
        Probe::Events().clear();
        return e;
    }
};

}  // namespace quibo::ui::test
