#pragma once
// Plays named clips on the objects under its own object. The default clip is the first of
// `clips` unless `defaultClip` names another; `playAutomatically` starts it when enabled.
// Sampling runs after the game's updates (late execution order), once per frame.
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class AnimationPlayer : public Component {
public:
    std::vector<Asset<AnimationClip>> clips;
    std::string defaultClip;
    bool playAutomatically = false;

    /// Plays the default clip from its start; false if there is none.
    bool Play();
    /// Plays the named clip from its start; false (with a warning) if it is not in `clips`.
    bool Play(const std::string& clipName);
    void Stop();
    bool IsPlaying() const { return _current != nullptr && _playing; }
    /// The default clip, or null.
    const AnimationClip* DefaultClip() const;
    const AnimationClip* FindClip(const std::string& name) const;
    /// Seconds of the default clip (0 without one).
    float DefaultClipLength() const;
    float Length(const std::string& clipName) const;
    /// Seconds into the current clip.
    float PlaybackTime() const { return _time; }
    const std::string& CurrentClipName() const;

    void OnEnable() override;
    void Update() override;

    static void Reflect(TypeBuilder<AnimationPlayer>& t);

private:
    struct Binding {
        Object* target = nullptr;
        AnimatedVisual* visual = nullptr;
    };
    void Bind(const AnimationClip& clip);
    void Sample(float time);
    void FireEvents(float from, float to, bool inclusiveStart);

    const AnimationClip* _current = nullptr;
    std::vector<Binding> _bindings;
    float _time = 0;
    bool _playing = false;
    bool _justStarted = false;
};

}  // namespace quibo
