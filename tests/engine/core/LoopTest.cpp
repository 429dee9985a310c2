// The frame loop: callback order, start steps by execution order, physics steps per frame,
// activation, deferred destruction and empty refs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {
namespace {

// Appended to by the components and the scene system below, so one list shows how their calls
// interleave. A test builds a scene, sets labels, runs frames or flushes, then drains the list and
// compares it with the expected order. Because it is a global shared by the whole program, it has
// to be emptied before each test and after any setup whose calls are not being checked. The
// lookup, reparenting and transform tests check return values instead.
std::vector<std::string> g_calls;

// Each hook logs the label as it is at the moment of the call. A hook that runs before the test
// assigns a label is therefore logged under "probe".
class Probe : public Component {
public:
    std::string label = "probe";
    static void Reflect(TypeBuilder<Probe>& t) { t.Field("label", &Probe::label); }
    void Awake() override { g_calls.push_back(label + ".Awake"); }
    void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
    void OnDisable() override { g_calls.push_back(label + ".OnDisable"); }
    void Start() override { g_calls.push_back(label + ".Start"); }
    void FixedUpdate() override { g_calls.push_back(label + ".FixedUpdate"); }
    void Update() override { g_calls.push_back(label + ".Update"); }
    void LateUpdate() override { g_calls.push_back(label + ".LateUpdate"); }
    void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
};

class EarlyProbe : public Probe {
public:
    // Inherits the label field from Probe's reflection and moves the type to order -100. That puts
    // it ahead of a plain Probe even when it was created later.
    static void Reflect(TypeBuilder<EarlyProbe>& t) {
        t.Inherit<Probe>();
        t.ExecutionOrder(-100);
    }
};

// Logs without a label, marking where the physics step and the drawing fall among the component
// hooks. The constructor takes the scene because Scene::System builds the object itself.
struct StepCounter : SceneSystem {
    explicit StepCounter(Scene&) {}
    void FixedStep(float) override { g_calls.push_back("physics"); }
    void Draw() override { g_calls.push_back("draw"); }
};

class LoopTest : public ::testing::Test {
protected:
    // Registration is repeated for each test. Clearing the log keeps calls left by an earlier test
    // in the same process out of the next one's expectations.
    void SetUp() override {
        TypeRegistry::Register<Probe>("Probe");
        TypeRegistry::Register<EarlyProbe>("EarlyProbe");
        g_calls.clear();
    }
    // Drains the log: an expectation on the result covers just the calls since the previous Take.
    // Several tests call it and drop the result to discard setup noise.
    std::vector<std::string> Take() {
        auto c = g_calls;
        g_calls.clear();
        return c;
    }
};

TEST_F(LoopTest, HooksRunInFrameOrder) {
    Scene scene;
    scene.System<StepCounter>();
    // An unadopted object holds back Awake and OnEnable until Adopt, so the label is already "a"
    // when they are logged. With CreateObject they would run inside AddComponent, under the
    // default label.
    Object& o = scene.CreateObjectUnadopted("A");
    o.AddComponent<Probe>()->label = "a";
    scene.Adopt(o);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "a.OnEnable"}));

    // 0.02 s is exactly one physics step, so the fixed hooks appear once. Start comes before them,
    // and the system's step follows the components' FixedUpdate.
    scene.Frame(0.02f, 0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Start", "a.FixedUpdate", "physics", "a.Update", "a.LateUpdate", "draw"}));
}

TEST_F(LoopTest, StartStepsFollowExecutionOrderThenCreation) {
    Scene scene;
    Object& a = scene.CreateObjectUnadopted("A");
    // The component created first gets the default order, so creation order alone would give the
    // opposite of the expected result.
    a.AddComponent<Probe>()->label = "late";
    Object& b = scene.CreateObjectUnadopted("B");
    b.AddComponent<EarlyProbe>()->label = "early";
    scene.Adopt(a);
    scene.Adopt(b);
    Take();
    // 0.01 s is shorter than a physics step, so no FixedUpdate lands between the starts and the
    // updates, and index 2 is the first Update.
    scene.Frame(0.01f, 0.01f);
    auto calls = Take();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "early.Start");
    EXPECT_EQ(calls[1], "late.Start");
    // Updates follow the same order.
    EXPECT_EQ(calls[2], "early.Update");
}

TEST_F(LoopTest, PhysicsStepsPerFrameFollowTheAccumulator) {
    Scene scene;
    auto& steps = scene.System<StepCounter>();
    (void)steps;
    std::vector<int> perFrame;
    for (int i = 0; i < 6; ++i) {
        g_calls.clear();
        // Each frame adds about 0.0167 s and each step takes 0.02 s. Frame one falls short; frame
        // two reaches 0.0333, runs one step and keeps 0.0133. The remainder shrinks by 0.0033 a
        // frame until the sixth frame uses it up.
        scene.Frame(1.0f / 60.0f, 1.0f / 60.0f);
        perFrame.push_back(static_cast<int>(std::count(g_calls.begin(), g_calls.end(), "physics")));
    }
    // 60 fps against a 50 Hz step: five steps in six frames.
    EXPECT_EQ(perFrame, (std::vector<int>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(scene.Time().physicsStepCount, 5u);

    // A long hitch is clamped instead of snowballing.
    g_calls.clear();
    scene.Frame(5.0f, 5.0f);
    int burst = static_cast<int>(std::count(g_calls.begin(), g_calls.end(), "physics"));
    // The extra one allows for time already left in the accumulator before the hitch.
    EXPECT_LE(burst, static_cast<int>(scene.Time().maximumDeltaTime / scene.Time().fixedDeltaTime) + 1);
}

TEST_F(LoopTest, InactiveObjectsGetNoHooksUntilActivated) {
    Scene scene;
    Object& parent = scene.CreateObjectUnadopted("Parent");
    Object& child = scene.CreateObjectUnadopted("Child", &parent.GetTransform());
    child.AddComponent<Probe>()->label = "c";
    // Deactivated before Adopt, so the child's component has not been awake yet. The child stays
    // active in itself and is held back only by its parent.
    parent.SetActive(false);
    scene.Adopt(parent);
    scene.Frame(0.02f, 0.02f);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());

    parent.SetActive(true);
    // The first activation runs Awake and OnEnable at once, inside SetActive. Start is absent
    // because it waits for a frame or a flush.
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent.SetActive(false);
    // No frame ran between the two calls, so the component is disabled without ever having
    // started.
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnDisable"}));
}

// A component that waits (inactive object, or disabled) through many frames still starts
// once it can, before its first update; one woken by another's Start starts in that same
// flush when it comes later in the order, and at the next flush when it came earlier.
class Waker : public Probe {
public:
    Object* wakeOnStart = nullptr;
    Component* enableOnUpdate = nullptr;
    void Start() override {
        Probe::Start();
        // Activation happens in the middle of a start flush, so the woken object's Awake and
        // OnEnable are logged before this call returns.
        if (wakeOnStart) wakeOnStart->SetActive(true);
    }
    void Update() override {
        Probe::Update();
        if (enableOnUpdate) enableOnUpdate->SetEnabled(true);
        // Cleared so the target is enabled by one update only and later frames leave its state
        // alone.
        enableOnUpdate = nullptr;
    }
};

TEST_F(LoopTest, ComponentsThatWaitedStartOnceTheyCan) {
    Scene scene;
    Object& sleeper = scene.CreateObject("Sleeper");
    // Deactivating before AddComponent keeps Awake from running, so it is still due when the
    // object is activated further down.
    sleeper.SetActive(false);
    sleeper.AddComponent<Probe>()->label = "s";
    Object& host = scene.CreateObject("Host");
    Probe* disabled = host.AddComponent<Probe>();
    disabled->label = "d";
    // This one differs from the sleeper: its object is active, so Awake and OnEnable have already
    // run and only Start is outstanding.
    disabled->SetEnabled(false);
    for (int i = 0; i < 5; ++i) scene.Frame(0.01f, 0.01f);
    Take();

    sleeper.SetActive(true);
    scene.Frame(0.01f, 0.01f);
    auto calls = Take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(calls.begin(), calls.begin() + 3)),
              (std::vector<std::string>{"s.Awake", "s.OnEnable", "s.Start"}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "s.Update"), 1);

    // Enabled from an update: no LateUpdate before its Start, which comes at the next frame.
    Object& w = scene.CreateObject("W");
    Waker* waker = w.AddComponent<Waker>();
    waker->label = "w";
    // Lets the waker start first, so the next frame's log holds its update and the enabling it
    // causes.
    scene.Frame(0.01f, 0.01f);
    waker->enableOnUpdate = disabled;
    Take();
    scene.Frame(0.01f, 0.01f);
    calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "d.LateUpdate"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "d.Start"), 0);
    scene.Frame(0.01f, 0.01f);
    calls = Take();
    ASSERT_FALSE(calls.empty());
    // Being first in the list shows that the delayed Start precedes every other hook of the frame.
    EXPECT_EQ(calls[0], "d.Start");

    // Woken by a Start: the later-made one starts in the same flush, the earlier one next.
    Object& early = scene.CreateObject("Early");
    early.SetActive(false);
    early.AddComponent<Probe>()->label = "e";
    Object& starter = scene.CreateObject("Starter");
    Waker* first = starter.AddComponent<Waker>();
    first->label = "first";
    Object& late = scene.CreateObject("Late");
    late.SetActive(false);
    late.AddComponent<Probe>()->label = "l";
    first->wakeOnStart = &late;
    // Added after the late object's probe, which makes the creation order e, first, l, second.
    // When first wakes l, l is still ahead in the flush; when second wakes e, e's place has
    // already passed.
    Waker* second = starter.AddComponent<Waker>();
    second->label = "second";
    second->wakeOnStart = &early;
    Take();
    // Flushing directly, without a frame, keeps updates and physics out of the exact list that
    // follows.
    scene.FlushStarts();
    EXPECT_EQ(Take(), (std::vector<std::string>{"first.Start", "l.Awake", "l.OnEnable", "l.Start", "second.Start", "e.Awake",
                                                "e.OnEnable"}));
    scene.FlushStarts();
    EXPECT_EQ(Take(), (std::vector<std::string>{"e.Start"}));
}

// The phases skip components whose type has no hook for them, but what runs is still decided
// as each is reached: an earlier one's Update that disables or enables a later one is seen in
// that same phase, and a hook a subclass adds to a registered hookless type is still called.
class Quiet : public Component {
public:
    // Derives from Component rather than Probe, so apart from Start it logs nothing, not even
    // Awake or OnEnable.
    std::string label = "quiet";
    void Start() override { g_calls.push_back(label + ".Start"); }
};
class LoudQuiet : public Quiet {  // not registered: its hooks must not be judged by Quiet's
public:
    void Update() override { g_calls.push_back(label + ".Update"); }
};
class Toggler : public Probe {
public:
    Component* disable = nullptr;
    Component* enable = nullptr;
    void Update() override {
        // Logged before the toggles, since SetEnabled calls OnDisable or OnEnable immediately and
        // those entries must follow this one.
        Probe::Update();
        if (disable) disable->SetEnabled(false);
        if (enable) enable->SetEnabled(true);
        disable = enable = nullptr;
    }
};

class Spawner : public Probe {
public:
    bool spawn = false;
    void Update() override {
        Probe::Update();
        if (!spawn) return;
        // Reset before the new component is added, so one request spawns exactly one component.
        spawn = false;
        // Awake and OnEnable run inside AddComponent, before the label is assigned, which is why
        // the log shows probe.Awake and probe.OnEnable but n.Start.
        GetObject().AddComponent<Probe>()->label = "n";
        GetScene().FlushStarts();
    }
};

TEST_F(LoopTest, PhasesWalkOnlyHookedComponentsAndSeeChangesAtOnce) {
    // LoudQuiet is deliberately left out here: registering it would remove the case of an
    // unregistered subclass adding a hook to a registered type.
    TypeRegistry::Register<Quiet>("Quiet");
    TypeRegistry::Register<Toggler>("Toggler");
    TypeRegistry::Register<Spawner>("Spawner");
    Scene scene;
    Object& o = scene.CreateObject("O");
    Toggler* t = o.AddComponent<Toggler>();
    t->label = "t";
    o.AddComponent<Quiet>()->label = "q";
    Probe* doomedToSleep = o.AddComponent<Probe>();
    doomedToSleep->label = "s";
    o.AddComponent<LoudQuiet>()->label = "lq";
    Probe* woken = o.AddComponent<Probe>();
    woken->label = "w";
    scene.Frame(0.0f, 0.0f);  // everything starts; no physics step at a zero delta
    // Disabled after it has started, so enabling it again gives OnEnable without a second Start.
    woken->SetEnabled(false);
    Take();

    t->disable = doomedToSleep;
    t->enable = woken;
    scene.Frame(0.0f, 0.0f);
    // Creation order is t, q, s, lq, w. By the time the walk reaches s it is disabled and gets no
    // Update, while w is enabled and gets one. q has no hook in either phase, and lq has only
    // Update.
    EXPECT_EQ(Take(), (std::vector<std::string>{"t.Update", "s.OnDisable", "w.OnEnable", "lq.Update", "w.Update", "t.LateUpdate",
                                                "w.LateUpdate"}));


    // One added during an Update and started by a flush inside it updates from the next
    // phase on; the rest of the phase runs as it would have.
    Spawner* sp = scene.CreateObject("P").AddComponent<Spawner>();
    sp->label = "sp";
    scene.Frame(0.0f, 0.0f);
    Take();
    sp->spawn = true;
    scene.Frame(0.0f, 0.0f);
    // n has no Update in the frame that creates it, though it has already started, and it joins at
    // LateUpdate, last in order.
    EXPECT_EQ(Take(), (std::vector<std::string>{"t.Update", "lq.Update", "w.Update", "sp.Update", "probe.Awake", "probe.OnEnable", "n.Start",
                                                "t.LateUpdate", "w.LateUpdate", "sp.LateUpdate", "n.LateUpdate"}));
}

TEST_F(LoopTest, DestructionIsDeferredToTheEndOfTheFrame) {
    Scene scene;
    Object& o = scene.CreateObject("Doomed");
    Object& child = scene.CreateObject("Child", &o.GetTransform());
    auto* p = o.AddComponent<Probe>();
    p->label = "d";
    // A Ref tests false once its target is destroyed. The plain references and pointers to the
    // same objects must not be used after the frame that destroys them.
    Ref<Object> ref(&o);
    Ref<Object> childRef(&child);
    Ref<Probe> compRef(p);
    scene.Frame(0.02f, 0.02f);
    Take();

    scene.Destroy(o);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    EXPECT_TRUE(o.IsDestroyPending());
    EXPECT_EQ(scene.Find("Doomed"), nullptr) << "but no longer found";
    scene.Frame(0.02f, 0.02f);
    auto calls = Take();
    // OnDestroy closes the log, so nothing else is called on the doomed component or any other
    // after it.
    EXPECT_EQ(calls.back(), "d.OnDestroy");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "d.Update"), 0) << "a doomed component gets no more updates";
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(scene.ObjectCount(), 0);
}

TEST_F(LoopTest, DelayedDestroyWaitsGameTime) {
    Scene scene;
    Object& o = scene.CreateObject("Smoke");
    Ref<Object> ref(&o);
    scene.Destroy(o, 0.1f);
    // Five frames of 0.02 s add up to the 0.1 s delay, so the object has to be gone by the end of
    // the fifth.
    for (int i = 0; i < 5; ++i) scene.Frame(0.02f, 0.02f);
    EXPECT_FALSE(ref) << "0.1 s at 0.02 s per frame";
}

TEST_F(LoopTest, ComponentFindingCoversSelfParentsChildrenAndInactive) {
    Scene scene;
    Object& root = scene.CreateObject("Root");
    Object& mid = scene.CreateObject("Mid", &root.GetTransform());
    Object& leaf = scene.CreateObject("Leaf", &mid.GetTransform());
    auto* rootProbe = root.AddComponent<Probe>();
    auto* leafProbe = leaf.AddComponent<EarlyProbe>();
    // The search is for Probe but finds an EarlyProbe, so a lookup by base type also matches
    // derived components.
    EXPECT_EQ(leaf.GetComponentInParent<Probe>(), leafProbe) << "self first";
    EXPECT_EQ(mid.GetComponentInParent<Probe>(), rootProbe);
    EXPECT_EQ(root.GetComponentInChildren<EarlyProbe>(), leafProbe);
    leaf.SetActive(false);
    // Inactive objects are skipped by default; passing true includes them. The scene-wide searches
    // follow the same rule.
    EXPECT_EQ(root.GetComponentInChildren<EarlyProbe>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<EarlyProbe>(true), leafProbe);
    EXPECT_EQ(scene.FindObjectOfType<EarlyProbe>(), nullptr);
    EXPECT_EQ(scene.FindObjectOfType<EarlyProbe>(true), leafProbe);
    std::vector<Probe*> all;
    scene.FindObjectsOfType(all, true);
    EXPECT_EQ(all.size(), 2u);
    // The leaf is still inactive here, so a lookup by path reaches inactive objects too.
    EXPECT_EQ(scene.Find("Root/Mid/Leaf"), &leaf);
    EXPECT_EQ(leaf.Path(), "Root/Mid/Leaf");
}

TEST_F(LoopTest, ReparentingKeepsTheRootListInStep) {
    Scene scene;
    Object& item = scene.CreateObject("Item");
    Object& foot = scene.CreateObject("Foot");
    // Item was created as a root, so this has to take it off the root list as well as attach it to
    // Foot.
    item.GetTransform().SetParent(&foot.GetTransform());
    EXPECT_EQ(scene.Roots().size(), 1u) << "a parented object is no longer a root";
    EXPECT_EQ(scene.Find("Foot/Item"), &item);
    Object& leg = scene.CreateObject("Leg", &foot.GetTransform());
    leg.GetTransform().SetParent(nullptr);
    EXPECT_EQ(scene.Find("Leg"), &leg) << "an unparented object is found from the root";
    scene.Destroy(foot);  // takes the item with it; the scene's teardown must not meet it again
    scene.Frame(0.02f, 0.02f);
    EXPECT_EQ(scene.Roots().size(), 1u);
    // Leg is the one left: it was unparented before Foot was destroyed, so it did not go down with
    // the hierarchy.
    EXPECT_EQ(scene.ObjectCount(), 1);
}

TEST(TransformTest, WorldAndLocalStayConsistentThroughParents) {
    Scene scene;
    Object& parent = scene.CreateObject("P");
    Object& child = scene.CreateObject("C", &parent.GetTransform());
    parent.GetTransform().SetLocalPosition({10, 0, 1});
    parent.GetTransform().SetLocalRotation(90);
    parent.GetTransform().SetLocalScale({2, 2, 1});
    child.GetTransform().SetLocalPosition({1, 0, 0.5f});
    // Scale, then rotation, then translation: (1, 0) doubles to (2, 0), turns by 90 degrees to (0,
    // 2) and moves to (10, 2). Depth is 1 + 0.5 = 1.5.
    Vec3 p = child.GetTransform().Position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(p.z, 1.5f, 1e-5);
    // Sets the world angle, so the local one is what remains after the parent's turn: 30 - 90 =
    // -60.
    child.GetTransform().SetRotation(30);
    EXPECT_NEAR(child.GetTransform().LocalRotation(), -60, 1e-4);
    child.GetTransform().SetPosition(Vec3{0, 0, 0});
    EXPECT_NEAR(child.GetTransform().Position().x, 0, 1e-5);
    EXPECT_NEAR(child.GetTransform().Position().y, 0, 1e-5);

    // Re-parenting keeps the world pose.
    Vec3 before = child.GetTransform().Position();
    child.GetTransform().SetParent(nullptr);
    EXPECT_NEAR(child.GetTransform().Position().x, before.x, 1e-5);
    EXPECT_NEAR(child.GetTransform().Rotation(), 30, 1e-4);

    // A mirrored parent turns its children the other way.
    Object& mirror = scene.CreateObject("M");
    // Flipping x reverses the direction of rotation, so a local 20 becomes -20 in the world, and a
    // local x of 1 lands at -1.
    mirror.GetTransform().SetLocalScale({-1, 1, 1});
    Object& arm = scene.CreateObject("Arm", &mirror.GetTransform());
    arm.GetTransform().SetLocalRotation(20);
    EXPECT_NEAR(arm.GetTransform().Rotation(), -20, 1e-4);
    arm.GetTransform().SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(arm.GetTransform().Position().x, -1, 1e-5);
}

}  // namespace
}  // namespace quibo
