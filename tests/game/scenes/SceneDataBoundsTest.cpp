// Scene data that cannot be meant is refused at load with one line naming the file, the object
// and the field: numbers past the world bound or not finite, integers out of their range,
// nesting past the depth limits, values out of their type, and a picker id the level's save
// record has no room for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Scene.h"
#include "game/GameTypes.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;

// Checks the loader's refusals from the outside: a scene text goes to a temporary file, SceneFile
// reads and builds it, and the text of the LoadError comes back for comparison, with an empty
// string standing for a scene that loaded. One table drives the refusals. A few accepted scenes
// close to the same limits follow, so a loader that refuses too much fails as well. The cases
// share one path, and each write replaces the one before.
std::string Repeat(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A scene of one object "Thing" whose body is `thing` (the members after its name).
std::string OneObject(const std::string& thing) { return R"({"objects": [{"name": "Thing", )" + thing + "}]}"; }

class SceneDataBoundsTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side from overwriting each other's
    // scene.
    std::string path = (fs::temp_directory_path() / ("quibo-bounds-" + std::to_string(::getpid()) + ".json")).string();
    void SetUp() override { RegisterGameTypes(); }
    void TearDown() override {
        // Scenes built in Refusal are destroyed there, so no active pointer to one may last into
        // the next test.
        Scene::SetActive(nullptr);
        fs::remove(path);
    }
    // The load error, or "" when the scene loads.
    std::string Refusal(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the whole text is written
        // before ReadJson opens the file.
        std::ofstream(path) << text;
        try {
            // Reading and building are both inside the try, so a number the parser rejects and a
            // field the builder rejects are reported the same way.
            auto scene = SceneFile::Build(SceneFile::ReadJson(path), path, "Bounds");
        } catch (const LoadError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(SceneDataBoundsTest, WhatCannotBeMeantIsRefusedNamingFileObjectAndField) {
    // Two states make 0 and 1 the valid ids: the table pairs this object with a picker of id 2,
    // the accepted scenes with one of id 1.
    const std::string pickers = R"({"name": "Save", "components": [{"type": "SaveManager", "defaultSaveData":
        {"itemPickerStates": [false, false]}}]})";
    struct Case {
        std::string scene;
        std::string error;  // after "<file>: "
    };
    // A nested child adds two JSON levels, its object and its children array. With the root, the
    // objects array, Thing and its own array, 64 children come to 4 + 128 = 132 levels, below 256,
    // so the object limit answers; 10000 of them meet the value limit instead. 1e400 does not fit
    // a double, so its row expects no object name.
    const Case cases[] = {
        {OneObject(R"("position": [0, 1e308])"), "Thing: position: 1e+308 is beyond the world bound (magnitude at most 1e6)"},
        {OneObject(R"("components": [{"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [0, -5e18]]}])"),
         "Thing: PolygonCollider2D.points[2]: -5e+18 is beyond the world bound (magnitude at most 1e6)"},
        {OneObject(R"("components": [{"type": "CircleCollider2D", "radius": 2000000}])"),
         "Thing: CircleCollider2D.radius: 2000000 is beyond the world bound (magnitude at most 1e6)"},
        {OneObject(R"("position": [0, 1e400])"), "bad value: "},
        {OneObject(R"("components": [{"type": "ItemPicker", "id": 9e15}])"),
         "Thing: ItemPicker.id: 9e+15 is out of range (-2147483648 to 2147483647)"},
        {OneObject(R"("components": [{"type": "ItemPicker", "id": 9000000000000000}])"),
         "Thing: ItemPicker.id: 9000000000000000 is out of range (-2147483648 to 2147483647)"},
        {OneObject(R"("layer": 4294967296)"), "Thing: layer: unknown layer 4294967296"},
        {OneObject(R"("components": [{"type": "LineRenderer", "widthCurve": {"keys": [[0, 1e308]]}}])"),
         "every number must be finite"},
        {OneObject(R"("components": [{"type": "HingeJoint2D", "limits": {"min": -1e300, "max": 30}}])"),
         "is beyond the world bound (magnitude at most 1e6)"},
        {OneObject(R"("components": [{"type": "CircleCollider2D", "radius": -1}])"),
         "Thing: CircleCollider2D.radius: must not be negative"},
        {OneObject(R"("components": [{"type": "BoxCollider2D", "size": [1, -2]}])"), "Thing: BoxCollider2D.size: must not be negative"},
        {OneObject(R"("components": [{"type": "Camera", "orthographicSize": 0}])"),
         "Thing: Camera.orthographicSize: must be greater than 0"},
        {OneObject(R"("components": [{"type": "Rigidbody2D", "bodyType": 7}])"),
         "Thing: Rigidbody2D.bodyType: 7 is not a value of this enumeration (0 to 2)"},
        {OneObject(R"("components": [{"type": "BodyPart"}])"),
         "Thing: components[0]: component type \"BodyPart\" is added by the game itself, not by scene data"},
        {OneObject(R"("components": [{"type": "CircleCollider2D", "sharedMaterial": "prefabs/ItemPicker.json"}])"),
         "is not a physics material key"},
        {OneObject(R"("children": [)" + Repeat(10000, R"({"name": "n", "children": [)") + Repeat(10000, "]}") + "]"),
         "values nested too deep (more than 256 levels)"},
        {OneObject(R"("children": [)" + Repeat(64, R"({"name": "n", "children": [)") + Repeat(64, "]}") + "]"),
         "Thing" + Repeat(64, "/n") + ": children: objects nested too deep (more than 64 levels)"},
        {OneObject(R"("components": [{"type": "SaveManager", "defaultSaveData": {"unlockedHints": )" + Repeat(100000, "[") +
                   Repeat(100000, "]") + "}}]"),
         "values nested too deep (more than 256 levels)"},
        {OneObject(R"("prefab": "prefabs/ItemPicker.json", "overrides": [{"path": ".", "name": 5}])"),
         "Thing: name: expected a string, got number"},
        {R"({"objects": [)" + pickers + R"(, {"name": "Picker", "components": [{"type": "ItemPicker", "id": 2}]}]})",
         "Picker: ItemPicker.id: 2 is not one of this level's pickers: its save record's defaults have ids 0 to 1"},
        {R"({"objects": [{"name": "Save", "components": [{"type": "SaveManager", "defaultSaveData": {"stoneStates": [false]}}]},
             {"name": "Stone", "components": [{"type": "Stone", "id": 1}]}]})",
         "Stone: Stone.id: 1 is not one of this level's stones: its save record's defaults have ids 0 to 0"},
        {OneObject(R"("components": [{"type": "EventVolume", "savedFlag": "isRockDropped"}])"),
         "Thing: EventVolume.savedFlag: \"isRockDropped\" is not a yes/no field of the save record"},
        {OneObject(R"("components": [{"type": "EventVolume", "savedFlag": "flagID"}])"),
         "Thing: EventVolume.savedFlag: \"flagID\" is not a yes/no field of the save record"},
    };
    for (const Case& c : cases) {
        const std::string error = Refusal(c.scene);
        // rfind from position 0 can match only a prefix. A scene that loads by mistake gives an
        // empty error and fails here too.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        // Searched for anywhere in the message, so a row may give just its tail, as with "every
        // number must be finite".
        EXPECT_NE(error.find(c.error), std::string::npos) << "wanted: " << c.error << "\ngot:    " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // What can be meant still loads: the bound itself, a picker the defaults have room for.
    EXPECT_EQ(Refusal(OneObject(R"("position": [1000000, -1000000], "components": [{"type": "CircleCollider2D", "radius": 0}])")), "");
    // The last id the two defaults have room for, one below the refused 2.
    EXPECT_EQ(Refusal(R"({"objects": [)" + pickers + R"(, {"name": "Picker", "components": [{"type": "ItemPicker", "id": 1}]}]})"), "");
    // The same component and field as in the two refused savedFlag rows, so the flag's name alone
    // decides.
    EXPECT_EQ(Refusal(OneObject(R"("components": [{"type": "EventVolume", "savedFlag": "isTailDropped"}])")), "");
}

}  // namespace
}  // namespace quibo
