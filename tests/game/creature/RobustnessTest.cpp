// Two minutes of game time of seeded random leg drags on the playground level: the creature
// must stay whole (every leg on its joints), finite, and above the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <ostream>
#include <random>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/platform/DataPaths.h"
#include "engine/render/ShapeRenderer.h"
#include "game/GameTypes.h"
#include "game/creature/Leg.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveManager.h"
#include "tests/game/creature/CreatureFixture.h"

namespace quibo {
namespace {

// Pulls one randomly chosen foot toward a random point near the body, as a finger would
// through the drag control (follow speed, speed limit, no upward pull without contact).
class RandomDragger : public Component {
public:
    Quibo* quibo = nullptr;
    std::mt19937 rng{20261223};
    float followSpeed = 30, maxSpeed = 5;  // the drag control's defaults
    int steps = 0;
    Leg* leg = nullptr;
    Vec2 offset;
    std::function<float(float)> surface;  // a finger drags over the ground, not into it

    void FixedUpdate() override {
        if (steps++ % 40 == 0) Choose();
        if (!leg) return;
        Vec2 foot = leg->legPoint->GetTransform().Position().XY();
        Vec2 target = quibo->GetTransform().Position().XY() + offset;
        if (surface) target.y = std::max(target.y, surface(target.x));
        Vec2 f = Vec2::ClampMagnitude((target - foot) * followSpeed, maxSpeed);
        if (quibo->ContactCount() <= 0 && f.y > 0) f.y = 0;
        leg->OnDrag(f);
    }

private:
    void Choose() {
        std::uniform_int_distribution<int> which(-2, kLegCount - 1);  // sometimes nothing is held
        std::uniform_real_distribution<float> dx(-2.5f, 2.5f), dy(-1.8f, 1.5f);
        int i = which(rng);
        if (leg) leg->OnEndDrag();
        leg = i >= 0 ? quibo->GetLeg(i) : nullptr;
        offset = {dx(rng), dy(rng)};
        if (leg) leg->OnBeginDrag(offset);
    }
};

// The top of a ground piece: its outline without the two closing points below.
float SurfaceAt(const std::vector<Vec2>& outline, float x) {
    for (std::size_t i = 0; i + 3 < outline.size(); ++i) {
        Vec2 a = outline[i], b = outline[i + 1];
        if (x >= a.x && x <= b.x && b.x > a.x) return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }
    return -1e9f;
}

// The seeds of the drags, each with how many frames of it to play: a sample that make test runs
// (each is a different two minutes, and the short ones replay drags that once tore a joint, up to
// just past the frame it tore at), or QUIBO_ROBUSTNESS_SEEDS=FIRST-LAST for a long run over many
// (the creature is held to 500 of them).
struct Drags {
    unsigned seed;
    int frames = 6000;
};

void PrintTo(const Drags& d, std::ostream* os) { *os << "seed " << d.seed << ", " << d.frames << " frames"; }

std::vector<Drags> Seeds() {
    if (const char* range = std::getenv("QUIBO_ROBUSTNESS_SEEDS")) {
        unsigned first = 0, last = 0;
        if (std::sscanf(range, "%u-%u", &first, &last) == 2 && first <= last) {
            std::vector<Drags> seeds;
            for (unsigned s = first; s <= last; ++s) seeds.push_back({s});
            return seeds;
        }
    }
    // 193 and 478: a shin whipped down onto the ground (at frames 412 and 2786), stopped by the
    // continuous collision part way through a step while its thigh went on: the knee was left
    // 0.05-0.07 open.
    return {{20261223u}, {11u}, {42u}, {1999u}, {193u, 450}, {478u, 2820}};
}

class CreatureRobustness : public ::testing::TestWithParam<Drags> {};

TEST_P(CreatureRobustness, TwoMinutesOfRandomDragsKeepTheCreatureWholeAndAboveGround) {
    RegisterGameTypes();
    Pointer::Reset();
    auto dataDir = std::filesystem::temp_directory_path() / ("quibo-creature-robustness-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    DataPaths::SetDataDirOverride(dataDir.string());
    SaveSystem::ResetPaths();

    nlohmann::json data = SceneFile::ReadJson(AssetPaths::Resolve("scenes/Playground.json"));
    std::unique_ptr<Scene> scene = SceneFile::Build(data, "scenes/Playground.json", "Playground");
    Scene::SetActive(scene.get());
    auto* save = scene->FindObjectOfType<SaveManager>(true);
    ASSERT_NE(save, nullptr);
    save->defaultSaveData.legStates = std::vector<bool>(kLegCount, true);
    save->defaultSaveData.itemTypes->at(static_cast<std::size_t>(BodyType::L1)) = ItemType::Hammer;
    save->defaultSaveData.itemTypes->at(static_cast<std::size_t>(BodyType::R2)) = ItemType::Torch;
    SceneFile::Activate(*scene);
    auto* quibo = scene->FindObjectOfType<Quibo>();
    ASSERT_NE(quibo, nullptr);
    auto* dragger = scene->CreateObject("Dragger").AddComponent<RandomDragger>();
    dragger->quibo = quibo;
    dragger->rng.seed(GetParam().seed);

    std::vector<Vec2> ground = scene->Find("Ground")->GetComponent<ShapeRenderer>()->points;
    std::vector<Vec2> far = scene->Find("GroundFar")->GetComponent<ShapeRenderer>()->points;
    std::vector<Vec2> gap = scene->Find("GapFloor")->GetComponent<ShapeRenderer>()->points;
    auto surface = [&](float x) {
        if (x < 20.5f) return SurfaceAt(ground, x);
        if (x > 23.5f) return SurfaceAt(far, x);
        return (x > 21.4f && x < 22.6f) ? SurfaceAt(gap, x) : -1e9f;  // beside the gap's walls: no claim
    };

    dragger->surface = surface;
    std::vector<Rigidbody2D*> bodies;
    float worstSeparation = 0, worstDepth = 0;
    int frames = 0;
    for (; frames < GetParam().frames; ++frames) {
        Pointer::BeginFrame();
        scene->Frame(0.02f, 0.02f);
        bodies.clear();
        quibo->GetObject().GetComponentsInChildren(bodies);
        for (Rigidbody2D* body : bodies) {
            Vec2 p = body->Position();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "frame " << frames << " " << body->GetObject().Path();
            ASSERT_TRUE(std::isfinite(body->Velocity().x) && std::isfinite(body->AngularVelocity()));
            worstDepth = std::max(worstDepth, surface(p.x) - p.y);
            if (auto* joint = body->GetComponent<HingeJoint2D>(); joint && joint->Enabled())
                worstSeparation = std::max(worstSeparation, testing::AnchorSeparation(*joint));
        }
        ASSERT_LT(worstSeparation, 0.05f) << "frame " << frames << " " << [&] { std::string w; for (Rigidbody2D* b : bodies) if (auto* j = b->GetComponent<HingeJoint2D>(); j && j->Enabled() && testing::AnchorSeparation(*j) > 0.04f) w += b->GetObject().Path() + " "; return w; }();
        ASSERT_LT(worstDepth, 0.3f) << "a body went through the ground at frame " << frames;
    }
    std::printf("worst joint gap %.4f, deepest below the ground %.3f\n", worstSeparation, worstDepth);
    EXPECT_EQ(quibo->LegCount(), kLegCount);
    for (int i = 0; i < kLegCount; ++i) EXPECT_NE(quibo->GetLeg(i), nullptr);
    std::printf("worst joint separation %.4f, deepest below the surface %.3f, body at %.2f %.2f\n", worstSeparation,
                worstDepth, quibo->GetTransform().Position().x, quibo->GetTransform().Position().y);

    Scene::SetActive(nullptr);
    scene.reset();
    DataPaths::SetDataDirOverride("");
    SaveSystem::ResetPaths();
    std::filesystem::remove_all(dataDir);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CreatureRobustness, ::testing::ValuesIn(Seeds()));

}  // namespace
}  // namespace quibo
