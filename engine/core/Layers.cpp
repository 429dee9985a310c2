/*
 * Keeps one process-wide table of 32 layer names, the known tags and a matrix of which layers
 * collide. The first query loads it from project.json, unless Define or Load has already filled
 * it. A layer's index is its position in the names list, and also its bit in masks and in the
 * matrix rows.
 */
#include "engine/core/Layers.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"

namespace quibo {

Layers::Data& Layers::Get() {
    static Data data = [] {
        Data d;
        d.names[0] = "Default";
        // All bits set: until settings say otherwise, every layer collides with every other and
        // with itself.
        d.matrix.fill(0xFFFFFFFFu);
        return d;
    }();
    return data;
}

void Layers::EnsureLoaded() {
    if (Get().loaded) return;
    // A failed load also counts as loaded, so a missing file is reported once and the defaults
    // stay, instead of a retry on each query.
    Get().loaded = true;
    Load(AssetPaths::Resolve("project.json"));
}

int Layers::NameToLayer(std::string_view name) {
    EnsureLoaded();
    // Unused slots hold empty names, so without this test an empty name would match the first of
    // them.
    if (name.empty()) return -1;
    const Data& d = Get();
    for (int i = 0; i < 32; ++i)
        if (d.names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    EnsureLoaded();
    // Static, so the reference returned for a bad index stays valid.
    static const std::string none;
    if (layer < 0 || layer >= 32) return none;
    return Get().names[static_cast<size_t>(layer)];
}

LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    // An undefined name gives -1, which LayerMask::Of turns into no bits, so it drops out of the
    // mask silently.
    for (auto n : names) mask = mask | LayerMask::Of(NameToLayer(n));
    return mask;
}

bool Layers::IsTagDefined(std::string_view tag) {
    EnsureLoaded();
    if (tag == "Untagged") return true;
    for (const auto& t : Get().tags)
        if (t == tag) return true;
    return false;
}

bool Layers::Collides(int a, int b) {
    EnsureLoaded();
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    // Row a, bit b: for layers 3 and 5 this reads bit 5 of row 3.
    return (Get().matrix[static_cast<size_t>(a)] >> b) & 1u;
}

void Layers::SetCollides(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    auto& m = Get().matrix;
    // Called for both orders, which keeps the matrix symmetric, so Collides(a, b) equals
    // Collides(b, a).
    auto set = [&](int x, int y) {
        if (collide) m[static_cast<size_t>(x)] |= (1u << y);
        else m[static_cast<size_t>(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
}

void Layers::Define(const std::vector<std::string>& layerNames, const std::vector<std::string>& tags) {
    Data& d = Get();
    d.loaded = true;
    d.names.fill("");
    // Names beyond the 32nd are dropped here, whereas Load rejects such a list.
    for (size_t i = 0; i < layerNames.size() && i < 32; ++i) d.names[i] = layerNames[i];
    d.tags = tags;
    d.matrix.fill(0xFFFFFFFFu);
}

bool Layers::Load(const std::string& path) {
    Data& d = Get();
    d.loaded = true;
    std::ifstream in(path);
    if (!in) {
        Log::Error(path + ": project settings file not found");
        return false;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
        // Everything is read into a separate table first, so an error halfway leaves the current
        // settings whole.
        Data fresh;
        fresh.loaded = true;
        fresh.matrix.fill(0xFFFFFFFFu);
        // at() throws when the key is absent, so "layers" is required, while "tags" and "ignore"
        // are optional.
        const auto& layers = j.at("layers");
        if (!layers.is_array() || layers.size() > 32) throw std::runtime_error("\"layers\" must be an array of at most 32 names");
        for (size_t i = 0; i < layers.size(); ++i) fresh.names[i] = layers[i].get<std::string>();
        if (j.contains("tags")) fresh.tags = j["tags"].get<std::vector<std::string>>();
        // "ignore": pairs of layer names that never collide.
        if (j.contains("ignore")) {
            for (const auto& pair : j["ignore"]) {
                std::string a = pair.at(0).get<std::string>(), b = pair.at(1).get<std::string>();
                int ia = -1, ib = -1;
                // Searches the new names directly, because NameToLayer would still see the old
                // table. If a name occurs twice, the last slot wins here.
                for (int i = 0; i < 32; ++i) {
                    if (fresh.names[static_cast<size_t>(i)] == a) ia = i;
                    if (fresh.names[static_cast<size_t>(i)] == b) ib = i;
                }
                if (ia < 0 || ib < 0) throw std::runtime_error("\"ignore\" names an undefined layer: " + (ia < 0 ? a : b));
                fresh.matrix[static_cast<size_t>(ia)] &= ~(1u << ib);
                fresh.matrix[static_cast<size_t>(ib)] &= ~(1u << ia);
            }
        }
        d = fresh;
    } catch (const std::exception& e) {
        Log::Error(path + ": " + e.what());
        return false;
    }
    return true;
}

}  // namespace quibo
