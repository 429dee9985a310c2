/*
 * Turns a clip's JSON into tracks and timed events. Each track's property name is looked up first,
 * and the result decides whether its keys are read as on/off flags, sprites or a curve. Problems
 * found on the way are thrown and caught at the end of FromJson, which reports them through error
 * and returns false. The clip may then be partly filled, so it should be used only after true.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

namespace quibo {

namespace {
// Matches the exact, case-sensitive name and leaves p untouched when there is none.
bool PropertyFromName(const std::string& n, AnimatedProperty& p) {
    static const std::pair<const char*, AnimatedProperty> table[] = {
        {"position.x", AnimatedProperty::PositionX}, {"position.y", AnimatedProperty::PositionY},
        {"position.z", AnimatedProperty::PositionZ}, {"rotation", AnimatedProperty::Rotation},
        {"scale.x", AnimatedProperty::ScaleX},       {"scale.y", AnimatedProperty::ScaleY},
        {"active", AnimatedProperty::Active},        {"sprite", AnimatedProperty::Sprite},
        {"color.r", AnimatedProperty::ColorR},       {"color.g", AnimatedProperty::ColorG},
        {"color.b", AnimatedProperty::ColorB},       {"color.a", AnimatedProperty::ColorA},
    };
    for (const auto& [name, prop] : table)
        if (n == name) {
            p = prop;
            return true;
        }
    return false;
}
}  // namespace

bool AnimationClip::FromJson(const nlohmann::json& data, std::string& error) {
    if (!data.is_object()) {
        error = "a clip is a JSON object";
        return false;
    }
    try {
        length = data.value("length", 0.0f);
        loop = data.value("loop", false);
        // Written as a negated comparison so that NaN is rejected along with negative lengths.
        if (!(length >= 0)) throw std::runtime_error("\"length\" must be >= 0");
        // Lets the same clip be read again without the new tracks and events piling up on the old
        // ones.
        tracks.clear();
        events.clear();
        if (data.contains("tracks")) {
            for (const auto& t : data.at("tracks")) {
                AnimationTrack track;
                track.path = t.value("path", std::string("."));
                std::string prop = t.at("property").get<std::string>();
                if (!PropertyFromName(prop, track.property)) throw std::runtime_error("unknown property \"" + prop + "\"");
                if (track.property == AnimatedProperty::Active) {
                    // Each key is a [time, value] pair, so [0.5, true] becomes the flag (0.5,
                    // true). A missing element makes at() throw, which fails the clip.
                    for (const auto& k : t.at("keys")) track.flags.emplace_back(k.at(0).get<float>(), k.at(1).get<bool>());
                } else if (track.property == AnimatedProperty::Sprite) {
                    for (const auto& k : t.at("keys")) {
                        std::string name = k.at(1).get<std::string>();
                        std::string err;
                        // Sprites are loaded while parsing, so one that cannot be loaded fails the
                        // whole clip here rather than during playback.
                        Asset<Sprite> sprite = AssetRegistry::Load<Sprite>(name, &err);
                        if (!sprite) throw std::runtime_error("sprite \"" + name + "\": " + err);
                        track.sprites.emplace_back(k.at(0).get<float>(), sprite);
                    }
                } else {
                    std::string err;
                    if (!track.curve.FromJson(t.at("curve"), &err)) throw std::runtime_error("curve: " + err);
                }
                tracks.push_back(std::move(track));
            }
        }
        if (data.contains("events")) {
            for (const auto& e : data.at("events")) {
                AnimationEvent ev;
                ev.time = e.at("time").get<float>();
                ev.operation = e.at("op").get<std::string>();
                if (e.contains("arg")) ev.argument = e["arg"];
                events.push_back(std::move(ev));
            }
            // Events may be listed in any order, and the stable sort keeps file order for equal
            // times: a at 0.5, b at 0.2 and c at 0.5 become b, a, c.
            std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace quibo
