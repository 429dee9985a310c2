#pragma once
// Small hooks for animation events and editor-bound events: play this object's animation,
// pass a bound event on, play a sound. Nothing in code calls them.
#include <string>

#include "engine/assets/EventList.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class AnimationEventHelper : public Component {
public:
    EventList triggerEvent;

    /// The animation player's default clip.
    void Play();
    void PlayClip(std::string clipName);
    void TriggerEvent();
    void PlayRockDropSound();
    void PlayWaterSound();

    static void Reflect(TypeBuilder<AnimationEventHelper>& t);
};

}  // namespace quibo
