// quibo-feel: plays the playground as many slightly different people would, and scores how the
// creature behaves in their hands. It is how the creature's templates are tuned: one run gives
// numbers for the current templates (or for edited copies put first on the asset path with
// QUIBO_ASSET_DIR), so a change is judged over many walks instead of one lucky or unlucky run.
//
//   quibo-feel [walk|climb|all] [--trials N] [--seed S] [--record DIR] [--verbose]
//
// Walk: pickers out of the way, the rear foot is lifted and put down past the front one, twelve
// times; each person lifts higher or lower, reaches further or shorter and moves faster or slower,
// with a little tremor. Scored: distance, share of frames leaning past 60 degrees, share of frames
// with the head on the ground (sitting or lying), falls (leaning past 100 degrees), and whether it
// stands upright at the end.
// Climb: glue on both feet at the foot of the wall, the lower foot led past the higher one up the
// wall's face. Scored: height gained, and whether it still hangs there 3 s after letting go.
// With --record DIR, each trial's pointer input is written as DIR/<task>-<n>.input, replayable
// with `quibo --headless --fps 50 --scene <DIR>/<task>-<n>.json ...` (the scene file is written
// beside it, with the trial's save defaults).
// QUIBO_FEEL_TRACE=1 prints the body's height, lean, head contact and both legs' joint angles every
// frame; QUIBO_FEEL_STRIDE="liftLo liftHi reachLo reachHi [moveLo moveHi]" changes the range of
// the walkers' strides.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/GameTypes.h"
#include "game/creature/Leg.h"
#include "game/creature/LegController.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveSystem.h"

using namespace quibo;
namespace fs = std::filesystem;

namespace {

constexpr float kStep = 0.02f;

// How big a person's strides are: QUIBO_FEEL_STRIDE="liftLo liftHi reachLo reachHi [moveLo moveHi]"
// (units; frames for each half of the stride's way).
float liftLo = 0.3f, liftHi = 0.9f, reachLo = 0.2f, reachHi = 0.8f, moveLo = 6, moveHi = 15;

float Lean(float degrees) { return std::fabs(std::remainder(degrees, 360.0f)); }

struct Session {
    std::unique_ptr<Scene> scene;
    Quibo* quibo = nullptr;
    long frame = 0;
    FILE* record = nullptr;
    std::mt19937 rng;
    float tremor = 0;
    // Lean statistics over every frame of the session after settling.
    long frames = 0, leaning = 0, falls = 0, down = 0, pickups = 0;
    Collider2D* head = nullptr;
    bool fallen = false;

    Session(const std::function<void(nlohmann::json&)>& edit, unsigned seed, const std::string& recordBase)
        : rng(seed) {
        const std::string path = AssetPaths::Resolve("scenes/Playground.json");
        nlohmann::json data = SceneFile::ReadJson(path);
        for (auto& o : data["objects"])
            if (o.value("name", "") == "SaveManager") edit(o["components"][0]["defaultSaveData"]);
        if (!recordBase.empty()) {
            std::ofstream(recordBase + ".json") << data.dump(1);
            record = std::fopen((recordBase + ".input").c_str(), "w");
        }
        scene = SceneFile::Build(data, path, "Playground");
        Scene::SetActive(scene.get());
        SceneFile::Activate(*scene);
        quibo = scene->FindObjectOfType<Quibo>();
        head = quibo->GetObject().GetComponent<CircleCollider2D>();
        for (int i = 0; i < 60; ++i) Frame();  // settle on the ground
        frames = leaning = falls = down = 0;
    }
    ~Session() {
        if (record) std::fclose(record);
        Pointer::Reset();
        Scene::SetActive(nullptr);
        scene.reset();
    }
    void Frame(const std::function<void()>& events = {}) {
        Pointer::BeginFrame();
        if (events) events();
        scene->Frame(kStep, kStep);
        ++frame;
        const float lean = Lean(quibo->GetTransform().Rotation());
        ++frames;
        if (lean > 60) ++leaning;
        ContactPoint2D touching[4];
        const int touch = head->GetContacts(touching, 4);
        if (touch > 0) ++down;
        if (std::getenv("QUIBO_FEEL_TRACE")) {
            std::printf("trace %ld y %.2f lean %.0f touch %d", frame, Body().y, lean, touch);
            for (int i = 0; i < 2; ++i)
                if (Leg* leg = quibo->GetLeg(i))
                    std::printf(" | leg%d hip %.0f knee %.0f foot %.2f,%.2f", i,
                                leg->upperLegBody->GetComponent<HingeJoint2D>()->JointAngle(),
                                leg->lowerLegBody->GetComponent<HingeJoint2D>()->JointAngle(),
                                At(*leg->legPoint).x - Body().x, At(*leg->legPoint).y - Body().y);
            std::printf("\n");
        }
        if (lean > 100 && !fallen) ++falls;
        if (lean > 100) fallen = true;
        if (lean < 45) fallen = false;
    }
    bool Sitting() const {
        ContactPoint2D touching[4];
        return head->GetContacts(touching, 4) > 0;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    Vec2 Screen(Vec2 world) const { return Camera::Main()->WorldToScreenPoint(Vec3(world)).XY(); }
    void Event(const char* kind, Vec2 world, void (*apply)(Vec2)) {
        std::uniform_real_distribution<float> shake(-tremor, tremor);
        const Vec2 p = Screen(world + Vec2{shake(rng), shake(rng)});
        apply(p);
        if (record) std::fprintf(record, "%ld %s %.1f %.1f\n", frame, kind, p.x, p.y);
    }
    void Down(Vec2 w) { Event("down", w, [](Vec2 p) { Pointer::Press(Pointer::Primary, p); }); }
    void To(Vec2 w) { Event("move", w, [](Vec2 p) { Pointer::Move(p); }); }
    void Up(Vec2 w) { Event("up", w, [](Vec2 p) { Pointer::Release(Pointer::Primary, p); }); }

    static Vec2 At(const Object& o) { return o.GetTransform().Position().XY(); }
    Vec2 Body() const { return At(quibo->GetObject()); }
    Object& Foot(int i) const { return *quibo->GetLeg(i)->legPoint; }

    // Presses on `grab`, leads it through `via` to `target` in `moveFrames` each way, holds until
    // the foot is there (at most `holdFrames`) and lets go.
    void Drag(Object& grab, Vec2 via, Vec2 target, int moveFrames, int holdFrames) {
        const Vec2 start = At(grab);
        Frame([&] { Down(start); });
        for (int i = 1; i <= moveFrames; ++i) Frame([&] { To(start + (via - start) * (float(i) / moveFrames)); });
        for (int i = 1; i <= moveFrames; ++i) Frame([&] { To(via + (target - via) * (float(i) / moveFrames)); });
        // Held while the foot is still on its way, as a person watching it would; one that has
        // stopped short (out of reach) is let go rather than hauled on.
        Vec2 last = At(grab);
        for (int i = 0; i < holdFrames && (At(grab) - target).Length() > 0.2f; ++i) {
            Frame([&] { To(target); });
            if (i >= 3 && (At(grab) - last).Length() < 0.01f) break;
            last = At(grab);
        }
        Frame([&] { Up(target); });
    }
};

float Uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// One person's walk to the right. Returns {distance, share leaning, falls, stands at the end}.
std::vector<double> Walk(unsigned seed, const std::string& record) {
    Session s([](nlohmann::json& d) {
        for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
    }, seed, record);
    const float lift = Uniform(s.rng, liftLo, liftHi);
    const float reach = Uniform(s.rng, reachLo, reachHi);
    const int move = static_cast<int>(Uniform(s.rng, moveLo, moveHi));
    const int pause = static_cast<int>(Uniform(s.rng, 4, 15));
    s.tremor = Uniform(s.rng, 0, 0.05f);
    const float x0 = s.Body().x;
    for (int stride = 0; stride < 12; ++stride) {
        const int rear = s.At(s.Foot(0)).x < s.At(s.Foot(1)).x ? 0 : 1;
        const Vec2 foot = s.At(s.Foot(rear));
        const Vec2 front = s.At(s.Foot(1 - rear));
        if (s.Sitting()) {
            // Sat down: it is picked up by the front foot and set down on its feet again.
            const Vec2 f = s.At(s.Foot(1 - rear));
            s.Drag(s.Foot(1 - rear), f + Vec2{0.2f, 1.2f}, f + Vec2{0.4f, 0.6f}, move, 10);
            s.Steps(pause);
            ++s.pickups;
            continue;
        }
        s.Drag(s.Foot(rear), foot + Vec2{0.3f, lift}, Vec2{front.x + reach, front.y}, move, 40);
        s.Steps(pause);
    }
    s.Steps(50);
    const bool stands = Lean(s.quibo->GetTransform().Rotation()) < 45;
    return {s.Body().x - x0, double(s.leaning) / s.frames, double(s.down) / s.frames, double(s.falls),
            stands ? 1.0 : 0.0, double(s.pickups)};
}

// One person's climb up the wall with glue feet. Returns {height gained, still there 3 s later,
// lean while hanging}.
std::vector<double> Climb(unsigned seed, const std::string& record) {
    Session s([](nlohmann::json& d) {
        d["playerPositionX"] = 45.95;
        d["playerPositionY"] = 1.0;
        d["itemTypes"][3] = d["itemTypes"][4] = "Glue";
    }, seed, record);
    const float above = Uniform(s.rng, 0.9f, 1.5f);
    const float out = Uniform(s.rng, 0.3f, 0.7f);
    const int move = static_cast<int>(Uniform(s.rng, 8, 15));
    s.tremor = Uniform(s.rng, 0, 0.03f);
    s.Steps(20);
    const float wallX = 46.5f;
    const float y0 = s.Body().y;
    for (int stride = 0; stride < 10 && s.Body().y - y0 < 1.5f; ++stride) {
        const int low = s.At(s.Foot(0)).y < s.At(s.Foot(1)).y ? 0 : 1;
        const Vec2 foot = s.At(s.Foot(low));
        const float high = s.At(s.Foot(1 - low)).y;
        const Vec2 target{wallX - 0.05f, high + above};
        s.Drag(s.Foot(low), Vec2{wallX - out, (foot.y + target.y) / 2}, target, move, 40);
        s.Steps(25);
    }
    const float climbed = s.Body().y - y0;
    s.Steps(150);
    const bool holds = climbed > 1.0f && s.Body().y - y0 > climbed - 0.2f && s.Body().x < wallX;
    return {climbed, holds ? 1.0 : 0.0, Lean(s.quibo->GetTransform().Rotation())};
}

void Report(const char* task, const std::vector<const char*>& names, const std::vector<std::vector<double>>& rows) {
    std::printf("%s (%zu trials):", task, rows.size());
    for (size_t k = 0; k < names.size(); ++k) {
        std::vector<double> v;
        for (const auto& r : rows) v.push_back(r[k]);
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        std::printf("  %s mean %.3f (min %.2f, median %.2f)", names[k], sum / v.size(), v.front(), v[v.size() / 2]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string task = "all", recordDir;
    int trials = 12;
    unsigned seed = 1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--trials" && i + 1 < argc) trials = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (a == "--record" && i + 1 < argc) recordDir = argv[++i];
        else if (a == "--verbose") verbose = true;
        else if (a == "walk" || a == "climb" || a == "all") task = a;
        else {
            std::fprintf(stderr, "usage: quibo-feel [walk|climb|all] [--trials N] [--seed S] [--record DIR] [--verbose]\n");
            return 2;
        }
    }
    Log::SetConsole(verbose);
    if (const char* stride = std::getenv("QUIBO_FEEL_STRIDE"))
        std::sscanf(stride, "%f %f %f %f %f %f", &liftLo, &liftHi, &reachLo, &reachHi, &moveLo, &moveHi);
    RegisterGameTypes();
    const fs::path data = fs::temp_directory_path() / ("quibo-feel-" + std::to_string(::getpid()));
    DataPaths::SetDataDirOverride(data.string());
    SaveSystem::ResetPaths();
    Screen::SetSize(1280, 720);
    if (!recordDir.empty()) fs::create_directories(recordDir);
    auto base = [&](const char* name, int n) {
        return recordDir.empty() ? std::string() : recordDir + "/" + name + "-" + std::to_string(n);
    };
    auto run = [&](const char* name, auto play, const std::vector<const char*>& names) {
        std::vector<std::vector<double>> rows;
        for (int n = 0; n < trials; ++n) {
            fs::remove_all(data);
            rows.push_back(play(seed * 1000 + n, base(name, n)));
            if (verbose) {
                std::printf("%s %d:", name, n);
                for (size_t k = 0; k < names.size(); ++k) std::printf(" %s %.3f", names[k], rows.back()[k]);
                std::printf("\n");
            }
        }
        Report(name, names, rows);
    };
    if (task == "walk" || task == "all") run("walk", Walk, {"distance", "leaning", "down", "falls", "stands", "pickups"});
    if (task == "climb" || task == "all") run("climb", Climb, {"climbed", "holds", "hangLean"});
    fs::remove_all(data);
    DataPaths::SetDataDirOverride("");
    return 0;
}
