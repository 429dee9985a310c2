#pragma once
// The scripted first break: the first time the creature enters, it falls apart down to its
// head and one leg, the rocks around burst away, the camera shakes, the bag appears on the
// HUD and the music starts two seconds later. Once recorded in the save it never happens
// again: a later scene starts with the rocks gone, the bag shown and this volume removed.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Image.h"
#include "game/items/ItemPicker.h"

namespace quibo {

class FirstBrokenVolume : public Component {
public:
    static constexpr float kMusicDelay = 2.0f;
    static constexpr float kSelfDestroyDelay = 3.0f;
    static constexpr float kRockColliderLife = 1.0f;
    static constexpr float kRockLife = 10.0f;

    /// Rocks that burst away; expected to start not simulated.
    std::vector<Ref<Rigidbody2D>> brokenRocks;
    /// The bag's HUD image, hidden until the break.
    Ref<ui::Image> bagImage;
    /// The picker the lost right front leg's foot becomes.
    Ref<ItemPicker> footPicker;

    bool HasBeenBroken() const { return _hasBeenBroken; }

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<FirstBrokenVolume>& t);

private:
    Routine DelayedMusic();
    Routine DropRockColliders(std::vector<Ref<Rigidbody2D>> rocks);
    void SetBagShown(bool shown);

    bool _hasBeenBroken = false;
};

}  // namespace quibo
