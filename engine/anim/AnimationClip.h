#pragma once
// A clip keys properties of objects under the player over time: local position, rotation and
// scale, active flags, sprites and colours; and events that call bound operations at their times.
// Clips are assets (assets/anim/*.json):
//   {"length": 0.6, "loop": false,
//    "tracks": [{"path": "Upper", "property": "rotation", "curve": [[0, -30], [0.6, 0]]},
//               {"path": ".", "property": "active", "keys": [[0, false], [0.1, true]]},
//               {"path": "Body", "property": "sprite", "keys": [[0, "creature/blink_0"], [0.1, "creature/blink_1"]]},
//               {"path": "Body", "property": "color.a", "curve": [[0, 0], [0.3, 1]]}],
//    "events": [{"time": 0.2, "op": "PlayStep", "arg": 1}]}
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/assets/Asset.h"

namespace quibo {

struct Sprite;

enum class AnimatedProperty {
    PositionX, PositionY, PositionZ, Rotation, ScaleX, ScaleY, Active, Sprite, ColorR, ColorG, ColorB, ColorA
};

struct AnimationTrack {
    std::string path;  // from the player's object; "." is the object itself
    AnimatedProperty property = AnimatedProperty::PositionX;
    AnimationCurve curve;                                // float properties
    std::vector<std::pair<float, bool>> flags;           // Active: stepped keys
    std::vector<std::pair<float, Asset<Sprite>>> sprites;  // Sprite: stepped keys
};

struct AnimationEvent {
    float time = 0;
    std::string operation;
    nlohmann::json argument;
};

struct AnimationClip {
    std::string name;
    float length = 0;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time

    /// Reads a clip; false with `error` set on bad data.
    bool FromJson(const nlohmann::json& data, std::string& error);
};

/// Something a clip can set sprites and colours on (sprite renderers, UI images).
class AnimatedVisual {
public:
    virtual ~AnimatedVisual() = default;
    virtual void SetAnimatedSprite(const Asset<Sprite>& sprite) = 0;
    virtual Color AnimatedColor() const = 0;
    virtual void SetAnimatedColor(Color color) = 0;
};

}  // namespace quibo
