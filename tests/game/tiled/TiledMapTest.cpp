// Level maps become scenes: a tiny map with one of each kind of thing (ground, a flag, a picker,
// a gate bound to a door, a target whose event opens that door along a wire, the camera's clamp
// rectangle, a water surface, a lone edge collider) converts, loads and plays through the real engine; the JSON form converts to the
// same scene as the XML form; bad maps are refused with one line naming the map, the object
// and the property; and the editor's project file is the one the prefabs make today.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/StateDump.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/GameTypes.h"
#include "game/world/ForestDoor.h"
#include "game/world/QuiboChecker.h"
#include "game/world/Target.h"
#include "tests/support/PlaygroundSession.h"
#include "tools/tiled/MapConverter.h"
#include "tools/tiled/TiledProject.h"

namespace quibo {
namespace {

using json = nlohmann::json;

// Runs maps through the converter and looks at what comes out at three depths: the scene JSON
// itself, a state dump taken after the scene has played, and the live objects its references point
// to. Good maps are read from files under this folder; bad ones are put together as XML text from
// small string builders and compared by the start of the error. The dump helpers look things up by
// object path and record a test failure when nothing matches, so a check can go on to report the
// rest. The editor's project file is compared as text with a freshly made one.
const std::string kMaps = std::string(QUIBO_TEST_DIR) + "/game/tiled/maps/";

// Binary mode leaves line ends as they are, so the comparison with a generated text is exact to
// the byte. A file that cannot be opened gives an empty string, which then fails the comparison.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The helpers are static and hold no state: each takes the dump or file it works on, and SetUp
// does the registration they rely on.
struct TiledMapTest : ::testing::Test {
    void SetUp() override {
        RegisterGameTypes();
        // Only the first test starts a play session; the others call the converter directly, so
        // the layers are loaded here for all of them.
        Layers::EnsureLoaded();
    }
    // Takes both map forms, .tmx and .tmj, through the one ReadMap. Prefabs and assets are looked
    // up from the source tree, not from the folder the test runs in.
    static json Convert(const std::string& file) {
        tiled::ConvertOptions options;
        options.assetRoot = AssetPaths::SourceRoot();
        return tiled::ConvertMap(tiled::ReadMap(kMaps + file), options);
    }
    // The component `type` of the dumped object at `path`.
    static json Component(const json& dump, const std::string& path, const std::string& type) {
        // Returns a copy of the first component that matches. An object with the right path but
        // without the type does not end the search.
        for (const auto& o : dump["objects"])
            if (o["path"] == path)
                for (const auto& c : o["components"])
                    if (c["type"] == type) return c;
        // Not a fatal failure: the caller still gets a value. Indexing the empty object below
        // gives null, which has size 0, so ExpectNumbers stops at its size check.
        ADD_FAILURE() << "no " << type << " on " << path;
        return json::object();
    }
    // Works like Component, but answers with the object's own position, and with an empty array
    // when the path is not in the dump.
    static json Position(const json& dump, const std::string& path) {
        for (const auto& o : dump["objects"])
            if (o["path"] == path) return o["position"];
        ADD_FAILURE() << "no object " << path;
        return json::array();
    }
    // Compares nested lists of numbers by calling itself for each inner list and adding the index
    // to the label. A wrong y in the floor's first point is reported as "look[0][1]".
    static void ExpectNumbers(const json& actual, const json& expected, const std::string& what) {
        // Must come before the loop, as indexing a const array past its end is undefined. The
        // assertion leaves just this call, so after an inner list of the wrong size the outer loop
        // still checks the next one.
        ASSERT_EQ(actual.size(), expected.size()) << what << ": " << actual.dump();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i].is_array()) ExpectNumbers(actual[i], expected[i], what + "[" + std::to_string(i) + "]");
            else EXPECT_NEAR(actual[i].get<double>(), expected[i].get<double>(), 1e-5) << what << "[" << i << "]";
        }
    }
};

// The converted scene is used twice: written to a file for the session to load, and kept in memory
// for the camera check, which needs the placement before play.
TEST_F(TiledMapTest, ATinyMapConvertsToASceneThatLoadsAndPlaysWithEveryFieldAndReferenceInPlace) {
    const json scene = Convert("Tiny.tmx");
    const std::string path = ::testing::TempDir() + "Tiny.json";
    // The unnamed stream closes at the end of the statement, so the file is complete when Load
    // reads it.
    std::ofstream(path) << scene.dump(1);

    PlaygroundSession s;
    ASSERT_TRUE(s.Load({}, path));
    // The creature needs these steps to fall and come to rest; the dump then shows the scene after
    // play.
    s.Steps(100);
    const json dump = StateDump::Capture(s.GetScene());

    // Ground: the polygon's points in world units (32 map pixels a unit, y up) in look and collider.
    const json floor = {{-10, -2}, {10, -2}, {10, -6}, {-10, -6}};
    // One array serves both checks, so the drawn shape and the solid one must agree. Its 20 units
    // of width are 640 map pixels.
    ExpectNumbers(Component(dump, "Floor", "ShapeRenderer")["points"], floor, "look");
    ExpectNumbers(Component(dump, "Floor", "PolygonCollider2D")["points"], floor, "collider");
    // The creature dropped onto that floor and stands on it.
    EXPECT_GT(s.Body().y, -2.0f);
    // The floor's top is at -2, so the two bounds catch a body that fell through and one that
    // never came down.
    EXPECT_LT(s.Body().y, 0.5f);

    // Placed prefabs with their fields, the child's field included.
    EXPECT_EQ(Component(dump, "Flag3", "SaveFlag")["id"], 3);
    ExpectNumbers(Position(dump, "Flag3"), {-6, -0.65, 0}, "flag");
    EXPECT_EQ(Component(dump, "FootPicker", "ItemPicker")["itemType"], "Foot");
    // The map's one picker has id 0, so it owns the first entry in each of the save record's
    // picker lists below.
    EXPECT_EQ(Component(dump, "FootPicker", "ItemPicker")["id"], 0);
    // The path reaches the prefab's child, where the sprite sits on a different object from the id
    // and item type.
    EXPECT_EQ(Component(dump, "FootPicker/Item", "SpriteRenderer")["sprite"], "quibo_foot");
    EXPECT_EQ(Component(dump, "Gate", "QuiboChecker")["checkType"], 1);
    // The camera starts where the creature is (its own start step), so its placement is read from the scene file.
    ExpectNumbers(scene["objects"][1]["position"], {0, 0.5, -10}, "camera");

    // Paths: the camera's clamp from a rectangle, the wire from a polyline relative to its target.
    ExpectNumbers(Component(dump, "Main Camera", "CameraFollow")["clampRect"], {-16, -6, 32, 16}, "clamp");
    // The same two points in both components; the line renderer's carry a z of 0 as a third
    // number.
    ExpectNumbers(Component(dump, "Target0/Wire", "LineRenderer")["positions"], {{0, 0.4, 0}, {0, 2, 0}}, "wire look");
    ExpectNumbers(Component(dump, "Target0/Wire", "EdgeCollider2D")["points"], {{0, 0.4}, {0, 2}}, "wire collider");

    // A component type placed alone, its points from a polyline; a water surface between two point paths.
    ExpectNumbers(Component(dump, "Ledge", "EdgeCollider2D")["points"], {{0, 0}, {2, 0}}, "edge");
    // The edge's points are relative to this position, so with (0, 0) and (2, 0) the ledge runs
    // from (-8, 2) to (-6, 2).
    ExpectNumbers(Position(dump, "Ledge"), {-8, 2, 0}, "edge");
    // The surface spans 2 units at y -1.5, half a unit above the floor's top.
    ExpectNumbers(Component(dump, "Pool", "SimpleWaterSurface")["startPoint"], {-9.5, -1.5}, "water start");
    ExpectNumbers(Component(dump, "Pool", "SimpleWaterSurface")["endPoint"], {-7.5, -1.5}, "water end");

    // The new game's picker places come from the map, not from a list kept by hand.
    const json defaults = Component(dump, "SaveManager", "SaveManager")["defaultSaveData"];
    // Lists of one element, since the map has one picker: its place is (3, -2), and its state
    // starts as false.
    ExpectNumbers(defaults["itemPickerPositionsX"], {3}, "picker x");
    ExpectNumbers(defaults["itemPickerPositionsY"], {-2}, "picker y");
    EXPECT_EQ(defaults["itemPickerStates"], json::array({false}));

    // References resolve to the live objects: the gate's door, the target's event, the camera's target.
    Object* door = s.GetScene().Find("Door0");
    // Fatal, because the door is dereferenced below. The size checks that follow are fatal too, as
    // element 0 is read right after them.
    ASSERT_NE(door, nullptr);
    const QuiboChecker* gate = s.GetScene().Find("Gate")->GetComponent<QuiboChecker>();
    ASSERT_EQ(gate->bindingDoors.size(), 1u);
    // Compares pointers, not names: the gate's list holds the door's ForestDoor component, while
    // the event call further down targets the door object itself.
    EXPECT_EQ(gate->bindingDoors[0].Get(), door->GetComponent<ForestDoor>());
    const Target* target = s.GetScene().Find("Target0")->GetComponent<Target>();
    ASSERT_EQ(target->onDeath.calls.size(), 1u);
    EXPECT_EQ(target->onDeath.calls[0].target.Get(), door);
    // A call's operation can be null, so this must hold before its name is read.
    ASSERT_NE(target->onDeath.calls[0].operation, nullptr);
    EXPECT_EQ(target->onDeath.calls[0].operation->name, "Open");
    EXPECT_EQ(Component(dump, "Main Camera", "CameraFollow")["target"], "Quibo");
}

TEST_F(TiledMapTest, TheJsonFormOfAMapConvertsToTheSameSceneAsItsXmlForm) {
    // Only the objects are compared. The two map files describe one level, so a change to one has
    // to be made in the other as well.
    EXPECT_EQ(Convert("Tiny.tmj")["objects"], Convert("Tiny.tmx")["objects"]);
}

// One row of the refusal table. The first field is just a label for the failure output; the last
// may stop early where the rest of the message is not fixed.
struct BadMap {
    const char* what;
    std::string layers;  // the map's content below <map>
    std::string message;  // the refusal, from its start
};

// Wraps object elements in a single object layer, the one kind of layer that the converter reads.
std::string Things(const std::string& objects) {
    return "<objectgroup id=\"1\" name=\"Things\">" + objects + "</objectgroup>";
}
// Every point sits at (0, 0), since no refusal here depends on place. The type names a prefab, and
// the properties element is left out when there are none.
std::string Point(int id, const std::string& name, const std::string& type, const std::string& props = "") {
    return "<object id=\"" + std::to_string(id) + "\" name=\"" + name + "\" type=\"" + type + "\" x=\"0\" y=\"0\">" +
           (props.empty() ? "" : "<properties>" + props + "</properties>") + "<point/></object>";
}
// The three strings go in unescaped, so they must not contain quotes, ampersands or angle
// brackets, which would break the XML and test another refusal than the one meant.
std::string Prop(const std::string& name, const std::string& type, const std::string& value) {
    return "<property name=\"" + name + "\" type=\"" + type + "\" value=\"" + value + "\"/>";
}

TEST_F(TiledMapTest, BadMapsAreRefusedWithOneLineNamingTheMapTheObjectAndTheProperty) {
    // Refusals come from two stages. Most rows are caught while an object is converted and name
    // its map id and property. Those saying "the converted scene is refused" pass that stage and
    // fail when the finished scene is checked, so they name the scene's object and field instead:
    // a Flag given as a door has a name to refer to, but no component of the needed type. The "not
    // XML" row ends at the colon, leaving out the reader's own words.
    const std::vector<BadMap> table = {
        {"unknown type", Things(Point(1, "Thing", "NoSuchThing")),
         "Bad.tmx: object \"Thing\" (id 1): unknown type \"NoSuchThing\": no prefab \"NoSuchThing\" (no prefabs/NoSuchThing.json)"},
        {"type that is no prefab name", Things(Point(1, "Thing", "../secret")),
         "Bad.tmx: object \"Thing\" (id 1): unknown type \"../secret\": no prefab \"../secret\" (not a prefab name)"},
        {"unknown property", Things(Point(1, "F", "Flag", Prop("colour", "int", "1"))),
         "Bad.tmx: object \"F\" (id 1): property \"colour\": unknown property: no component of the prefab's root has a field \"colour\""},
        {"unknown field of a named component", Things(Point(1, "F", "Flag", Prop("SaveFlag.colour", "int", "1"))),
         "Bad.tmx: object \"F\" (id 1): property \"SaveFlag.colour\": unknown property: SaveFlag has no field \"colour\""},
        {"child the prefab lacks", Things(Point(1, "F", "Flag", Prop("Nope/SpriteRenderer.sprite", "string", "x"))),
         "Bad.tmx: object \"F\" (id 1): property \"Nope/SpriteRenderer.sprite\": unknown property: the prefab has no child \"Nope\""},
        {"value of the wrong type", Things(Point(1, "F", "Flag", Prop("id", "string", "one"))),
         "Bad.tmx: object \"F\" (id 1): property \"id\": expected a number, got string"},
        {"value the enumeration lacks", Things(Point(1, "P", "ItemPicker", Prop("itemType", "string", "Feet"))),
         "Bad.tmx: object \"P\" (id 1): property \"itemType\": unknown value \"Feet\""},
        {"reference to a missing object", Things(Point(1, "Gate", "World/Checker", Prop("bindingDoors[0]", "object", "99"))),
         "Bad.tmx: object \"Gate\" (id 1): property \"bindingDoors[0]\": refers to object id 99, which the map does not have"},
        {"reference to an object with no name",
         Things(Point(1, "Gate", "World/Checker", Prop("bindingDoors[0]", "object", "2")) + Point(2, "", "World/Door")),
         "Bad.tmx: object \"Gate\" (id 1): property \"bindingDoors[0]\": refers to object id 2, which has no name to be found by"},
        {"reference to a shared name",
         Things(Point(1, "Gate", "World/Checker", Prop("bindingDoors[0]", "object", "2")) + Point(2, "Door0", "World/Door") +
                Point(3, "Door0", "World/Door")),
         "Bad.tmx: object \"Gate\" (id 1): property \"bindingDoors[0]\": refers to \"Door0\", a name 2 objects of the map share"},
        {"reference to an object of the wrong kind",
         Things(Point(1, "Gate", "World/Checker", Prop("bindingDoors[0]", "object", "2")) + Point(2, "F", "Flag")),
         "Bad.tmx: the converted scene is refused: Bad.tmx: Gate: QuiboChecker.bindingDoors[0]: the referenced object has no component of the field's type"},
        {"list with a missing element", Things(Point(1, "Gate", "World/Checker", Prop("bindingDoors[1]", "object", "2")) + Point(2, "Door0", "World/Door")),
         "Bad.tmx: object \"Gate\" (id 1): property \"bindingDoors[0]\": missing (the list has later elements)"},
        {"path with a property",
         Things("<object id=\"2\" name=\"P\" x=\"0\" y=\"0\"><properties>" + Prop("speed", "float", "1") +
                "</properties><polyline points=\"0,0 1,1\"/></object>"),
         "Bad.tmx: object \"P\" (id 2): property \"speed\": unknown property: a path (an object with no type) takes only \"local\""},
        {"polygon for a prefab without points",
         Things("<object id=\"1\" name=\"F\" type=\"Flag\" x=\"0\" y=\"0\"><polygon points=\"0,0 1,0 1,1\"/></object>"),
         "Bad.tmx: object \"F\" (id 1): a polygon or polyline needs a prefab with a \"points\" field, and \"Flag\" has none (place it as a point)"},
        {"file outside the assets", Things(Point(1, "F", "Flag", Prop("flagAnimation", "file", "../../../../etc/passwd"))),
         "Bad.tmx: object \"F\" (id 1): property \"flagAnimation\": \"../../../../etc/passwd\" is outside the game's assets"},
        {"unknown tag", Things(Point(1, "F", "Flag", Prop("tag", "string", "Nope"))),
         "Bad.tmx: the converted scene is refused: Bad.tmx: F: tag: unknown tag \"Nope\""},
        {"tile layer", "<layer id=\"2\" name=\"Tiles\" width=\"1\" height=\"1\"><data encoding=\"csv\">0</data></layer>",
         "Bad.tmx: layer \"Tiles\": only object layers are read"},
        {"unknown map property", "<properties>" + Prop("gravity", "float", "9") + "</properties>",
         "Bad.tmx: map property \"gravity\": unknown property (a map takes fixedDeltaTime, originX and originY)"},
        {"not XML", "<objectgroup", "Bad.tmx: not a readable map: "},
    };
    LogCapture quiet;
    for (const auto& row : table) {
        // The header is the same valid one for each row, so a refusal comes from the row's content
        // alone.
        const std::string text =
            "<?xml version=\"1.0\"?><map version=\"1.10\" orientation=\"orthogonal\" tilewidth=\"32\" tileheight=\"32\">" +
            row.layers + "</map>";
        // Stays in place when no error is thrown, so a map that wrongly converts shows up as
        // "(converted)" in the failed comparison.
        std::string message = "(converted)";
        try {
            // No file is written: the text is parsed in memory, and the name given here is the one
            // the messages must start with.
            tiled::ConvertMap(tiled::ReadTmx(text, "Bad.tmx"));
        } catch (const tiled::MapError& e) {
            message = e.what();
        }
        // Comparing the cut message, rather than testing for a prefix, prints both texts on
        // failure. A message shorter than the expected one is taken whole and so differs.
        EXPECT_EQ(message.substr(0, row.message.size()), row.message) << row.what;
        EXPECT_EQ(message.find('\n'), std::string::npos) << row.what << ": " << message;
    }
}

TEST_F(TiledMapTest, TheEditorsProjectFileListsEveryPrefabWithItsFieldsAndIsCurrent) {
    const std::string file = AssetPaths::SourceRoot() + "/maps/quibo.tiled-project";
    const std::string made = tiled::MakeProject();
    // Any difference in the text fails, so a change to a prefab's fields needs the project file
    // made again with the command in the message.
    EXPECT_EQ(made, ReadText(file)) << file << " is out of date: cmake --build build --target quibo_tiled_project";

    const json project = json::parse(made);
    // Finds a member by its type's name and its own. The checks below sample one field or more for
    // each kind the editor shows: numbers, text, references, colours and yes/no values.
    auto member = [&](const std::string& type, const std::string& name) {
        for (const auto& t : project["propertyTypes"])
            if (t["name"] == type)
                for (const auto& m : t["members"])
                    if (m["name"] == name) return m;
        // A null value: asking it for "type" gives null again, so a missing member fails its
        // comparison instead of throwing.
        return json();
    };
    EXPECT_EQ(member("ItemPicker", "id")["type"], "int");
    // Text, because maps give an item type by name, as with "Foot"; checkType below is a plain
    // number.
    EXPECT_EQ(member("ItemPicker", "itemType")["type"], "string");
    EXPECT_EQ(member("World/Checker", "checkType")["type"], "int");
    EXPECT_EQ(member("Flag", "id")["type"], "int");
    EXPECT_EQ(member("MainCamera", "target")["type"], "object");
    EXPECT_EQ(member("MainCamera", "backgroundColor")["type"], "color");
    // Path is no prefab: it stands for the map's untyped path objects, and "local" is the one
    // property they take.
    EXPECT_EQ(member("Path", "local")["type"], "bool");
}

}  // namespace
}  // namespace quibo
