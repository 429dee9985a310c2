// The scene file loader under libFuzzer: any bytes are refused (bad JSON, or LoadError naming
// the file, the object and the field) or built into a scene that starts and runs a frame.
// Nothing else may escape: no other exception, no crash, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/assets/SceneFile.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/DataPaths.h"
#include "game/GameTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        quibo::Log::SetConsole(false);
        quibo::RegisterGameTypes();
        // A scene may hold a save manager: keep its files out of the player's folder.
        quibo::DataPaths::SetDataDirOverride("/tmp/quibo-scene-fuzzer");
        return true;
    }();
    (void)ready;
    nlohmann::json scene = nlohmann::json::parse(data, data + size, nullptr, false);
    if (scene.is_discarded()) return 0;
    // Declared outside the try so that a scene refused while starting is let go after it is
    // no longer the active one.
    std::unique_ptr<quibo::Scene> built;
    try {
        built = quibo::SceneFile::Build(scene, "fuzz.json", "Fuzz");
        if (!built) return 0;
        quibo::Scene::SetActive(built.get());
        quibo::SceneFile::Activate(*built);
        built->Frame(0.02f, 0.02f);
        quibo::Scene::SetActive(nullptr);
    } catch (const quibo::LoadError&) {
        quibo::Scene::SetActive(nullptr);
    }
    return 0;
}
