// Hit testing and hook delivery by the dispatcher, and buttons clicking their bound operations.
#include "engine/ui/EventSystem.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestScene.h"

namespace quibo::ui::test {
namespace {

// At 1280×720 (k = 1.5) the canvas is 1920×1080 units; points below are screen pixels.
//   Back: the whole screen.  Panel: 400 units square at the centre, screen x 506.7–773.3.
//   Panel/Icon: 100 units at the centre (screen 606.7–673.3), Panel/Icon/Label has no hooks.
//   Cover: later sibling over the panel's right part (screen x 673.3–806.7), not a target.
//   Btn: bottom-left, screen (0,0)–(200,100), clicks Counter.Bump.
constexpr const char* kScene = R"({"objects": [
  {"name": "Events", "components": [{"type": "EventSystem"}]},
  {"name": "Counter", "components": [{"type": "Counter"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                   {"type": "Image"}, {"type": "Probe"}]},
    {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "Image"}, {"type": "Probe"}],
     "children": [{"name": "Icon", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image"},
                                                  {"type": "Probe"}],
                   "children": [{"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
                                                                 {"type": "Text", "text": "x"}]}]}]},
    {"name": "Cover", "components": [{"type": "RectTransform", "anchoredPosition": [150, 0], "sizeDelta": [200, 400]},
                                    {"type": "Image", "raycastTarget": false}, {"type": "Probe"}]},
    {"name": "Btn", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                   "sizeDelta": [300, 150]},
                                  {"type": "Image", "sprite": "test/normal"},
                                  {"type": "Button", "highlightedSprite": "test/highlighted", "pressedSprite": "test/pressed",
                                   "selectedSprite": "test/selected", "disabledSprite": "test/disabled",
                                   "onClick": [{"target": "Counter", "type": "Counter", "op": "Bump"}]}]}
  ]}
]})";

// Loads the scene above anew for each test. Press, Release and MoveTo feed the pointer, the probes
// note the hooks they receive, and Take returns those notes and empties them, so each expectation
// covers just what happened since the last Take.
class EventSystemTest : public UiSceneTest {
protected:
    void SetUp() override {
        // The sprites must be registered before Load, because the scene's button refers to them by
        // name.
        for (const char* name : {"test/normal", "test/highlighted", "test/pressed", "test/selected", "test/disabled"}) {
            AddRuntimeSprite(name, Texture::Create(4, 4, TextureFormat::RGBA32, FilterMode::Point));
        }
        Load(kScene);
    }
    EventSystem* Events() { return Get<EventSystem>("Events"); }
    int Clicks() { return Get<Counter>("Counter")->count; }
    // Asks the UI system directly, without going through the dispatcher. An empty string means
    // that nothing was hit.
    std::string Hit(Vec2 p) {
        Graphic* g = scene->System<UiSystem>().Raycast(p);
        return g ? g->GetObject().Name() : "";
    }
    std::string ShownSprite() { return Get<Image>("Canvas/Btn")->ActiveSprite().Name(); }

    // kIcon is the screen's centre. kPanel lies in the panel left of the icon (520 is between
    // 506.7 and 606.7), kCovered where Cover overlaps the panel (740 is between 673.3 and 773.3),
    // kBack is right of both at 1000, and kButton is the middle of the button.
    static constexpr Vec2 kIcon{640, 360};
    static constexpr Vec2 kPanel{520, 360};
    static constexpr Vec2 kCovered{740, 360};
    static constexpr Vec2 kBack{1000, 650};
    static constexpr Vec2 kButton{100, 50};
};

using Seen = std::vector<std::string>;

TEST_F(EventSystemTest, TheTopmostTargetIsHit) {
    EXPECT_EQ(Hit(kIcon), "Label") << "a child draws over its parent, and texts are targets";
    // The changes in this test build on one another: each takes away or adds a target on top, and
    // the next check finds what is then uppermost.
    Get<Text>("Canvas/Panel/Icon/Label")->raycastTarget = false;
    EXPECT_EQ(Hit(kIcon), "Icon");
    EXPECT_EQ(Hit(kPanel), "Panel");
    EXPECT_EQ(Hit(kCovered), "Panel") << "a graphic that is not a raycast target lets the pointer through";
    Get<Image>("Canvas/Cover")->raycastTarget = true;
    EXPECT_EQ(Hit(kCovered), "Cover") << "later siblings are on top";
    Get<Image>("Canvas/Panel/Icon")->SetEnabled(false);
    EXPECT_EQ(Hit(kIcon), "Panel") << "a disabled graphic is not hit";
    scene->Find("Canvas/Panel")->SetActive(false);
    EXPECT_EQ(Hit(kIcon), "Back") << "nor is anything under an inactive object";
    // The rectangles include their lower-left edge and exclude the upper-right one, so (0, 0) hits
    // the button while (1280, 720) misses even the full-screen Back.
    EXPECT_EQ(Hit({1280, 720}), "") << "the top-right edge is outside";
    EXPECT_EQ(Hit({0, 0}), "Btn");
}

TEST_F(EventSystemTest, EnterAndExitFollowTheHierarchy) {
    MoveTo(kBack);
    EXPECT_EQ(Take(), (Seen{"Enter:Back"}));
    MoveTo(kPanel);
    // Back covers the whole screen but is the panel's sibling and not its parent, so it is left
    // although the pointer is still inside its rectangle.
    EXPECT_EQ(Take(), (Seen{"Exit:Back", "Enter:Panel"}));
    MoveTo(kIcon);
    EXPECT_EQ(Take(), (Seen{"Enter:Icon"})) << "moving onto a child does not leave the parent";
    MoveTo(kIcon);
    EXPECT_EQ(Take(), Seen{}) << "staying put sends nothing";
    MoveTo(kBack);
    // Exits go from the innermost element outwards, and they come before the enter of the new
    // element.
    EXPECT_EQ(Take(), (Seen{"Exit:Icon", "Exit:Panel", "Enter:Back"}));
}

TEST_F(EventSystemTest, UpGoesToTheElementThePressBeganOn) {
    MoveTo(kIcon);
    // Drops the enter events so that the next check sees the press alone.
    Take();
    Press(kIcon);
    EXPECT_EQ(Take(), (Seen{"Down:Icon"})) << "the label has no hook, so its nearest ancestor with one takes the down";
    MoveTo(kBack);
    Release(kBack);
    // The up follows the press and not the pointer: Icon gets it although the pointer is over
    // Back. A click needs press and release on the same element.
    EXPECT_EQ(Take(), (Seen{"Exit:Icon", "Exit:Panel", "Enter:Back", "Up:Icon"})) << "no click away from the press";

    Press(kPanel);
    Release(kPanel);
    EXPECT_EQ(Take(), (Seen{"Exit:Back", "Enter:Panel", "Down:Panel", "Up:Panel", "Click:Panel"}))
        << "hover is updated before the press of the same frame";

    Press(kIcon, Pointer::Secondary);
    // Releasing at another point moves the pointer there first, so Exit:Icon precedes the up.
    // Panel sends no exit, as the pointer is still within it.
    Release(kPanel, Pointer::Secondary);
    EXPECT_EQ(Take(), (Seen{"Enter:Icon", "Down:Icon:R", "Exit:Icon", "Up:Icon:R"})) << "the secondary button too";
}

TEST_F(EventSystemTest, AnUpIsSkippedWhenThePressedElementWasDestroyed) {
    Press(kIcon);
    scene->Destroy(*scene->Find("Canvas/Panel/Icon"));
    MoveTo(kBack);
    // Throws away what the press and the move produced, leaving only the release to be checked.
    Take();
    Release(kBack);
    // The up is not passed on to Back or to the destroyed element's parent.
    EXPECT_EQ(Take(), Seen{});
}

TEST_F(EventSystemTest, AButtonClickCallsItsBoundOperations) {
    Press(kButton);
    Release(kButton);
    // The counter keeps its value through the whole test, so the later checks compare with the
    // running total.
    EXPECT_EQ(Clicks(), 1);

    Press(kButton);
    Release(kBack);
    EXPECT_EQ(Clicks(), 1) << "released elsewhere";

    Press(kButton, Pointer::Secondary);
    Release(kButton, Pointer::Secondary);
    EXPECT_EQ(Clicks(), 1) << "buttons click on the primary button only";

    int listened = 0;
    // A listener added in code runs in addition to the operation bound in the scene data, so both
    // counts rise below.
    Get<Button>("Canvas/Btn")->AddListener([&] { ++listened; });
    Press(kButton);
    Release(kButton);
    EXPECT_EQ(Clicks(), 2);
    EXPECT_EQ(listened, 1);

    Get<Button>("Canvas/Btn")->interactable = false;
    Press(kButton);
    Release(kButton);
    EXPECT_EQ(Clicks(), 2) << "not interactable";
}

// Game components run after the dispatcher, so the frame of a click already shows its effect.
class ClickWatcher : public Component {
public:
    // Filled from the scene data through Reflect, where the object's name "Counter" stands for its
    // component.
    Ref<Counter> counter;
    // Starts at -1 so that an Update that did not run can be told from one that saw no clicks.
    int seen = -1;
    void Update() override { seen = counter->count; }
    static void Reflect(TypeBuilder<ClickWatcher>& t) { t.Field("counter", &ClickWatcher::counter); }
};

// Built on UiSceneTest directly, because it needs its own scene with the objects in a chosen
// order.
TEST_F(UiSceneTest, GameUpdatesSeeThisFrameSClicks) {
    // The type must be known before Load meets its name in the scene.
    TypeRegistry::Register<ClickWatcher>("ClickWatcher");
    // The watcher comes first in the file: only the dispatcher's early order puts it after.
    Load(R"({"objects": [
      {"name": "Watcher", "components": [{"type": "ClickWatcher", "counter": "Counter"}]},
      {"name": "Counter", "components": [{"type": "Counter"}]},
      {"name": "Events", "components": [{"type": "EventSystem"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Btn", "components": [{"type": "Image"}, {"type": "Button",
          "onClick": [{"target": "Counter", "type": "Counter", "op": "Bump"}]}]}]}]})");
    Press({640, 360});
    Release({640, 360});
    // Had the watcher run before the dispatcher in the frame of the release, it would have copied
    // the count from before the click, which is 0.
    EXPECT_EQ(Get<ClickWatcher>("Watcher")->seen, 1);
}

TEST_F(EventSystemTest, ADisabledDispatcherDeliversNothing) {
    MoveTo(kPanel);
    Press(kPanel);
    Take();
    Events()->SetEnabled(false);
    // The exit is sent by SetEnabled itself: no frame runs between the two lines. The press that
    // was under way brings no up later.
    EXPECT_EQ(Take(), (Seen{"Exit:Panel"})) << "disabling leaves the hovered elements";
    Release(kPanel);
    Press(kButton);
    Release(kButton);
    EXPECT_EQ(Take(), Seen{});
    EXPECT_EQ(Clicks(), 0);

    Events()->SetEnabled(true);
    // The dispatcher is on again but has not seen a press, so this release has nothing to
    // complete.
    Release(kButton);
    EXPECT_EQ(Clicks(), 0) << "a press made while disabled never clicks";
    Press(kButton);
    Release(kButton);
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(EventSystemTest, AClickThatDisablesTheDispatcherEndsTheFrameSInput) {
    // As a scene change does: the first button press switches UI input off.
    Get<Button>("Canvas/Btn")->AddListener([this] { Events()->SetEnabled(false); });
    Press(kButton);
    Release(kButton);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_FALSE(Events()->Enabled());
    EXPECT_EQ(EventSystem::Current(), Events()) << "a disabled dispatcher is still found";
}

TEST_F(EventSystemTest, ButtonSpritesFollowItsState) {
    EXPECT_EQ(ShownSprite(), "test/normal");
    MoveTo(kButton);
    EXPECT_EQ(ShownSprite(), "test/highlighted");
    Press(kButton);
    EXPECT_EQ(ShownSprite(), "test/pressed");
    // The press itself selects the button. The pressed sprite hides that until the release.
    EXPECT_EQ(Events()->CurrentSelectedGameObject(), scene->Find("Canvas/Btn"));
    Release(kButton);
    // The pointer is still over the button here, so selected takes precedence over highlighted.
    // Once the selection is cleared below, the highlight shows again.
    EXPECT_EQ(ShownSprite(), "test/selected") << "a clicked button stays selected";
    Events()->SetSelectedGameObject(nullptr);
    Frame();
    EXPECT_EQ(ShownSprite(), "test/highlighted");
    MoveTo(kBack);
    EXPECT_EQ(ShownSprite(), "test/normal");
    Get<Button>("Canvas/Btn")->interactable = false;
    Frame();
    EXPECT_EQ(ShownSprite(), "test/disabled");
    // The button stays not interactable. Only the sprite for that state is removed, which makes
    // the image fall back to its own.
    Get<Button>("Canvas/Btn")->disabledSprite = {};
    Frame();
    EXPECT_EQ(ShownSprite(), "test/normal") << "an empty state sprite shows the image's own sprite";

    Get<Button>("Canvas/Btn")->interactable = true;
    Press(kButton);
    Release(kButton);
    // Panel has no button, so the press selects nothing and the earlier selection is dropped.
    Press(kPanel);
    EXPECT_EQ(Events()->CurrentSelectedGameObject(), nullptr) << "pressing elsewhere ends the selection";
}

TEST_F(EventSystemTest, AnEventTriggerCallsListenersAddedInCode) {
    Object* icon = scene->Find("Canvas/Panel/Icon");
    auto* trigger = icon->AddComponent<EventTrigger>();
    // The listeners capture this vector by reference and append to it in the order they are
    // called.
    std::vector<std::string> seen;
    trigger->AddListener(EventTriggerType::PointerDown, [&](const PointerEventData&) { seen.push_back("down"); });
    trigger->AddListener(EventTriggerType::PointerUp, [&](const PointerEventData&) { seen.push_back("up"); });
    trigger->AddListener(EventTriggerType::PointerEnter, [&](const PointerEventData&) { seen.push_back("enter"); });
    trigger->AddListener(EventTriggerType::PointerExit, [&](const PointerEventData&) { seen.push_back("exit"); });
    // No move comes first: the press places the pointer as well, which is why enter is noted
    // before down.
    Press(kIcon);
    MoveTo(kBack);
    Release(kBack);
    // The move away sends the exit at once, while the up waits for the release and still reaches
    // the icon where the press began.
    EXPECT_EQ(seen, (Seen{"enter", "down", "exit", "up"}));
}

}  // namespace
}  // namespace quibo::ui::test
