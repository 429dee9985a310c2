/*
 * Builds, edits and samples a curve stored as a vector of keys in ascending time order. Evaluate
 * finds its segment by binary search and so depends on that order; SetKeys and FromJson restore it
 * with SortKeys, while AddKey keeps it by inserting at the right place. MoveKey is an erase
 * followed by AddKey, so it also replaces a key already at the new time. Tangents are stored per
 * key and do not follow later changes to the neighbours unless SmoothTangents is called again.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace quibo {

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Both tangents equal the segment's slope, which makes the cubic a straight line: (0, -30) to
    // (0.6, 0) gives 50 per second. Equal times would divide by zero, so they get slope 0.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve{{t0, v0, slope, slope}, {t1, v1, slope, slope}};
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve{{t0, value, 0, 0}, {t1, value, 0, 0}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve{{t0, v0, 0, 0}, {t1, v1, 0, 0}};
}

float AnimationCurve::Evaluate(float time) const {
    const std::size_t n = _keys.size();
    if (n == 0) return 0.0f;
    if (time <= _keys.front().time) return _keys.front().value;
    if (time >= _keys.back().time) return _keys.back().value;
    // NaN fails both comparisons above, so it arrives here and must be caught before the search,
    // which needs an ordered time.
    if (std::isnan(time)) return _keys.front().value;

    // First key strictly after `time`; the clamps above guarantee 1 <= hi <= n-1.
    std::size_t lo = 0, hi = n - 1;
    // Keeps _keys[lo].time <= time < _keys[hi].time. With keys at 0, 1, 2, 3 and time 1.5, mid 1
    // raises lo to 1, then mid 2 lowers hi to 2. Where inner keys share a time, <= moves lo to the
    // last of them, so at exactly that time the later key's value wins.
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (_keys[mid].time <= time) lo = mid; else hi = mid;
    }
    const Keyframe& a = _keys[lo];
    const Keyframe& b = _keys[hi];
    const float dt = b.time - a.time;
    if (dt <= 0.0f) return b.value;
    // Tested before the blend, because an infinite tangent times a zero weight would give NaN.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;

    // Hermite weights over s in 0..1. Tangents are slopes per second, so each is scaled by dt to
    // match s. EaseInOut(0, 0, 1, 10) at 0.25 has h01 = 0.15625 and returns 1.5625.
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void AnimationCurve::SortKeys() {
    // Insertion sort: stable, allocation-free, and linear for the already-sorted keys we
    // nearly always get.
    for (std::size_t i = 1; i < _keys.size(); ++i) {
        Keyframe k = _keys[i];
        std::size_t j = i;
        // The strict > stops at an equal time, which is what makes the sort stable.
        while (j > 0 && _keys[j - 1].time > k.time) {
            _keys[j] = _keys[j - 1];
            --j;
        }
        _keys[j] = k;
    }
}

void AnimationCurve::SetKeys(std::span<const Keyframe> keys) {
    _keys.assign(keys.begin(), keys.end());
    SortKeys();
}

int AnimationCurve::AddKey(const Keyframe& key) {
    std::size_t i = 0;
    while (i < _keys.size() && _keys[i].time < key.time) ++i;
    // The match is exact: a time that differs only by rounding becomes a separate key.
    if (i < _keys.size() && _keys[i].time == key.time) {
        _keys[i] = key;
        return static_cast<int>(i);
    }
    _keys.insert(_keys.begin() + static_cast<std::ptrdiff_t>(i), key);
    return static_cast<int>(i);
}

int AnimationCurve::AddKey(float time, float value) {
    int i = AddKey(Keyframe{time, value, 0, 0});
    // Smoothing reads the neighbours, so the key has to be in place first.
    SmoothTangents(i, 0.0f);
    return i;
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= Length()) return -1;
    // Erased first so the key cannot collide with its old self. Landing on another key's time
    // overwrites that key and leaves the curve one key shorter.
    _keys.erase(_keys.begin() + index);
    return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= Length()) return;
    _keys.erase(_keys.begin() + index);
}

void AnimationCurve::SmoothTangents(int index, float weight) {
    if (index < 0 || index >= Length()) return;
    Keyframe& k = _keys[static_cast<std::size_t>(index)];
    auto slope = [](const Keyframe& a, const Keyframe& b) {
        float dt = b.time - a.time;
        return dt > 0 ? (b.value - a.value) / dt : 0.0f;
    };
    float t = 0.0f;
    const bool hasLeft = index > 0, hasRight = index + 1 < Length();
    // For keys (0, 0), (1, 2), (2, 2) the middle one sees slopes 2 and 0, so t is 1; a weight of
    // 0.5 then halves it to 0.5. A lone key has no segment and gets 0.
    if (hasLeft && hasRight)
        t = 0.5f * (slope(_keys[index - 1], k) + slope(k, _keys[index + 1]));
    else if (hasLeft)
        t = slope(_keys[index - 1], k);
    else if (hasRight)
        t = slope(k, _keys[index + 1]);
    t *= 1.0f - weight;
    k.inTangent = t;
    k.outTangent = t;
}

bool AnimationCurve::FromJson(const nlohmann::json& data, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    const nlohmann::json* list = &data;
    if (data.is_object()) {
        auto it = data.find("keys");
        if (it == data.end()) return fail("curve has no \"keys\"");
        list = &*it;
    }
    if (!list->is_array()) return fail("curve keys must be an array");

    // Reading goes into a separate curve that is moved over at the end, so an early return leaves
    // this one untouched.
    AnimationCurve parsed;
    parsed.Reserve(list->size());
    std::vector<int> smooth;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& k = (*list)[i];
        const std::string where = "curve key " + std::to_string(i);
        Keyframe key;
        if (k.is_array()) {
            if ((k.size() != 2 && k.size() != 4) || !std::all_of(k.begin(), k.end(), [](auto& v) { return v.is_number(); }))
                return fail(where + ": expected [time, value] or [time, value, inTangent, outTangent]");
            key.time = k[0].get<float>();
            key.value = k[1].get<float>();
            if (k.size() == 4) {
                key.inTangent = k[2].get<float>();
                key.outTangent = k[3].get<float>();
            } else {
                smooth.push_back(static_cast<int>(i));
            }
        } else if (k.is_object()) {
            auto num = [&](const char* name, float& out, bool required) {
                auto it = k.find(name);
                if (it == k.end()) return !required;
                if (!it->is_number()) return false;
                out = it->get<float>();
                return true;
            };
            if (!num("time", key.time, true) || !num("value", key.value, true))
                return fail(where + ": \"time\" and \"value\" must be numbers");
            // One given tangent is enough to turn smoothing off; the other then stays 0.
            bool hasTangents = k.contains("inTangent") || k.contains("outTangent");
            if (!num("inTangent", key.inTangent, false) || !num("outTangent", key.outTangent, false))
                return fail(where + ": tangents must be numbers");
            if (!hasTangents) smooth.push_back(static_cast<int>(i));
        } else {
            return fail(where + ": expected an object or an array");
        }
        // Infinite tangents are refused here too, even though Evaluate takes them as steps in keys
        // set from code.
        if (!std::isfinite(key.time) || !std::isfinite(key.value) || !std::isfinite(key.inTangent) ||
            !std::isfinite(key.outTangent))
            return fail(where + ": every number must be finite");
        parsed._keys.push_back(key);
    }
    // Keys written without tangents are smoothed against their neighbours in file order,
    // which is also time order for any sensibly written curve.
    for (int i : smooth) parsed.SmoothTangents(i);
    parsed.SortKeys();
    *this = std::move(parsed);
    return true;
}

nlohmann::json AnimationCurve::ToJson() const {
    nlohmann::json keys = nlohmann::json::array();
    // Tangents are written even if they came from smoothing, so reading them back does not smooth
    // again.
    for (const Keyframe& k : _keys)
        keys.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
    return {{"keys", keys}};
}

}  // namespace quibo
