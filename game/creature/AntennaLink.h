#pragma once
// What the creature needs of an antenna to switch wing pairs. The Antenna component
// implements it; the creature finds it among the components of its wings1/wings2 objects,
// so the creature does not depend on the antenna's own header.
namespace quibo {

class SpriteRenderer;
class Collider2D;

class AntennaLink {
public:
    virtual ~AntennaLink() = default;
    /// True while the antenna is bound and pulling with energy left.
    virtual bool IsFlying() const = 0;
    /// The antenna's own picture (hidden when the second pair replaces the first).
    virtual SpriteRenderer* OwnRenderer() = 0;
    /// The control-point collider tagged "Antenna" that the drag control grabs.
    virtual Collider2D* ControlCollider() = 0;
    virtual void SetEnergyDisplayVisible(bool visible) = 0;
};

}  // namespace quibo
