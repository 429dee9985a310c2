// quibo-soak: seeded random pointer play on every scene, with the game's invariants checked
// after every frame. Each round replays from its seed alone:
//   quibo-soak [--minutes M] [--seed S] [--scene NAME] [--rounds N] [--frames F]
// --rounds gives a fixed number of rounds per scene (no clock involved); otherwise each scene
// gets an equal share of --minutes. A failure prints the command that replays its round.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/Bounds2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/App.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/Screen.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveDataSerializer.h"
#include "game/persistence/SaveSystem.h"
#include "game/vocabulary/BodyType.h"
#include "tests/support/PlaygroundSession.h"

using namespace quibo;

namespace {

namespace fs = std::filesystem;

// A joint whose two pivots drift this far apart (world units) has been torn by the solver.
constexpr float kTornJoint = 0.5f;
// A body this far below the lowest solid collider has fallen out of the level.
constexpr float kBelowGround = 2.0f;
// The creature this far outside the box of the level's solid colliders has left the level.
constexpr float kOutsideLevel = 2.0f;
// Heap growth over the rounds of one scene, measured between scenes unloaded, that counts as a
// leak: a round leaves nothing behind, so anything steady above a little noise is one.
constexpr long kLeakBytes = 8l << 20;

struct Options {
    double minutes = 1;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string scene;
    long rounds = 0;
    long frames = 1500;  // 30 s of game time a round
};

uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t SceneSeed(uint64_t master, const std::string& scene) {
    uint64_t h = master;
    for (unsigned char c : scene) h = SplitMix(h ^ c);
    return h;
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

long HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

/// One round: a new game in the scene, `frames` frames of random play from `seed`.
class Round {
public:
    Round(PlaygroundSession& session, uint64_t seed) : _s(session), _rng(seed) {}

    /// "" when every frame held every invariant; else what broke, with the frame.
    std::string Play(const std::string& scene, long frames) {
        try {
            _s.Load({}, "scenes/" + scene + ".json");
        } catch (const LoadError& e) {
            return std::string("the scene does not load: ") + e.what();
        }
        Scene& world = _s.GetScene();
        FindGround(world);
        LogCapture log;
        for (long f = 0; f < frames; ++f) {
            _s.Frame([&] { Act(); });
            // As the game does after each frame; a transfer to another scene ends the round.
            if (_s.PollSwitch() || Scene::Active() != &world) return "";
            std::string broken = Check(world, log);
            if (!broken.empty()) return "frame " + std::to_string(_s.FrameCount()) + ": " + broken;
        }
        if (_down) _s.Frame([&] { Pointer::Release(Pointer::Primary, _finger); });
        return {};
    }

private:
    // ---- the player ----
    // A plan is a press somewhere, a path for the finger over some frames, and a release.
    void Act() {
        if (_left > 0) {
            --_left;
            _finger = _finger + _step;
            _finger.x = std::clamp(_finger.x, 0.0f, float(Screen::Width()));
            _finger.y = std::clamp(_finger.y, 0.0f, float(Screen::Height()));
            if (_down) Pointer::Move(_finger);
            if (_left == 0 && _down) {
                Pointer::Release(Pointer::Primary, _finger);
                _down = false;
            }
            return;
        }
        std::uniform_real_distribution<float> unit(0, 1);
        const float pick = unit(_rng);
        const int frames = std::uniform_int_distribution<int>(5, 60)(_rng);
        Vec2 start{unit(_rng) * Screen::Width(), unit(_rng) * Screen::Height()};
        if (pick < 0.6f) {
            // Grab a part of the creature when there is one: a foot mostly, else the body.
            if (Object* part = SomePart()) start = _s.Screen(PlaygroundSession::At(*part));
        } else if (pick > 0.85f) {
            _left = frames;  // let go and watch
            _step = {};
            return;
        }
        const float reach = 0.4f * Screen::Height();
        Vec2 end{start.x + (unit(_rng) * 2 - 1) * reach, start.y + (unit(_rng) * 2 - 1) * reach};
        _finger = start;
        _step = (end - start) * (1.0f / frames);
        _left = frames;
        _down = true;
        Pointer::Press(Pointer::Primary, start);
    }

    Object* SomePart() {
        Quibo* quibo = _s.GetQuibo();
        if (!quibo) return nullptr;
        std::vector<Object*> parts;
        for (int i = 0; i < kLegCount; ++i)
            if (Leg* leg = quibo->GetLeg(i); leg && leg->legPoint) parts.push_back(&*leg->legPoint);
        parts.push_back(&quibo->GetObject());
        return parts[std::uniform_int_distribution<size_t>(0, parts.size() - 1)(_rng)];
    }

    // ---- the invariants ----
    void FindGround(Scene& world) {
        _hasGround = false;
        std::vector<Collider2D*> colliders;
        world.FindObjectsOfType(colliders);
        for (Collider2D* c : colliders) {
            if (c->isTrigger || (c->AttachedRigidbody() && c->AttachedRigidbody()->IsDynamic())) continue;
            const float bottom = c->Bounds().min.y;
            if (!_hasGround || bottom < _ground) _ground = bottom;
            const Bounds2D b = c->Bounds();
            _level = !_hasGround ? b
                                 : Bounds2D{{std::min(_level.min.x, b.min.x), std::min(_level.min.y, b.min.y)},
                                            {std::max(_level.max.x, b.max.x), std::max(_level.max.y, b.max.y)}};
            _hasGround = true;
        }
        _saveStamp = {};
    }

    std::string Check(Scene& world, LogCapture& log) {
        for (const LogLine& line : log.Lines())
            if (line.level == LogLevel::Error) return "an error was logged: " + line.message;
        std::string broken;
        world.ForEachObject([&](Object& o) {
            if (!broken.empty()) return;
            const Vec3 p = o.GetTransform().Position();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(o.GetTransform().Rotation()))
                broken = o.Path() + ": its transform is not finite";
        });
        if (!broken.empty()) return broken;
        std::vector<Rigidbody2D*> bodies;
        world.FindObjectsOfType(bodies);
        // A body with no collider left (debris whose collider was taken away, as the first break's
        // rocks) is meant to fall out of the level; only one that can still touch it must not.
        std::vector<Collider2D*> colliders;
        world.FindObjectsOfType(colliders);
        std::unordered_set<const Rigidbody2D*> solid;
        for (Collider2D* c : colliders)
            if (!c->isTrigger && c->AttachedRigidbody()) solid.insert(c->AttachedRigidbody());
        for (Rigidbody2D* b : bodies) {
            if (!b->simulated) continue;
            if (!Finite(b->Velocity()) || !std::isfinite(b->AngularVelocity()))
                return b->GetObject().Path() + ": its velocity is not finite";
            if (_hasGround && b->IsDynamic() && solid.count(b) && b->Position().y < _ground - kBelowGround)
                return b->GetObject().Path() + ": fell below the level's ground (y " +
                       std::to_string(b->Position().y) + ", ground " + std::to_string(_ground) + ")";
        }
        if (Quibo* quibo = _s.GetQuibo(); quibo && _hasGround) {
            const Vec2 p = PlaygroundSession::At(quibo->GetObject());
            if (p.x < _level.min.x - kOutsideLevel || p.x > _level.max.x + kOutsideLevel || p.y > _level.max.y + kOutsideLevel)
                return "the creature left the level at " + std::to_string(p.x) + ", " + std::to_string(p.y);
        }
        std::vector<HingeJoint2D*> joints;
        world.FindObjectsOfType(joints);
        for (HingeJoint2D* j : joints) {
            if (!j->IsActive()) continue;
            const Vec2 mine = j->GetObject().GetTransform().TransformPoint(j->anchor);
            const Vec2 theirs = j->connectedBody ? j->connectedBody->GetObject().GetTransform().TransformPoint(j->connectedAnchor)
                                                 : j->connectedAnchor;
            if ((mine - theirs).Length() > kTornJoint)
                return j->GetObject().Path() + ": its joint is torn (" + std::to_string((mine - theirs).Length()) + " apart)";
        }
        return CheckSave();
    }

    // The slot on disk, read again whenever it changes: it must always decode.
    std::string CheckSave() {
        const std::string path = SaveSystem::SlotPath(0, "");
        std::error_code ec;
        if (!fs::exists(path, ec)) return {};
        const auto stamp = std::make_pair(fs::last_write_time(path, ec), fs::file_size(path, ec));
        if (ec || stamp == _saveStamp) return {};
        _saveStamp = stamp;
        std::vector<uint8_t> bytes;
        std::string why;
        if (!FileSystem::ReadBinary(path, bytes, &why)) return "the save slot cannot be read: " + why;
        SaveDecodeResult result = SaveDataSerializer::Deserialize(bytes);
        if (result.status != SaveDecodeStatus::Ok) return "the save slot is not valid: " + result.error;
        return {};
    }

    PlaygroundSession& _s;
    std::mt19937_64 _rng;
    Vec2 _finger;
    Vec2 _step;
    int _left = 0;
    bool _down = false;
    bool _hasGround = false;
    float _ground = 0;
    Bounds2D _level;
    std::pair<fs::file_time_type, uintmax_t> _saveStamp{};
};

int Usage(FILE* to, int rc) {
    std::fputs("usage: quibo-soak [--minutes M] [--seed S] [--scene NAME] [--rounds N] [--frames F]\n", to);
    return rc;
}

bool Number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && !*end && std::isfinite(out) && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") return Usage(stdout, 0);
        if (i + 1 >= argc) return Usage(stderr, 2);
        const char* v = argv[++i];
        double n = 0;
        if (a == "--scene") {
            o.scene = v;
        } else if (!Number(v, n)) {
            std::fprintf(stderr, "quibo-soak: %s needs a number >= 0, not %s\n", a.c_str(), v);
            return 2;
        } else if (a == "--minutes") {
            o.minutes = n;
        } else if (a == "--seed") {
            o.seed = std::strtoull(v, nullptr, 10);
            o.seedGiven = true;
        } else if (a == "--rounds") {
            o.rounds = static_cast<long>(n);
        } else if (a == "--frames") {
            o.frames = std::max(1l, static_cast<long>(n));
        } else {
            return Usage(stderr, 2);
        }
    }
    if (!o.seedGiven) o.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007ull;

    std::vector<std::string> scenes = o.scene.empty() ? App::SceneNames() : std::vector<std::string>{o.scene};
    if (scenes.empty()) {
        std::fputs("quibo-soak: no scenes found\n", stderr);
        return 2;
    }
    std::printf("soak: seed %" PRIu64 ", scenes:", o.seed);
    for (const auto& s : scenes) std::printf(" %s", s.c_str());
    std::printf("\n");
    std::fflush(stdout);

    Log::SetConsole(false);
    TemporaryDataDir data("quibo-soak");
    PlaygroundSession session;
    // The music streams' memory is taken on the first stream and kept: a round that first
    // reaches music (the level's first break) would otherwise read as 9 MB leaked.
    AudioEngine::GetMixer().Streams().Reserve();
    const double share = o.minutes * 60.0 / scenes.size();
    long rounds = 0, frames = 0, failures = 0;
    for (const std::string& scene : scenes) {
        // One scene alone starts at the seed itself, so a printed round seed replays that round.
        uint64_t seed = o.scene.empty() ? SceneSeed(o.seed, scene) : o.seed;
        const auto start = std::chrono::steady_clock::now();
        long baseline = -1;
        for (long r = 0;; ++r) {
            if (o.rounds > 0 ? r >= o.rounds
                             : r > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= share)
                break;
            data.Clear();
            SaveSystem::ResetPaths();
            std::string broken = Round(session, seed).Play(scene, o.frames);
            frames += session.FrameCount();
            session.Unload();
            ++rounds;
            const long heap = HeapInUse();
            if (r == 1) baseline = heap;  // the first round warms caches (textures, clips, fonts)
            if (broken.empty() && baseline >= 0 && heap - baseline > kLeakBytes)
                broken = "the heap grew by " + std::to_string((heap - baseline) >> 10) + " KiB over " + std::to_string(r - 1) +
                         " rounds";
            std::printf("soak: %s round %ld seed %" PRIu64 ": %s\n", scene.c_str(), r, seed, broken.empty() ? "ok" : broken.c_str());
            if (!broken.empty()) {
                ++failures;
                std::printf("soak: replay with: quibo-soak --scene %s --seed %" PRIu64 " --rounds 1 --frames %ld\n", scene.c_str(), seed,
                            o.frames);
                break;
            }
            std::fflush(stdout);
            seed = SplitMix(seed);
        }
    }
    std::printf("soak: %zu scenes, %ld rounds, %ld frames, %ld failed (seed %" PRIu64 ")\n", scenes.size(), rounds, frames, failures,
                o.seed);
    return failures == 0 ? 0 : 1;
}
