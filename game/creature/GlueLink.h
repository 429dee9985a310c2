#pragma once
// What the creature needs of a glue item on a spike hit. The Glue item implements it; the
// creature finds it on a leg's current item with dynamic_cast.
namespace quibo {

class GlueLink {
public:
    virtual ~GlueLink() = default;
    /// A stuck foot lets go and may not stick again for `time` seconds of game time.
    virtual void UnStick(float time) = 0;
};

}  // namespace quibo
