#pragma once
// An editable curve of keys evaluated the way level designers expect from the editor:
// cubic Hermite between neighbouring keys, the first value held before the first key and
// the last value held after the last key. Tangents are unweighted slopes (value per second).
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quibo {

struct Keyframe {
    float time = 0;
    float value = 0;
    /// Slope arriving at this key from the left. An infinite tangent on either side of a
    /// segment makes that segment stepped: it holds the left key's value.
    float inTangent = 0;
    /// Slope leaving this key to the right.
    float outTangent = 0;

    constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::span<const Keyframe> keys) { SetKeys(keys); }
    AnimationCurve(std::initializer_list<Keyframe> keys) { SetKeys(std::span<const Keyframe>(keys.begin(), keys.size())); }

    /// A straight line through (t0, v0) and (t1, v1), held beyond both ends.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    /// A single value over [t0, t1].
    static AnimationCurve Constant(float t0, float t1, float value);
    /// Flat tangents at both ends: eases out of v0 and into v1.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    /// The curve's value at `time`. An empty curve evaluates to 0. Never allocates.
    float Evaluate(float time) const;

    /// Replaces all keys; they are sorted by time (equal times keep their given order).
    /// Does not allocate while `keys.size()` fits the existing capacity, so a component may
    /// rebuild its curve every frame.
    void SetKeys(std::span<const Keyframe> keys);
    /// Inserts a key in time order and returns its index; a key at an existing time
    /// replaces that key instead (so repeated rebuilding cannot pile up duplicates).
    int AddKey(const Keyframe& key);
    /// Inserts (time, value) with auto-smoothed tangents; the other keys keep theirs.
    int AddKey(float time, float value);
    /// Replaces key `index` (re-sorting if its time moved) and returns its new index; -1 for a bad index.
    int MoveKey(int index, const Keyframe& key);
    void RemoveKey(int index);
    void Clear() { _keys.clear(); }
    void Reserve(std::size_t capacity) { _keys.reserve(capacity); }

    /// Sets both tangents of key `index` to the auto-smoothed slope through its neighbours:
    /// the average of the slopes of the two adjacent segments, blended toward flat by
    /// `weight` in [0, 1]. End keys take the slope of their only segment.
    void SmoothTangents(int index, float weight = 0.0f);

    std::span<const Keyframe> Keys() const { return _keys; }
    const Keyframe& operator[](std::size_t i) const { return _keys[i]; }
    int Length() const { return static_cast<int>(_keys.size()); }
    bool Empty() const { return _keys.empty(); }

    /// Reads `{"keys": [{"time", "value", "inTangent", "outTangent"}...]}` or a bare array of
    /// such objects; a key may also be written `[time, value]` (smoothed tangents) or
    /// `[time, value, in, out]`. Returns false and fills `error` on malformed data, leaving the
    /// curve unchanged.
    bool FromJson(const nlohmann::json& data, std::string* error = nullptr);
    nlohmann::json ToJson() const;

private:
    void SortKeys();
    std::vector<Keyframe> _keys;
};

}  // namespace quibo
