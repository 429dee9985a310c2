#include "game/world/EventVolume.h"

#include <type_traits>

#include "engine/core/Object.h"
#include "engine/physics/Collider2D.h"
#include "game/persistence/SaveData.h"
#include "game/persistence/SaveSlots.h"

namespace quibo {

namespace {
/// The record's bool field named `name`, or null when there is none of that name and type.
bool SaveData::*BoolField(std::string_view name) {
    bool SaveData::*found = nullptr;
    ForEachSaveField([&](int, const auto& field) {
        if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type, bool>)
            if (field.name == name) found = field.member;
    });
    return found;
}
}  // namespace

void EventVolume::Start() { _fired = Done(); }

bool EventVolume::Done() const {
    if (savedFlag.empty()) return false;
    const SaveData* data = saveslots::Live();
    bool SaveData::*flag = BoolField(savedFlag);
    return data && flag && data->*flag;
}

void EventVolume::OnTriggerEnter2D(Collider2D& other) {
    if (_fired || !checkLayer.Contains(other.GetObject().Layer())) return;
    // The flag may have been set since the start by another way of setting the happening off.
    if (Done()) {
        _fired = true;
        return;
    }
    _fired = true;
    onEnter.Invoke();
}

void EventVolume::Reflect(TypeBuilder<EventVolume>& t) {
    t.Field("checkLayer", &EventVolume::checkLayer)
        .Field("onEnter", &EventVolume::onEnter)
        .Field("savedFlag", &EventVolume::savedFlag)
        .Property("HasFired", &EventVolume::HasFired)
        .Checked([](const EventVolume& v, const Scene&, LoadContext& ctx) {
            if (!v.savedFlag.empty() && !BoolField(v.savedFlag))
                ctx.FailAt("savedFlag", "\"" + v.savedFlag + "\" is not a yes/no field of the save record");
        });
}

}  // namespace quibo
