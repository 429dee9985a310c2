#pragma once
// The project's named layers and tags (assets/project.json). Layer names are looked up by name
// each time a contact handler tests them; a name the project does not define is -1 and never matches.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/LayerMask.h"

namespace quibo {

class Layers {
public:
    /// Index of the named layer, or -1.
    static int NameToLayer(std::string_view name);
    /// Name of a layer index, "" when undefined.
    static const std::string& LayerToName(int layer);
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
    static bool IsTagDefined(std::string_view tag);

    /// Whether colliders on layers a and b collide (the project-wide matrix; symmetric).
    static bool Collides(int a, int b);
    static void SetCollides(int a, int b, bool collide);

    /// Loads the project settings file; returns false (with an error line) on bad data.
    static bool Load(const std::string& path);
    /// Loads `project.json` from the asset directory unless already loaded.
    static void EnsureLoaded();
    /// Replaces the definitions (tests).
    static void Define(const std::vector<std::string>& layerNames, const std::vector<std::string>& tags);

private:
    struct Data {
        std::array<std::string, 32> names;
        std::vector<std::string> tags;
        std::array<uint32_t, 32> matrix;
        bool loaded = false;
    };
    static Data& Get();
};

}  // namespace quibo
