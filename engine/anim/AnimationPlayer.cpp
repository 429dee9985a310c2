/*
 * Plays one clip at a time by sampling its tracks onto bound objects and firing its events as time
 * passes. Play selects the clip, Bind resolves each track's path into the _bindings entry of the
 * same index, and Sample applies the starting pose at once. Update then advances _time, fires the
 * events in the interval just crossed, and samples. Events can call back into the player, so
 * Update and FireEvents compare _current with the clip they began with before going on. _current
 * is a plain pointer, so the clip asset must stay alive while it is current.
 */
#include "engine/anim/AnimationPlayer.h"

#include <cmath>

#include "engine/assets/EventList.h"
#include "engine/core/GameTime.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace quibo {

const AnimationClip* AnimationPlayer::FindClip(const std::string& name) const {
    for (const auto& c : clips)
        if (c && c->name == name) return c.Get();
    return nullptr;
}

const AnimationClip* AnimationPlayer::DefaultClip() const {
    // A name that matches no clip yields null; there is no fallback to the first clip.
    if (!defaultClip.empty()) return FindClip(defaultClip);
    for (const auto& c : clips)
        if (c) return c.Get();
    return nullptr;
}

float AnimationPlayer::DefaultClipLength() const {
    const AnimationClip* c = DefaultClip();
    return c ? c->length : 0.0f;
}

float AnimationPlayer::Length(const std::string& clipName) const {
    const AnimationClip* c = FindClip(clipName);
    return c ? c->length : 0.0f;
}

const std::string& AnimationPlayer::CurrentClipName() const {
    // Static, so the returned reference stays valid when nothing has been played.
    static const std::string none;
    return _current ? _current->name : none;
}

bool AnimationPlayer::Play() {
    const AnimationClip* c = DefaultClip();
    if (!c) return false;
    return Play(c->name);
}

bool AnimationPlayer::Play(const std::string& clipName) {
    const AnimationClip* c = FindClip(clipName);
    if (!c) {
        Log::Warning("No animation clip " + clipName + " on " + GetObject().Path());
        return false;
    }
    _current = c;
    // Must come before Sample, which indexes _bindings by the new clip's track numbers.
    Bind(*c);
    _time = 0;
    _playing = true;
    // Makes the next Update include events at time 0; the Sample below sets only the pose.
    _justStarted = true;
    Sample(0);
    return true;
}

// The pose, the time and the current clip stay as they are; a later Play begins again from 0.
void AnimationPlayer::Stop() { _playing = false; }

void AnimationPlayer::Bind(const AnimationClip& clip) {
    _bindings.assign(clip.tracks.size(), Binding{});
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        Transform* t = GetTransform().Find(clip.tracks[i].path);
        if (!t) continue;  // a missing target is skipped, as everywhere
        _bindings[i].target = &t->GetObject();
        // The first AnimatedVisual among the components takes the sprite and colour tracks.
        // Without one, those tracks do nothing.
        for (const auto& c : t->GetObject().Components())
            if (auto* v = dynamic_cast<AnimatedVisual*>(c.get())) {
                _bindings[i].visual = v;
                break;
            }
    }
}

template <class V>
static const V* StepKey(const std::vector<std::pair<float, V>>& keys, float time) {
    // Keys must be in time order, since the scan stops at the first later one. Keys 0: false and
    // 0.1: true give false at 0.05 and true at 0.1. Before the first key the result is null and
    // Sample leaves the property alone.
    const V* value = nullptr;
    for (const auto& [t, v] : keys) {
        if (t > time + 1e-6f) break;
        value = &v;
    }
    return value;
}

void AnimationPlayer::Sample(float time) {
    if (!_current) return;
    for (size_t i = 0; i < _current->tracks.size(); ++i) {
        const AnimationTrack& track = _current->tracks[i];
        Object* o = _bindings[i].target;
        if (!o || !o->IsAlive()) continue;
        Transform& tr = o->GetTransform();
        switch (track.property) {
            case AnimatedProperty::PositionX:
            case AnimatedProperty::PositionY:
            case AnimatedProperty::PositionZ: {
                // The whole vector is read and one axis replaced, so separate X, Y and Z tracks on
                // one object do not undo each other.
                Vec3 p = tr.LocalPosition();
                float& axis = track.property == AnimatedProperty::PositionX   ? p.x
                              : track.property == AnimatedProperty::PositionY ? p.y
                                                                              : p.z;
                axis = track.curve.Evaluate(time);
                tr.SetLocalPosition(p);
                break;
            }
            case AnimatedProperty::Rotation: tr.SetLocalRotation(track.curve.Evaluate(time)); break;
            case AnimatedProperty::ScaleX:
            case AnimatedProperty::ScaleY: {
                Vec3 s = tr.LocalScale();
                (track.property == AnimatedProperty::ScaleX ? s.x : s.y) = track.curve.Evaluate(time);
                tr.SetLocalScale(s);
                break;
            }
            case AnimatedProperty::Active:
                if (const bool* v = StepKey(track.flags, time)) o->SetActive(*v);
                break;
            case AnimatedProperty::Sprite:
                if (_bindings[i].visual)
                    if (const Asset<Sprite>* s = StepKey(track.sprites, time)) _bindings[i].visual->SetAnimatedSprite(*s);
                break;
            case AnimatedProperty::ColorR:
            case AnimatedProperty::ColorG:
            case AnimatedProperty::ColorB:
            case AnimatedProperty::ColorA:
                if (AnimatedVisual* v = _bindings[i].visual) {
                    // As with position, the other channels are read back first, so a color.a track
                    // keeps the tint.
                    Color c = v->AnimatedColor();
                    float value = track.curve.Evaluate(time);
                    if (track.property == AnimatedProperty::ColorR) c.r = value;
                    else if (track.property == AnimatedProperty::ColorG) c.g = value;
                    else if (track.property == AnimatedProperty::ColorB) c.b = value;
                    else c.a = value;
                    v->SetAnimatedColor(c);
                }
                break;
        }
    }
}

void AnimationPlayer::FireEvents(float from, float to, bool inclusiveStart) {
    // Copy the clip pointer: an event may play another clip.
    const AnimationClip* clip = _current;
    for (const auto& e : clip->events) {
        // The same slack on both ends, so an event on a frame boundary fires exactly once.
        bool after = inclusiveStart ? e.time >= from : e.time > from + 1e-6f;
        if (after && e.time <= to + 1e-6f) {
            InvokeOperation(GetObject(), e.operation, e.argument);
            if (_current != clip || !_playing) return;
        }
    }
}

void AnimationPlayer::OnEnable() {
    // A clip that is still playing carries on instead of restarting.
    if (playAutomatically && !_playing) Play();
}

void AnimationPlayer::Update() {
    if (!_playing || !_current) return;
    const AnimationClip* clip = _current;
    float previous = _time;
    bool first = _justStarted;
    // Cleared before any event fires, so a Play called from an event can set it again for its own
    // first Update.
    _justStarted = false;
    _time += Time().deltaTime;
    // The length test keeps zero out of fmod; a looping clip of length 0 runs as a one-shot and
    // ends in its first Update.
    if (clip->loop && clip->length > 0) {
        if (_time >= clip->length) {
            // The step is split at the wrap. With length 0.6, going from 0.55 to 0.65 fires (0.55,
            // 0.6], wraps to 0.05, then fires [0, 0.05].
            FireEvents(previous, clip->length, first);
            // A newly started clip has set its own time and bindings, which the lines below would
            // overwrite.
            if (_current != clip) return;
            _time = std::fmod(_time, clip->length);
            FireEvents(0, _time, true);
        } else {
            FireEvents(previous, _time, first);
        }
        if (_current == clip) Sample(_time);
        return;
    }
    // Clamping makes the last pose land on the clip's end: 0.65 in a 0.6 clip samples 0.6. _time
    // itself is not clamped, so PlaybackTime can read past the length.
    float end = std::min(_time, clip->length);
    FireEvents(previous, end, first);
    if (_current != clip) return;
    Sample(end);
    if (_time >= clip->length) _playing = false;
}

void AnimationPlayer::Reflect(TypeBuilder<AnimationPlayer>& t) {
    t.Field("clips", &AnimationPlayer::clips)
        .Field("defaultClip", &AnimationPlayer::defaultClip)
        .Field("playAutomatically", &AnimationPlayer::playAutomatically)
        .Property("IsPlaying", &AnimationPlayer::IsPlaying)
        .Property("CurrentClipName", &AnimationPlayer::CurrentClipName)
        .Property("PlaybackTime", &AnimationPlayer::PlaybackTime)
        .ExecutionOrder(1000);
}

}  // namespace quibo
