// quibo-feel: plays the playground as many slightly different people would, and scores how the
// creature behaves in their hands. It is how the creature's templates are tuned: one run gives
// numbers for the current templates (or for edited copies put first on the asset path with
// QUIBO_ASSET_DIR), so a change is judged over many walks instead of one lucky or unlucky run.
//
//   quibo-feel [walk|walk6|climb|standup|all] [--trials N] [--seed S] [--record DIR] [--verbose]
//
// Walk: pickers out of the way, the rear foot is lifted and put down past the front one, twelve
// times; each person lifts higher or lower, reaches further or shorter and moves faster or slower,
// with a little tremor. Scored: distance, share of frames leaning past 60 degrees, share of frames
// with the head on the ground (sitting or lying: touching it, or held within 0.06 of it on thighs laid
// flat, which a person sees as sitting), falls (leaning past 100 degrees), whether it
// stands upright at the end, and the mean stride (how far a stride that was not a pickup carried
// the body).
// Walk6: the same walk with six legs, led by the first two; scored the same, held to no goal.
// Climb: glue on both feet at the foot of the wall, the lower foot led past the higher one up the
// wall's face. Scored: height gained, and whether it still hangs there 3 s after letting go.
// Standup: a hand presses the creature's head onto the ground until it sits, and lets go; then one
// upward lift of one foot. Scored: whether it stands on its feet, head up, a second later.
// Every run ends with the goals the creature is held to, each marked met or missed.
// With --record DIR, each trial's pointer input is written as DIR/<task>-<n>.input, replayable
// with `quibo --headless --fps 50 --scene <DIR>/<task>-<n>.json ...` (the scene file is written
// beside it, with the trial's save defaults).
// QUIBO_FEEL_TRACE=1 prints the body's height, lean, head contact and both legs' joint angles every
// frame; QUIBO_FEEL_STRIDE="liftLo liftHi reachLo reachHi [moveLo moveHi]" changes the range of
// the walkers' strides.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "tests/support/PlaygroundSession.h"

using namespace quibo;
namespace fs = std::filesystem;

namespace {

// How big a person's strides are: QUIBO_FEEL_STRIDE="liftLo liftHi reachLo reachHi [moveLo moveHi]"
// (units; frames for each half of the stride's way).
float liftLo = 0.3f, liftHi = 0.9f, reachLo = 0.2f, reachHi = 0.8f, moveLo = 6, moveHi = 15;

// One person's session at the playground, with the statistics the tool scores over every frame
// after the creature has settled.
struct Session : PlaygroundSession {
    long frames = 0, leaning = 0, falls = 0, down = 0, pickups = 0;
    bool fallen = false;

    Session(const Edit& edit, unsigned seed, const std::string& recordBase) {
        rng.seed(seed);
        Load(edit);
        if (!recordBase.empty()) {
            std::ofstream(recordBase + ".json") << SceneData().dump(1);
            Record(recordBase + ".input");
        }
        onFrame = [this] { Measure(); };
        Steps(60);  // settle on the ground
        frames = leaning = falls = down = 0;
    }
    void Measure() {
        const float lean = Lean();
        const bool touch = HeadNearGround();
        ++frames;
        if (lean > 60) ++leaning;
        if (touch) ++down;
        if (std::getenv("QUIBO_FEEL_TRACE")) {
            std::printf("trace %ld y %.2f lean %.0f touch %d", FrameCount(), Body().y, lean, touch ? 1 : 0);
            for (int i = 0; i < 2; ++i)
                if (Leg* leg = LegAt(i))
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
};

float Uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// One person's walk to the right. Returns {distance, share leaning, share with the head down,
// falls, stands at the end, pickups, the body's mean advance in a stride that was not a pickup}.
// The stride is what a level's walk needs: a creature that sits less walks further in twelve
// tries even when each stride is shorter, so the distance alone hides a shorter stride.
std::vector<double> WalkWith(bool sixLegs, unsigned seed, const std::string& record) {
    Session s([sixLegs](nlohmann::json& d) {
        for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
        if (sixLegs) d["legStates"] = {true, true, true, true, true, true};
    }, seed, record);
    const float lift = Uniform(s.rng, liftLo, liftHi);
    const float reach = Uniform(s.rng, reachLo, reachHi);
    const int move = static_cast<int>(Uniform(s.rng, moveLo, moveHi));
    const int pause = static_cast<int>(Uniform(s.rng, 4, 15));
    s.tremor = Uniform(s.rng, 0, 0.05f);
    const float x0 = s.Body().x;
    float stepped = 0;  // how far the strides themselves carried it, pickups left out
    int strides = 0;
    for (int stride = 0; stride < 12; ++stride) {
        const int rear = s.At(s.Foot(0)).x < s.At(s.Foot(1)).x ? 0 : 1;
        const Vec2 foot = s.At(s.Foot(rear));
        const Vec2 front = s.At(s.Foot(1 - rear));
        if (s.HeadNearGround()) {
            // Sat down: it is picked up by the front foot and set down on its feet again.
            const Vec2 f = s.At(s.Foot(1 - rear));
            s.Drag(s.Foot(1 - rear), f + Vec2{0.2f, 1.2f}, f + Vec2{0.4f, 0.6f}, move, 10);
            s.Steps(pause);
            ++s.pickups;
            continue;
        }
        const float before = s.Body().x;
        s.Drag(s.Foot(rear), foot + Vec2{0.3f, lift}, Vec2{front.x + reach, front.y}, move, 40);
        s.Steps(pause);
        stepped += s.Body().x - before;
        ++strides;
    }
    s.Steps(50);
    const bool stands = s.Lean() < 45;
    return {s.Body().x - x0, double(s.leaning) / s.frames, double(s.down) / s.frames, double(s.falls),
            stands ? 1.0 : 0.0, double(s.pickups), strides ? stepped / strides : 0.0};
}

std::vector<double> Walk(unsigned seed, const std::string& record) { return WalkWith(false, seed, record); }

// The same walk with all six legs grown, led by the first two as a player does: the other four
// only follow. The level's later rooms are walked like this, so a stance that holds two legs
// well but makes six creep, tilt or drag their feet shows here.
std::vector<double> Walk6(unsigned seed, const std::string& record) { return WalkWith(true, seed, record); }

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
    return {climbed, holds ? 1.0 : 0.0, s.Lean()};
}

// One person sets a sitting creature back on its feet. The creature is put down sitting as walks
// leave it: its head on the ground and both legs lying out to one side, or in the splits (one leg
// out to each side). Then the person lifts one foot once, up and a little to a side, and lets
// go. Returns {stands a second later, lean then, sat at the start, the pose: 0 legs out to the
// left, 1 to the right, 2 the splits}.
std::vector<double> StandUp(unsigned seed, const std::string& record) {
    Session s([](nlohmann::json& d) {
        for (int i = 0; i < 4; ++i) d["itemPickerStates"][i] = true;
    }, seed, record);
    const float pose = Uniform(s.rng, 0, 3);  // legs out to the left (0), to the right (1), the splits (2)
    const int which = Uniform(s.rng, 0, 1) < 0.5f ? 0 : 1;
    const float lift = Uniform(s.rng, 0.8f, 1.6f);
    const float side = Uniform(s.rng, -0.4f, 0.4f);
    const int move = static_cast<int>(Uniform(s.rng, 6, 15));
    const int wait = static_cast<int>(Uniform(s.rng, 10, 40));
    s.tremor = Uniform(s.rng, 0, 0.05f);

    // The pose: the head resting on the ground, each leg straight from its hip to the ground.
    auto out = [&](int i) { return pose < 1 ? -1.0f : pose < 2 ? 1.0f : (i == 0 ? -1.0f : 1.0f); };
    s.SitDown(out(0) * 65, out(1) * 65);
    s.Steps(wait);  // a moment to look at it before reaching for a foot
    const bool sat = s.HeadNearGround();
    const Vec2 foot = s.At(s.Foot(which));
    s.Drag(s.Foot(which), foot + Vec2{side * 0.5f, lift * 0.5f}, foot + Vec2{side, lift}, move, 10);
    s.Steps(50);
    const bool stands = s.StandsOnItsFeet();
    return {stands ? 1.0 : 0.0, s.Lean(), sat ? 1.0 : 0.0, std::floor(pose)};
}

// Prints the spread of each measure over the trials and returns the means.
std::vector<double> Report(const char* task, const std::vector<const char*>& names,
                           const std::vector<std::vector<double>>& rows) {
    std::printf("%s (%zu trials):", task, rows.size());
    std::vector<double> means;
    for (size_t k = 0; k < names.size(); ++k) {
        std::vector<double> v;
        for (const auto& r : rows) v.push_back(r[k]);
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        means.push_back(sum / v.size());
        std::printf("  %s mean %.3f (min %.2f, median %.2f)", names[k], means.back(), v.front(), v[v.size() / 2]);
    }
    std::printf("\n");
    return means;
}

// Reads a whole decimal number in [lo, hi]; false for anything else (empty, trailing text, out
// of range).
bool ParseCount(const char* text, long lo, long hi, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

constexpr const char* kUsage =
    "usage: quibo-feel [walk|walk6|climb|standup|all] [--trials N] [--seed S] [--record DIR] [--verbose]\n"
    "  Plays the playground as N slightly different people would (default 12) and prints how the\n"
    "  creature behaves in their hands, then the goals it is held to, each met or missed.\n"
    "  --trials N    people per task, 1 to 100000\n"
    "  --seed S      first seed of the people drawn (0 to 4294967), default 1\n"
    "  --record DIR  write each trial as DIR/<task>-<n>.json (scene) and .input (pointer script)\n"
    "  --verbose     every trial's figures, and the game's log\n";

}  // namespace

int main(int argc, char** argv) {
    std::string task = "all", recordDir;
    long trials = 12, seed = 1;
    bool verbose = false;
    auto bad = [](const std::string& what) {
        std::fprintf(stderr, "quibo-feel: %s\n%s", what.c_str(), kUsage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--trials") {
            if (!ParseCount(value, 1, 100000, trials))
                return bad("--trials needs a whole number from 1 to 100000, got " + std::string(value ? value : "nothing"));
            ++i;
        } else if (a == "--seed") {
            // Seeds of the trials are seed * 1000 + n: kept within an unsigned 32-bit number.
            if (!ParseCount(value, 0, 4294967, seed))
                return bad("--seed needs a whole number from 0 to 4294967, got " + std::string(value ? value : "nothing"));
            ++i;
        } else if (a == "--record") {
            if (!value || !*value) return bad("--record needs a directory");
            recordDir = argv[++i];
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "walk" || a == "walk6" || a == "climb" || a == "standup" || a == "all") {
            task = a;
        } else {
            return bad("unknown argument " + a);
        }
    }
    Log::SetConsole(verbose);
    if (const char* stride = std::getenv("QUIBO_FEEL_STRIDE"))
        std::sscanf(stride, "%f %f %f %f %f %f", &liftLo, &liftHi, &reachLo, &reachHi, &moveLo, &moveHi);
    TemporaryDataDir data("quibo-feel");
    if (!recordDir.empty()) {
        std::error_code error;
        fs::create_directories(recordDir, error);
        if (error || !fs::is_directory(recordDir)) {
            std::fprintf(stderr, "quibo-feel: cannot make the directory %s\n", recordDir.c_str());
            return 1;
        }
    }
    auto base = [&](const char* name, long n) {
        return recordDir.empty() ? std::string() : recordDir + "/" + name + "-" + std::to_string(n);
    };
    auto run = [&](const char* name, auto play, const std::vector<const char*>& names) {
        std::vector<std::vector<double>> rows;
        for (long n = 0; n < trials; ++n) {
            data.Clear();
            rows.push_back(play(static_cast<unsigned>(seed * 1000 + n), base(name, n)));
            if (verbose) {
                std::printf("%s %ld:", name, n);
                for (size_t k = 0; k < names.size(); ++k) std::printf(" %s %.3f", names[k], rows.back()[k]);
                std::printf("\n");
            }
        }
        return std::make_pair(rows, Report(name, names, rows));
    };
    struct Goal {
        const char* what;
        double value;
        bool met;
    };
    std::vector<Goal> goals;
    if (task == "walk" || task == "all") {
        auto [rows, m] = run("walk", Walk, {"distance", "leaning", "down", "falls", "stands", "pickups", "stride"});
        goals.push_back({"head on the ground, share of a walk's frames <= 0.10", m[2], m[2] <= 0.10});
        goals.push_back({"falls per walk <= 0.05", m[3], m[3] <= 0.05});
        goals.push_back({"walks that end upright >= 0.95", m[4], m[4] >= 0.95});
    }
    if (task == "walk6" || task == "all")
        run("walk6", Walk6, {"distance", "leaning", "down", "falls", "stands", "pickups", "stride"});
    if (task == "climb" || task == "all") {
        auto [rows, m] = run("climb", Climb, {"climbed", "holds", "hangLean"});
        goals.push_back({"climbs that hold >= 0.95", m[1], m[1] >= 0.95});
        double worst = 0;
        for (const auto& r : rows)
            if (r[1] > 0) worst = std::max(worst, r[2]);
        goals.push_back({"every climb that holds hangs head up (lean < 90)", worst, worst < 90});
    }
    if (task == "standup" || task == "all") {
        auto [rows, m] = run("standup", StandUp, {"stands", "lean", "sat", "pose"});
        goals.push_back({"a sitting creature stood up by one lift of a foot >= 0.90", m[0], m[0] >= 0.90});
    }
    std::printf("goals:\n");
    for (const Goal& g : goals) std::printf("  %-6s %-58s %.3f\n", g.met ? "met" : "MISSED", g.what, g.value);
    return 0;
}
