#pragma once
// The Workshop through a person's hands: the real scene, its save defaults edited for the
// room under test, the real pointer and drag control, 0.02 s frames.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/persistence/SaveManager.h"
#include "game/vocabulary/BodyType.h"
#include "game/vocabulary/ItemType.h"
#include "game/world/ObjectPool.h"
#include "tests/support/PlaygroundSession.h"

namespace quibo::testing {

/// Counts how often an animation player starts a clip (each Play from its start).
struct ClipStarts {
    const AnimationPlayer* player = nullptr;
    std::string clip;
    int count = 0;
    std::string lastName;
    float lastTime = 0;
    void Watch() {
        const std::string& name = player->CurrentClipName();
        const float time = player->PlaybackTime();
        if (name == clip && (lastName != clip || time < lastTime)) ++count;
        lastName = name;
        lastTime = time;
    }
};

struct WorkshopTest : ::testing::Test {
    static constexpr const char* kWorkshop = "scenes/Workshop.json";
    TemporaryDataDir data{std::string("quibo-workshop-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    PlaygroundSession s;

    /// A new game in the Workshop with the creature at `x` (on the floor) and `item` on leg L1.
    void Start(float x, ItemType item = ItemType::None) {
        ASSERT_TRUE(s.Load(
            [&](nlohmann::json& d) {
                d["playerPositionX"] = x;
                d["itemTypes"][static_cast<int>(BodyType::L1)] = ItemTypeName(item);
            },
            kWorkshop));
    }
    /// The scene as saved in the slot: a reload, as after quitting at a flag.
    void Reload() { ASSERT_TRUE(s.Load({}, kWorkshop)); }

    template <class T>
    T* Find(const char* path) const {
        Object* o = s.GetScene().Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    Object* FindObject(const char* path) const { return s.GetScene().Find(path); }
    Leg& GunLeg() const { return *s.GetQuibo()->GetLeg(LegIndex(BodyType::L1)); }
    const SaveData& Live() const { return SaveManager::GetSaveManager()->GetSaveData(); }
    bool Gone(const char* path) const {
        Object* o = FindObject(path);
        return !o || o->IsDestroyPending();
    }
    /// Counts the starts of `clip` on the animation player of `path`, from now on, every frame.
    ClipStarts& WatchClip(const char* path, const char* clip) {
        _watches.push_back(std::make_unique<ClipStarts>());
        ClipStarts& w = *_watches.back();
        w.player = FindObject(path)->GetComponent<AnimationPlayer>();
        w.clip = clip;
        w.lastName = w.player->CurrentClipName();
        w.lastTime = w.player->PlaybackTime();
        s.onFrame = [this] {
            for (auto& watch : _watches) watch->Watch();
        };
        return w;
    }
    std::vector<std::unique_ptr<ClipStarts>> _watches;
    /// A person walking the creature `dir` (+1 right, -1 left) by its first two legs until
    /// `arrived` holds or `maxStrides` run out: the rear foot is lifted and put down past the front
    /// one, and a creature that has sat down is picked up by its front foot. Closed-loop, so it
    /// holds for any stride the creature's templates give; where two strides in a row got it
    /// nowhere (up a bank, over a lip), the next ones lift the foot higher and set it further on,
    /// as a person tries another stride. Returns whether it arrived.
    bool Walk(int dir, const std::function<bool()>& arrived, int maxStrides = 16) {
        struct Gait {
            float lift, reach;
        };
        static constexpr Gait kGaits[] = {{0.5f, 0.5f}, {1.0f, 0.8f}, {0.8f, 0.5f}};
        int gait = 0, stuck = 0;
        for (int stride = 0; stride < maxStrides; ++stride) {
            if (arrived()) return true;
            const float d = static_cast<float>(dir);
            const float before = BodyX();
            const int rear = d * (s.At(s.Foot(0)).x - s.At(s.Foot(1)).x) < 0 ? 0 : 1;
            const Vec2 foot = s.At(s.Foot(rear));
            const Vec2 front = s.At(s.Foot(1 - rear));
            const Gait& g = kGaits[gait % std::size(kGaits)];
            if (s.HeadDown())
                s.Drag(s.Foot(1 - rear), front + Vec2{0.2f * d, 1.2f}, front + Vec2{0.4f * d, 0.6f}, 10, 10);
            else
                s.Drag(s.Foot(rear), foot + Vec2{0.3f * d, g.lift}, Vec2{front.x + g.reach * d, front.y + g.lift - 0.5f}, 10, 40);
            for (int i = 0; i < 8 && !arrived(); ++i) s.Frame();
            if (d * (BodyX() - before) < 0.1f && ++stuck >= 2) {
                ++gait;
                stuck = 0;
            }
        }
        return arrived();
    }
    float BodyX() const { return s.Body().x; }
    void StepSeconds(float seconds) { s.Steps(static_cast<int>(seconds / PlaygroundSession::kStep + 0.5f)); }
    /// A bullet from the scene's pool at `at`, flying with `velocity`, as a gun lets one go.
    void ShootBulletAt(Vec2 at, float rotation = 0) {
        Asset<Prefab> prefab = AssetRegistry::Load<Prefab>("prefabs/Bullet.json");
        ASSERT_TRUE(prefab);
        Object& b = ObjectPool::GetObjectPool()->Take(prefab, Vec3{at.x, at.y, 0}, rotation);
        b.GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
    }
};

}  // namespace quibo::testing
