// Scene and prefab files: what loads, what is refused (one line naming file, object, field),
// prefab instances with overrides, clones with remapped references, and the reflection round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/EngineTypes.h"
#include "engine/assets/EventList.h"
#include "engine/assets/SceneFile.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/StateDump.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "tests/support/AllocationCounter.h"

namespace quibo {

// The enumerator order must match kFlavors, because data may give a value by name or by number: 2
// loads as Sweet and is written back as "Sweet".
enum class Flavor { Plain, Spicy, Sweet };
namespace {
const char* const kFlavors[] = {"Plain", "Spicy", "Sweet"};
}
// Specialised outside the unnamed namespace, since a specialisation has to live in a namespace
// enclosing its template, and placed before Holder, whose reflected flavor field needs the names.
// The count must equal the length of kFlavors.
template <>
struct EnumNames<Flavor> {
    static constexpr const char* const* names = kFlavors;
    static constexpr int count = 3;
};

namespace {

using json = nlohmann::json;

// A component with one field for each kind of value the loader handles, plus operations that leave
// a trace. The tests use it to check loading, refusal, overrides, cloning, serialising and dumping
// through a single type.
class Holder : public Component {
public:
    int count = 0;
    float speed = 1.5f;
    bool flag = false;
    std::string label;
    Vec2 offset;
    Color tint;
    Flavor flavor = Flavor::Plain;
    LayerMask mask;
    std::vector<int> numbers;
    Ref<Object> other;
    Ref<Holder> peer;
    std::vector<Ref<Object>> list;
    EventList onPoke;
    // Not reflected, so it is neither loaded nor saved; it adds up the calls that arrived through
    // Poke and PokeBy.
    int poked = 0;
    void Poke() { ++poked; }
    void PokeBy(int n) { poked += n; }
    // Invokes this holder's own list, which lets one bound call set off another list while the
    // outer one is still running.
    void Relay() { onPoke.Invoke(); }
    Ref<Object> lastShown;
    // Keeps the object it was given, so a test can see which object a text argument was resolved
    // to.
    void Show(Ref<Object> o) { lastShown = o; }
    int Doubled() const { return count * 2; }
    // The names given here are the keys scene data must use; a misspelt one such as "cuont" is
    // refused as an unknown field. Doubled is registered as a property, with a getter and no
    // setter, and appears in state dumps.
    static void Reflect(TypeBuilder<Holder>& t) {
        t.Field("count", &Holder::count)
            .Field("speed", &Holder::speed)
            .Field("flag", &Holder::flag)
            .Field("label", &Holder::label)
            .Field("offset", &Holder::offset)
            .Field("tint", &Holder::tint)
            .Field("flavor", &Holder::flavor)
            .Field("mask", &Holder::mask)
            .Field("numbers", &Holder::numbers)
            .Field("other", &Holder::other)
            .Field("peer", &Holder::peer)
            .Field("list", &Holder::list)
            .Field("onPoke", &Holder::onPoke)
            .Property("Doubled", &Holder::Doubled)
            .Operation("Poke", &Holder::Poke)
            .Operation("PokeBy", &Holder::PokeBy)
            .Operation("Relay", &Holder::Relay)
            .Operation("Show", &Holder::Show);
    }
};

class SceneFileTest : public ::testing::Test {
protected:
    // Component types must be registered before a scene using them is built, and the added root is
    // where paths such as "prefabs/Lamp.json" are found.
    static void SetUpTestSuite() {
        RegisterEngineTypes();
        TypeRegistry::Register<Holder>("Holder");
        AssetPaths::AddRoot(std::string(QUIBO_TEST_DIR) + "/scenarios");
    }
    // The text is parsed here, before SceneFile sees it, so malformed JSON would throw the
    // parser's own exception and not a LoadError. Texts passed in must therefore be valid JSON;
    // broken syntax is tested through a file instead.
    std::unique_ptr<Scene> Build(const std::string& text) {
        return SceneFile::Build(json::parse(text), "test.json", "Test");
    }
    // Returns the refusal message, or an empty string when the scene loads. Other exception types
    // are not caught and fail the test.
    std::string ErrorOf(const std::string& text) {
        try {
            auto scene = Build(text);
        } catch (const LoadError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(SceneFileTest, FieldsOfEveryKindLoad) {
    // A refers to B and B/C before either appears in the data, so references have to be resolved
    // after the objects exist. B is inactive and its holder disabled, and both must still be
    // found.
    auto scene = Build(R"({"objects": [
      {"name": "A", "tag": "Target", "layer": "Water", "position": [1, 2, 3], "rotation": 45, "scale": [2, 3],
       "components": [{"type": "Holder", "count": 7, "speed": 2.5, "flag": true, "label": "hi",
         "offset": [1, -1], "tint": "#ff8000", "flavor": "Spicy", "mask": ["Water", "Stone"], "numbers": [1, 2, 3],
         "other": "B/C", "peer": "B", "list": ["B", "B/C"],
         "onPoke": [{"target": "B", "type": "Holder", "op": "Poke"}, {"target": "B", "type": "Holder", "op": "PokeBy", "arg": 5}]}]},
      {"name": "B", "active": false, "components": [{"type": "Holder", "enabled": false}],
       "children": [{"name": "C"}]}
    ]})");
    SceneFile::Activate(*scene);
    Object* a = scene->Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Tag(), "Target");
    EXPECT_EQ(a->Layer(), Layers::NameToLayer("Water"));
    EXPECT_EQ(a->GetTransform().Position(), Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(a->GetTransform().Rotation(), 45);
    // Scene data gives two scale numbers; the z scale stays 1.
    EXPECT_EQ(a->GetTransform().LocalScale(), Vec3(2, 3, 1));
    auto* h = a->GetComponent<Holder>();
    EXPECT_EQ(h->count, 7);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->label, "hi");
    EXPECT_EQ(h->offset, Vec2(1, -1));
    // The green pair 80 in "#ff8000" is hexadecimal for 128.
    EXPECT_FLOAT_EQ(h->tint.g, 128 / 255.0f);
    EXPECT_EQ(h->flavor, Flavor::Spicy);
    EXPECT_TRUE(h->mask.Contains(Layers::NameToLayer("Stone")));
    EXPECT_FALSE(h->mask.Contains(0));
    EXPECT_EQ(h->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h->other.Get(), scene->Find("B/C"));
    EXPECT_EQ(h->peer.Get(), scene->Find("B")->GetComponent<Holder>());
    ASSERT_EQ(h->list.size(), 2u);
    EXPECT_EQ(h->list[1].Get(), scene->Find("B/C"));
    EXPECT_FALSE(scene->Find("B")->ActiveSelf());
    EXPECT_FALSE(scene->Find("B")->GetComponent<Holder>()->Enabled());

    // Poke adds 1 and PokeBy adds 5, giving 6 even though B is inactive and its holder disabled:
    // bound calls do not depend on activation.
    h->onPoke.Invoke();
    EXPECT_EQ(scene->Find("B")->GetComponent<Holder>()->poked, 6) << "bound calls run in order, with their arguments";

    // An object argument names a descendant of the call's target, else a path from the root.
    struct Case {
        const char* arg;
        const char* shown;  // path of the object passed, "" for none
    };
    // All calls go to B. "C" is found below B, "A" is not below B and is found from the root,
    // "B/C" works as a root path because B has no child named B, and "Nope" matches nothing.
    const Case cases[] = {{"C", "B/C"}, {"A", "A"}, {"B/C", "B/C"}, {"Nope", ""}};
    Holder* b = scene->Find("B")->GetComponent<Holder>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        LogCapture log;
        // Cleared for each case, so a result left by the previous one cannot satisfy the check.
        b->lastShown.Reset();
        // True is expected for "Nope" as well: the operation exists, and the unresolved argument
        // is reported through the log instead.
        EXPECT_TRUE(InvokeOperation(*scene->Find("B"), "Show", c.arg));
        EXPECT_EQ(b->lastShown.Get(), *c.shown ? scene->Find(c.shown) : nullptr);
        EXPECT_EQ(log.CountLevel(LogLevel::Error), *c.shown ? 0 : 1) << "a missing object is an error line, not a crash";
    }
    scene->Destroy(*scene->Find("B"));
    // Runs a frame after Destroy before the references are checked.
    scene->Frame(0.01f, 0.01f);
    h->onPoke.Invoke();  // a destroyed target is skipped
    // The reference pointed at B/C, so this also shows that destroying B takes its child along and
    // that a Ref to a destroyed object turns false.
    EXPECT_FALSE(h->other);
}

TEST_F(SceneFileTest, BoundCallsMayInvokeFurtherListsAndAClickAgainAllocatesNothing) {
    // A's list relays to B's (which pokes B by 10), then pokes B by 1.
    auto scene = Build(R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "onPoke": [
         {"target": "B", "type": "Holder", "op": "Relay"}, {"target": "B", "type": "Holder", "op": "PokeBy", "arg": 1}]}]},
      {"name": "B", "components": [{"type": "Holder", "onPoke": [{"target": "B", "type": "Holder", "op": "PokeBy", "arg": 10}]}]}
    ]})");
    SceneFile::Activate(*scene);
    Holder* a = scene->Find("A")->GetComponent<Holder>();
    Holder* b = scene->Find("B")->GetComponent<Holder>();
    // B gets 10 through the relay and then 1 directly. This first run also serves as a warm-up,
    // since allocation is not measured until it is done.
    a->onPoke.Invoke();
    EXPECT_EQ(b->poked, 11) << "the inner list runs whole, and the outer one goes on after it";
    // Read after the first run, so storage that is set up once and then reused does not count; the
    // second run must get by without a single allocation.
    const long before = test::AllocationCount();
    a->onPoke.Invoke();
    EXPECT_EQ(test::AllocationCount() - before, 0) << "as a button clicked again in play";
    // The second run adds another 11, which proves that the allocation-free call still did its
    // full work.
    EXPECT_EQ(b->poked, 22);
}

TEST_F(SceneFileTest, BadDataIsRefusedWithOneLineNamingFileObjectAndField) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each row pairs valid JSON with the text its refusal must contain. The path names the nested
    // object, as in A/B, followed by the field. The deep prefab row expects just the reason,
    // without a location.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "test.json: A: components[0]: unknown component type \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "cuont": 1}]}]})",
         "test.json: A: Holder.cuont: unknown field"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "count": "three"}]}]}]})",
         "test.json: A/B: Holder.count: expected a number, got string"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 1.5}]}]})",
         "test.json: A: Holder.count: expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "other": "Missing/Thing"}]}]})",
         "test.json: A: Holder.other: dangling reference \"Missing/Thing\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "flavor": "Sour"}]}]})",
         "test.json: A: Holder.flavor: unknown value \"Sour\""},
        {R"({"objects": [{"name": "A", "layer": "Lava"}]})", "test.json: A: layer: unknown layer \"Lava\""},
        {R"({"objects": [{"name": "A", "tag": "Nonsense"}]})", "test.json: A: tag: unknown tag \"Nonsense\""},
        {R"({"objects": [{"name": "A", "positon": [0, 0]}]})", "test.json: A: positon: unknown key"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onPoke": [{"target": "A", "type": "Holder", "op": "Explode"}]}]}]})",
         "test.json: A: Holder.onPoke[0]: \"Holder\" has no operation \"Explode\""},
        {R"({"objects": [{"name": "A", "prefab": "prefabs/Loop.json"}]})", "prefabs nested too deep"},
        {R"({"objects": [{"name": "A", "prefab": "prefabs/Absent.json"}]})", "test.json: A: prefab: cannot load prefab"},
        {R"({"things": []})", "test.json: a scene file is {\"objects\": [...]}"},
    };
    for (const auto& c : cases) {
        std::string error = ErrorOf(c.text);
        // A scene that loads by mistake yields an empty message, in which the expected text cannot
        // be found, so wrong acceptance fails here too.
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error << "\nfor: " << c.text;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

TEST_F(SceneFileTest, SyntaxErrorsNameTheFile) {
    auto path = std::filesystem::temp_directory_path() / "quibo-broken-scene.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the file. The text stops inside the first object, leaving its brackets open.
    std::ofstream(path) << "{\"objects\": [ {\"name\": \"A\" ";
    try {
        // Load reads and parses the file itself, so a syntax error has to arrive as a LoadError
        // carrying the path, unlike in Build, where the test parses the text.
        SceneFile::Load(path.string(), "Broken");
        FAIL() << "should refuse";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find(path.string() + ": syntax error"), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
}

TEST_F(SceneFileTest, PrefabInstancesTakeOverridesAndKeepReferencesInside) {
    // Override paths are relative to the instance: "Bulb" is its child and "." its root. The two
    // lamps come from one prefab with different overrides, to show that neither affects the other.
    auto scene = Build(R"({"objects": [
      {"name": "Target", "components": [{"type": "Holder", "label": "outside"}]},
      {"prefab": "prefabs/Lamp.json", "name": "Lamp1", "position": [5, 0],
       "overrides": [{"path": "Bulb", "type": "Holder", "fields": {"count": 9, "peer": "Target"}},
                     {"path": ".", "type": "Holder", "fields": {"label": "first"}}]},
      {"prefab": "prefabs/Lamp.json", "name": "Lamp2", "overrides": [{"path": "Bulb", "active": false}]}
    ]})");
    SceneFile::Activate(*scene);
    Object* lamp1 = scene->Find("Lamp1");
    ASSERT_NE(lamp1, nullptr);
    // The instance sets no tag, so this one comes from the prefab; it merely shares its text with
    // the object named Target.
    EXPECT_EQ(lamp1->Tag(), "Target");
    auto* root = lamp1->GetComponent<Holder>();
    EXPECT_EQ(root->label, "first");
    // The root override changes just the label, so the count keeps the prefab's value: an override
    // replaces single fields, not the whole component.
    EXPECT_EQ(root->count, 2);
    EXPECT_EQ(root->other.Get(), scene->Find("Lamp1/Bulb")) << "prefab references are relative to the instance";
    auto* bulb = scene->Find("Lamp1/Bulb")->GetComponent<Holder>();
    EXPECT_EQ(bulb->other.Get(), lamp1) << "\".\" is the instance root";
    EXPECT_EQ(bulb->count, 9);
    EXPECT_EQ(bulb->peer.Get(), scene->Find("Target")->GetComponent<Holder>()) << "override references use the scene";
    // The bulb follows its instance root, which the scene placed at x = 5.
    EXPECT_NEAR(scene->Find("Lamp1/Bulb")->GetTransform().Position().x, 5, 1e-6);
    EXPECT_FALSE(scene->Find("Lamp2/Bulb")->ActiveInHierarchy());
    // Each instance has its own references: Lamp2 points at its own bulb, not at the one in Lamp1.
    EXPECT_EQ(scene->Find("Lamp2")->GetComponent<Holder>()->other.Get(), scene->Find("Lamp2/Bulb"));
}

TEST_F(SceneFileTest, CloningRemapsInsideReferencesAndKeepsOutsideOnes) {
    // Both children are named Part on purpose, because a path alone cannot tell them apart.
    auto scene = Build(R"({"objects": [
      {"name": "World"},
      {"name": "Template", "active": false, "components": [{"type": "Holder", "count": 3, "other": "Template/Part"}],
       "children": [{"name": "Part"}, {"name": "Part"}]}
    ]})");
    // The template points at a holder outside itself and at its second part.
    Object* world = scene->Find("World");
    SceneFile::Activate(*scene);
    auto* worldHolder = world->AddComponent<Holder>();
    Object* templ = scene->Find("Template");
    templ->GetComponent<Holder>()->peer = Ref<Holder>(worldHolder);
    // Picks the second Part by child index, since "Template/Part" would not say which one is
    // meant. Cloning must therefore match objects by their place in the hierarchy and not by name.
    templ->GetComponent<Holder>()->other = Ref<Object>(&templ->GetTransform().GetChild(1)->GetObject());

    Object& clone = Instantiate(*scene, *templ, Vec3{4, 5, 0}, 90);
    EXPECT_FALSE(clone.ActiveSelf()) << "a clone keeps the original's activation";
    auto* h = clone.GetComponent<Holder>();
    EXPECT_EQ(h->count, 3);
    // The pointer must be the clone's own second child; the template's child or the clone's first
    // would both be wrong.
    EXPECT_EQ(h->other.Get(), &clone.GetTransform().GetChild(1)->GetObject()) << "same-named siblings stay apart";
    // World lies outside the cloned tree, so the clone shares this reference with the template.
    EXPECT_EQ(h->peer.Get(), worldHolder);
    EXPECT_EQ(clone.GetTransform().Position(), Vec3(4, 5, 0));
}

TEST_F(SceneFileTest, ReflectionRoundTripsEveryField) {
    // The values are chosen to be awkward: a quote that needs escaping, 0.1, which a float cannot
    // hold exactly, an enum given by number, an empty list and references from the object to
    // itself.
    auto scene = Build(R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "count": -4, "speed": 0.1, "label": "x\"y", "offset": [0.3, 7],
        "tint": [0.25, 0.5, 0.75, 0.125], "flavor": 2, "mask": ["Leg"], "numbers": [], "other": "A", "list": ["A"]}]}
    ]})");
    SceneFile::Activate(*scene);
    SaveContext ctx;
    json first = SceneFile::Serialize(*scene->Find("A"), ctx);
    // The serialised object is wrapped in a scene of its own and built again, so the writer's
    // output must be valid input for the loader.
    auto again = SceneFile::Build(json{{"objects", json::array({first})}}, "again.json", "Again");
    json second = SceneFile::Serialize(*again->Find("A"), ctx);
    // The two outputs are compared with each other, not with the source text, because writing may
    // change the form: the flavor 2 comes out as "Sweet".
    EXPECT_EQ(first, second);
    EXPECT_EQ(first["components"][0]["flavor"], "Sweet");
    EXPECT_EQ(first["components"][0]["speed"].get<float>(), 0.1f) << "floats come back bit for bit";
}

TEST_F(SceneFileTest, StateDumpListsObjectsFieldsAndProperties) {
    auto scene = Build(R"({"objects": [{"name": "A", "position": [1, 2, 3], "components": [{"type": "Holder", "count": 21}],
      "children": [{"name": "B", "active": false}]}]})");
    SceneFile::Activate(*scene);
    // Runs one frame, which is why the dump reports frame 1.
    scene->Frame(0.02f, 0.02f);
    json dump = StateDump::Capture(*scene);
    EXPECT_EQ(dump["scene"], "Test");
    EXPECT_EQ(dump["frame"], 1);
    // The dump is a flat list: the child B has an entry of its own with its full path, and it is
    // listed although it is inactive.
    ASSERT_EQ(dump["objects"].size(), 2u);
    const json& a = dump["objects"][0];
    EXPECT_EQ(a["path"], "A");
    EXPECT_EQ(a["position"], json({1.0, 2.0, 3.0}));
    EXPECT_EQ(a["components"][0]["type"], "Holder");
    EXPECT_EQ(a["components"][0]["count"], 21);
    // Computed by the getter when the dump is taken, 21 * 2 = 42; the scene data never holds this
    // value.
    EXPECT_EQ(a["components"][0]["Doubled"], 42);
    EXPECT_EQ(dump["objects"][1]["path"], "A/B");
    EXPECT_EQ(dump["objects"][1]["active"], false);
}

TEST_F(SceneFileTest, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    auto dir = std::filesystem::temp_directory_path() / "quibo-async";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Next.json") << R"({"objects": [{"name": "Arrived", "components": [{"type": "Holder", "count": 1}]}]})";
    // The pointer owns the running scene, and PollSwitch gets it by reference so that it can put
    // the new scene in its place.
    std::unique_ptr<Scene> current = std::make_unique<Scene>("Old");
    Scene::SetActive(current.get());
    // Held as a Ref so that the test can ask after the switch whether the object is gone; a plain
    // pointer would dangle.
    Ref<Object> old(&current->CreateObject("OldThing"));

    auto op = SceneManager::LoadAsync((dir / "Next.json").string());
    ASSERT_TRUE(op);
    // Must be cleared before the first PollSwitch, which could otherwise make the switch as soon
    // as loading is done.
    op->allowSceneActivation = false;
    // Waits for the background work, so that the missing switch below is due to the flag and not
    // to a load still running.
    SceneManager::WaitForPending();
    for (int i = 0; i < 3; ++i) {
        current->Frame(0.02f, 0.02f);
        EXPECT_FALSE(SceneManager::PollSwitch(current));
    }
    // Loading itself is complete, yet progress stops at 0.9; the last tenth stands for the
    // activation that is being held back.
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    op->allowSceneActivation = true;
    // The switch happens inside this call: afterwards current owns the new scene, that scene is
    // the active one, and the old scene has been destroyed.
    EXPECT_TRUE(SceneManager::PollSwitch(current));
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(current->Name(), "Next");
    EXPECT_EQ(Scene::Active(), current.get());
    EXPECT_NE(current->Find("Arrived"), nullptr);
    EXPECT_FALSE(old) << "the old scene is gone";
    current.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quibo
