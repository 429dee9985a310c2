// quibo-hintscripts: plays the solution of each hint page in the scene it explains, through
// the real pointer, and writes what the finger did as an input script beside the save
// defaults the run starts from, so that make-clips.sh can replay it headless, frame by frame,
// and encode the hint clip. Rerun it whenever the creature or the level changes.
//   quibo-hintscripts OUT_DIR [NAME...]     (default: every hint)
// Writes OUT_DIR/NAME.input and OUT_DIR/NAME.setup.json: {"scene", "frames", "defaults"}.
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "tests/support/PlaygroundSession.h"

using namespace quibo;

namespace {

using Json = nlohmann::json;

struct Hint {
    const char* name;
    const char* what;
    /// Changes to the playground's save defaults: where the creature starts, what it has.
    Json defaults;
    std::function<void(PlaygroundSession&)> play;
};

// The world point under a HUD element's centre, for the session's world-space finger.
Vec2 WorldOfUi(PlaygroundSession& s, const std::string& path) {
    Object* o = s.GetScene().Find(path);
    if (!o) {
        std::fprintf(stderr, "quibo-hintscripts: no %s in the scene\n", path.c_str());
        std::exit(1);
    }
    const Vec2 screen = ui::RectTransform::ScreenRectOf(*o).Center();
    return Camera::Main()->ScreenToWorldPoint(Vec3{screen.x, screen.y, 0}).XY();
}

void ClickUi(PlaygroundSession& s, const std::string& path) {
    s.Frame([&] { s.To(WorldOfUi(s, path)); });
    s.Frame([&] { s.Down(WorldOfUi(s, path)); });
    s.Steps(3);
    s.Frame([&] { s.Up(WorldOfUi(s, path)); });
    s.Steps(8);
}

void DragUi(PlaygroundSession& s, const std::string& from, const std::string& to) {
    s.Frame([&] { s.To(WorldOfUi(s, from)); });
    s.Frame([&] { s.Down(WorldOfUi(s, from)); });
    s.Steps(4);
    for (int i = 1; i <= 20; ++i) {
        const float t = i / 20.0f;
        s.Frame([&] { s.To(WorldOfUi(s, from) + (WorldOfUi(s, to) - WorldOfUi(s, from)) * t); });
    }
    s.Steps(4);
    s.Frame([&] { s.Up(WorldOfUi(s, to)); });
    s.Steps(10);
}

const std::string kGrid = "BagHUD/Canvas/Panel/";

/// Rear foot lifted and put down past the front one, `strides` times.
void Walk(PlaygroundSession& s, int strides) {
    for (int i = 0; i < strides; ++i) {
        const int rear = PlaygroundSession::At(s.Foot(0)).x < PlaygroundSession::At(s.Foot(1)).x ? 0 : 1;
        const Vec2 foot = PlaygroundSession::At(s.Foot(rear));
        const Vec2 front = PlaygroundSession::At(s.Foot(1 - rear));
        if (s.HeadDown())
            s.Drag(s.Foot(1 - rear), front + Vec2{0.2f, 1.2f}, front + Vec2{0.4f, 0.6f}, 10, 10);
        else
            s.Drag(s.Foot(rear), foot + Vec2{0.3f, 0.6f}, Vec2{front.x + 0.5f, front.y}, 10, 40);
        s.Steps(8);
    }
}

/// At a picker: the bag, the offered item onto a leg's slot, the bag closed.
void FitFromBag(PlaygroundSession& s, const char* slot) {
    s.Steps(40);  // the bag button slides over to the picker
    ClickUi(s, "BagHUD/Canvas/BagButton");
    DragUi(s, kGrid + "Temp/Holder/Grid", kGrid + slot + "/Holder/Grid");
    ClickUi(s, "BagHUD/Canvas/BagButton");
    s.Steps(30);
}

Json Taken(std::initializer_list<int> ids) {
    Json states = Json::array();
    for (int i = 0; i < 15; ++i) states.push_back(false);
    for (int id : ids) states[id] = true;
    return states;
}

std::vector<Hint> Hints() {
    const Json grown = Taken({0, 1, 2, 3});  // the legs and the body on the way are taken
    return {
        {"hint_walk", "walking: the rear foot over the front one",
         {{"playerPositionX", -1}, {"playerPositionY", -1}, {"itemPickerStates", grown}},
         [](PlaygroundSession& s) {
             s.Steps(50);
             Walk(s, 7);
             s.Steps(20);
         }},
        {"hint_bag_glue", "the bag and glue: glue on a foot, the foot up the wall",
         {{"playerPositionX", 14.6}, {"playerPositionY", 0.8}, {"itemPickerStates", grown}},
         [](PlaygroundSession& s) {
             FitFromBag(s, "L1");
             Walk(s, 2);
             s.Steps(20);
         }},
        {"hint_torch", "the torch: a stick fitted through the bag",
         {{"playerPositionX", 28.6}, {"playerPositionY", 0}, {"itemPickerStates", grown}},
         [](PlaygroundSession& s) {
             FitFromBag(s, "R1");
             Walk(s, 2);
             s.Steps(20);
         }},
        {"hint_gun", "the gun: fitted, then its leg dragged to shoot",
         {{"playerPositionX", 32.6}, {"playerPositionY", 0}, {"itemPickerStates", grown}},
         [](PlaygroundSession& s) {
             FitFromBag(s, "R1");
             for (int shot = 0; shot < 3; ++shot) {
                 const Vec2 foot = PlaygroundSession::At(s.Foot(1));
                 s.Drag(s.Foot(1), foot + Vec2{0.6f, 0.8f}, foot + Vec2{1.2f, 0.6f}, 8, 20);
                 s.Steps(15);
             }
             s.Steps(20);
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quibo-hintscripts OUT_DIR [NAME...]\n");
        return 2;
    }
    const std::string out = argv[1];
    std::vector<std::string> wanted(argv + 2, argv + argc);
    TemporaryDataDir data("quibo-hintscripts");
    for (const Hint& hint : Hints()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), hint.name) == wanted.end()) continue;
        data.Clear();
        PlaygroundSession s;
        const Json defaults = hint.defaults;
        if (!s.Load([&](Json& d) {
                for (auto it = defaults.begin(); it != defaults.end(); ++it) d[it.key()] = it.value();
            })) {
            std::fprintf(stderr, "quibo-hintscripts: cannot load the playground\n");
            return 1;
        }
        const std::string input = out + "/" + hint.name + ".input";
        s.Record(input);
        hint.play(s);
        s.Record("");
        std::ofstream setup(out + "/" + hint.name + ".setup.json");
        setup << Json{{"what", hint.what}, {"scene", PlaygroundSession::kPlayground}, {"frames", s.FrameCount()}, {"defaults", defaults}}
                     .dump(1)
              << "\n";
        std::printf("%s: %ld frames\n", hint.name, s.FrameCount());
    }
    return 0;
}
