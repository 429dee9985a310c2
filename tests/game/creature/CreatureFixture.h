#pragma once
// A tiny world for the creature: a save manager with a chosen record, the player input, a
// flat ground on layer "Ground", and the real creature template. Steps are 0.02 s frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/DataPaths.h"
#include "game/GameTypes.h"
#include "game/creature/Leg.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/items/ItemPicker.h"
#include "game/persistence/SaveManager.h"
#include "game/persistence/SaveSystem.h"

namespace quibo::testing {

/// A new creature's record: head and the two first legs, no pickers.
inline SaveData NewCreatureRecord() {
    SaveData d;
    d.bodyStates = std::vector<bool>{true, false, false};
    d.legStates = std::vector<bool>{true, true, false, false, false, false};
    d.itemTypes = std::vector<ItemType>(kBodyTypeCount, ItemType::None);
    return d;
}

/// World-space distance between the two ends of a hinge joint (0 when the joint holds).
inline float AnchorSeparation(const HingeJoint2D& joint) {
    const Rigidbody2D* own = joint.GetComponent<Rigidbody2D>();
    const Rigidbody2D* other = joint.connectedBody.Get();
    if (!own) return 0;
    // From the bodies' own poses, as the solver sees them.
    Vec2 a = own->Position() + Vec2::Rotate(joint.anchor, own->Rotation());
    Vec2 b = other ? other->Position() + Vec2::Rotate(joint.connectedAnchor, other->Rotation()) : joint.connectedAnchor;
    return Vec2::Distance(a, b);
}

struct CreatureWorld : ::testing::Test {
    Scene scene;
    std::filesystem::path dataDir;
    SaveManager* save = nullptr;
    PlayerInput* input = nullptr;
    Quibo* quibo = nullptr;

    void SetUp() override {
        RegisterGameTypes();
        Scene::SetActive(&scene);
        Pointer::Reset();
        dataDir = std::filesystem::temp_directory_path() /
                  ("quibo-creature-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        DataPaths::SetDataDirOverride(dataDir.string());
        SaveSystem::ResetPaths();
    }
    void TearDown() override {
        Pointer::Reset();
        Scene::SetActive(nullptr);
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
        std::filesystem::remove_all(dataDir);
    }

    /// Builds the world with `record` as the level's defaults (no slot file exists).
    void Build(const SaveData& record, Vec2 at = {0, 0.9f}) {
        save = scene.CreateObject("SaveManager").AddComponent<SaveManager>();
        save->defaultSaveData = record;
        input = scene.CreateObject("PlayerInput").AddComponent<PlayerInput>();
        input->isActive = true;
        AddGround();
        save->defaultSaveData.playerPositionX = at.x;
        save->defaultSaveData.playerPositionY = at.y;
        Asset<Prefab> prefab = AssetRegistry::Load<Prefab>("prefabs/Quibo.json");
        EXPECT_TRUE(prefab) << "creature template";
        quibo = Instantiate(scene, *prefab).GetComponent<Quibo>();
        Step();
    }

    virtual void AddGround() {
        Object& ground = scene.CreateObject("Ground");
        ground.SetLayer(Layers::NameToLayer("Ground"));
        // Solid, so a limb that starts inside it is pushed out rather than caught below an edge.
        ground.GetTransform().SetPosition(Vec2{0, -3});
        ground.AddComponent<BoxCollider2D>()->size = {60, 4};
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Pointer::BeginFrame();
            scene.Frame(0.02f, 0.02f);
        }
    }
    void StepSeconds(float seconds) { Step(static_cast<int>(seconds / 0.02f + 0.5f)); }

    const SaveData& Live() { return save->GetSaveData(); }

    /// A picker from the real picker template, standing at `at`.
    ItemPicker* AddPicker(int id, ItemType type, Vec2 at, const char* name = "Picker") {
        Asset<Prefab> prefab = AssetRegistry::Load<Prefab>("prefabs/ItemPicker.json");
        Object& o = Instantiate(scene, *prefab, Vec3{at.x, at.y, 0}, 0);
        o.SetName(name);
        auto* picker = o.GetComponent<ItemPicker>();
        picker->id = id;
        picker->itemType = type;
        return picker;
    }
    /// An item template made in code: a plain item component reporting `type`.
    static Asset<Prefab> CodeItem(const std::string& name, ItemType type) {
        auto prefab = std::make_shared<Prefab>();
        prefab->file = name;
        prefab->root = {{"name", name}, {"components", {{{"type", "Foot"}, {"itemType", ItemTypeName(type)}}}}};
        return AssetRegistry::Add<Prefab>(name, prefab);
    }
    Vec2 BodyAt() const { return quibo->GetTransform().Position().XY(); }
    float WorstJointSeparation() const {
        float worst = 0;
        for (int i = 0; i < kLegCount; ++i)
            if (Leg* leg = quibo->GetLeg(i))
                for (Rigidbody2D* body : {leg->upperLegBody.Get(), leg->lowerLegBody.Get()})
                    if (body)
                        if (auto* joint = body->GetComponent<HingeJoint2D>(); joint && joint->Enabled())
                            worst = std::max(worst, AnchorSeparation(*joint));
        return worst;
    }
};

}  // namespace quibo::testing
