/*
 * Turns a type name from a map into a live engine object by wrapping it in a one-object scene and
 * building that through SceneFile. Root keeps each outcome in _built, failures included, so a type
 * is built once per catalog and a bad one reports the same error on later calls. TryRead tests a
 * value by running the field's own reader on a component, so the engine's parsing rules are not
 * repeated here.
 */
#include "tools/tiled/PrefabCatalog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>

#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/ComponentType.h"
#include "engine/core/TypeRegistry.h"

namespace quibo::tiled {

namespace fs = std::filesystem;

// Dots are refused along with other punctuation, so neither a file extension nor a ".." step can
// appear in the path. An empty result means "not a prefab name" and has to be tested before the
// path is used.
std::string PrefabCatalog::AssetFor(const std::string& type) {
    if (type.empty() || type.front() == '/' || type.back() == '/') return {};
    for (char c : type)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/')) return {};
    if (type.find("//") != std::string::npos) return {};
    return "prefabs/" + type + ".json";
}

std::vector<std::string> PrefabCatalog::AllTypes() {
    // The game's own prefabs only: a test's asset folder (QUIBO_ASSET_DIR) must not change the
    // editor's list.
    std::set<std::string> types;
    {
        // A missing prefabs folder sets ec and gives an empty list instead of an exception.
        std::error_code ec;
        const fs::path dir = fs::path(AssetPaths::SourceRoot()) / "prefabs";
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file() || it->path().extension() != ".json") continue;
            // prefabs/World/Door.json becomes "World/Door", with forward slashes on every
            // platform. "Door.old.json" becomes "Door.old", which AssetFor refuses because of the
            // dot, so it is not listed.
            std::string rel = fs::relative(it->path(), dir).replace_extension().generic_string();
            if (!AssetFor(rel).empty()) types.insert(rel);
        }
    }
    return {types.begin(), types.end()};
}

namespace {
bool Placeable(const ComponentType* t) { return t && t->create && !t->madeByCodeOnly; }
}  // namespace

std::vector<std::string> PrefabCatalog::ComponentTypes() {
    std::vector<std::string> names;
    for (const ComponentType* t : TypeRegistry::All()) {
        const std::string asset = AssetFor(t->name);
        // This must stay the same precedence as in Root: where a prefab and a component share a
        // name, the prefab wins.
        if (Placeable(t) && (asset.empty() || !AssetPaths::Exists(asset))) names.push_back(t->name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The returned object is owned by the scene stored in _built. It lives no longer than the catalog,
// and callers asking for the same type share it.
Object* PrefabCatalog::Root(const std::string& type, std::string& error, bool* isComponent) {
    auto it = _built.find(type);
    if (it == _built.end()) {
        Built b;
        const std::string asset = AssetFor(type);
        if ((asset.empty() || !AssetPaths::Exists(asset)) && Placeable(TypeRegistry::Find(type))) {
            nlohmann::json scene = {{"objects", nlohmann::json::array({{{"name", type}, {"components", {{{"type", type}}}}}})}};
            try {
                b.scene = SceneFile::Build(scene, type, "PrefabCatalog");
                b.root = b.scene->Roots().front();
                b.isComponent = true;
            } catch (const std::exception& e) {
                b.error = "component type \"" + type + "\" cannot be placed alone: " + e.what();
            }
        } else if (asset.empty() || !AssetPaths::Exists(asset)) {
            b.error = "no prefab \"" + type + "\" (" + (asset.empty() ? "not a prefab name" : "no " + asset) + ")";
        } else {
            try {
                nlohmann::json scene = {{"objects", nlohmann::json::array({{{"prefab", asset}}})}};
                b.scene = SceneFile::Build(scene, asset, "PrefabCatalog");
                b.root = b.scene->Roots().empty() ? nullptr : b.scene->Roots().front();
                if (!b.root) b.error = "prefab \"" + type + "\" builds no object";
            } catch (const std::exception& e) {
                b.error = "prefab \"" + type + "\" cannot be built: " + e.what();
            }
        }
        it = _built.emplace(type, std::move(b)).first;
    }
    // Assigned on success too, which clears an error left from an earlier call.
    error = it->second.error;
    if (isComponent) *isComponent = it->second.isComponent;
    return it->second.root;
}

// The read really writes into at.component, so the component is not left as it was. isReference is
// filled in even when the reader complains.
std::string TryRead(const FieldAt& at, const nlohmann::json& value, bool* isReference) {
    AnyReference refs;
    LoadContext ctx;
    ctx.file = "\x01";  // stripped below: the caller says where
    ctx.resolver = &refs;
    std::string message;
    try {
        at.field->read(*at.component, value, ctx);
    } catch (const std::exception& e) {
        message = e.what();
        // The longer prefix is tested first, otherwise ": " would stay at the front of the
        // message.
        if (message.rfind("\x01: ", 0) == 0) message.erase(0, 3);
        else if (message.rfind("\x01", 0) == 0) message.erase(0, 1);
        // An empty result means success, so a complaint without text needs some words.
        if (message.empty()) message = "not a value this field takes";
    }
    if (isReference) *isReference = refs.asked;
    return message;
}

nlohmann::json TidyNumbers(const nlohmann::json& value) {
    if (value.is_number_float()) {
        const double d = value.get<double>();
        const float f = static_cast<float>(d);
        // Only a double that is exactly some float is shortened. 0.10000000149011612 passes and
        // becomes 0.1, while a double 0.1 differs from its float and is returned unchanged.
        if (static_cast<double>(f) != d) return value;
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
        if (ec != std::errc()) return value;
        // A whole value such as 2.0 is printed as "2" and therefore comes back as a JSON integer.
        return nlohmann::json::parse(std::string(buf, end));
    }
    if (value.is_array() || value.is_object()) {
        nlohmann::json out = value;
        for (auto& e : out) e = TidyNumbers(e);
        return out;
    }
    return value;
}

}  // namespace quibo::tiled
