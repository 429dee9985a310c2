#pragma once
// A trigger area that sets off a scripted happening: the first time something on `checkLayer`
// enters it, `onEnter` is invoked (a rock drop's animation, say). A happening recorded in the
// save record must not replay after a reload, so `savedFlag` names the record's bool that marks
// it done; while that flag is set the volume stays quiet.
#include <string>

#include "engine/assets/EventList.h"
#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class EventVolume : public Component {
public:
    /// What sets it off: by default the creature's body, and its feet ("ControlPoint") for a
    /// volume a person pokes with a dragged foot.
    LayerMask checkLayer = LayerMask::Of(Layers::NameToLayer("QuiboBody"));
    EventList onEnter;
    /// Name of a bool field of the save record ("isRock1Dropped"); empty for none.
    std::string savedFlag;

    bool HasFired() const { return _fired; }

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<EventVolume>& t);

private:
    bool Done() const;
    bool _fired = false;
};

}  // namespace quibo
