#pragma once
// The seed-pod gun. While its leg is dragged it plays its firing frames in a loop and lets
// one bullet go per cycle, at `shootFrame`, aimed along the gun's up axis and carrying half
// the foot's own motion. Bullets come from the scene's pool, warmed when the gun is fitted.
#include "engine/assets/Asset.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Routine.h"
#include "game/creature/SpriteGroupObject.h"
#include "game/items/ItemBase.h"

namespace quibo {

class Gun : public ItemBase {
public:
    /// Bullets parked for a gun as it is fitted: enough for every bullet one gun keeps in flight.
    static constexpr int kPrewarmedBullets = 8;

    Gun() { itemType = ItemType::Gun; }

    /// Length of one firing cycle, seconds.
    float shootCD = 1;
    /// The frame, counted from 1, at which the bullet leaves.
    int shootFrame = 6;
    /// The bullet template; it must carry a Bullet.
    Asset<Prefab> bulletPrefab;
    /// Seconds per firing frame.
    float frameTime = 0.05f;
    /// The firing frames; frame 0 is also the idle look.
    Asset<SpriteGroupObject> shootingSpriteGroup;

    void Attach(Leg& leg) override;
    void Detach() override;
    void OnBeginDrag() override;
    void OnEndDrag() override;

    bool IsFiring() const { return _firing; }
    int ShotsFired() const { return _shotsFired; }

    static void Reflect(TypeBuilder<Gun>& t);

private:
    Routine Firing();
    void Fire();
    void ShowFrame(int frame);

    bool _firing = false;
    bool _warnedNoBullet = false;
    int _shotsFired = 0;
};

}  // namespace quibo
