/*
 * Builds each editor class by reading default values off live prefab roots. MakeProject asks one
 * PrefabCatalog for the root of each type, walks the fields of its typed components and hands each
 * to Member, which writes the field to JSON and picks the editor type from the result. Member also
 * test-reads values into that same component, so it must put the original back before returning.
 * Ordered JSON keeps keys in the order they are assigned.
 */
#include "tools/tiled/TiledProject.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/ComponentType.h"
#include "tools/tiled/PrefabCatalog.h"

namespace quibo::tiled {

using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

namespace {

// Longer defaults (a whole save record, a long list) are left for the prefab to supply.
constexpr std::size_t kLongestShownDefault = 120;

// Names a field may not use bare as a member; MakeProject puts the component's name before them.
bool IsObjectKey(const std::string& n) { return n == "tag" || n == "layer" || n == "active" || n == "z"; }

// Takes four channels in red, green, blue, alpha order and puts alpha first: [1, 0.5, 0, 1] gives
// "#ffff8000". Channels are clamped to 0..1, and one that is not a number counts as 0.
std::string EditorColour(const json& rgba) {
    auto byte = [](const json& v) {
        const double d = v.is_number() ? v.get<double>() : 0.0;
        return static_cast<int>(d <= 0 ? 0 : d >= 1 ? 255 : d * 255 + 0.5);
    };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(rgba[3]), byte(rgba[0]), byte(rgba[1]), byte(rgba[2]));
    return buf;
}

ojson Member(const std::string& name, const FieldAt& at) {
    SaveContext save;
    const json raw = at.field->write(*at.component, save);
    const json value = TidyNumbers(raw);
    bool isReference = false;
    TryRead(at, "#", &isReference);
    // An empty result means the text was accepted. Four elements alone do not make a colour, so
    // the field itself must also take one.
    const bool isColour = value.is_array() && value.size() == 4 && TryRead(at, "#ff0000").empty();
    TryRead(at, value);  // the scratch prefab keeps its own value
    ojson m;
    m["name"] = name;
    if (isReference) {
        m["type"] = "object";
        m["value"] = 0;
    } else if (isColour) {
        m["type"] = "color";
        m["value"] = EditorColour(value);
    } else if (value.is_boolean()) {
        m["type"] = "bool";
        m["value"] = value;
    } else if (raw.is_number_float()) {
        // Tested on the untidied value, so a float field whose default is a whole number stays
        // "float" whatever tidying made of it.
        m["type"] = "float";
        m["value"] = value.get<double>();
    } else if (raw.is_number()) {
        m["type"] = "int";
        m["value"] = value;
    } else if (value.is_string()) {
        m["type"] = "string";
        m["value"] = value;
    } else {
        // Lists and records are written as JSON text ("[1, 2]") or as "name[0]" properties.
        const std::string text = value.is_null() ? "" : value.dump();
        m["type"] = "string";
        // The member is still listed when its text is too long, only with an empty value.
        m["value"] = text.size() <= kLongestShownDefault ? text : "";
    }
    return m;
}

}  // namespace

std::string MakeProject() {
    PrefabCatalog catalog;
    ojson types = ojson::array();
    // Ids follow list order: Path takes 1 and the first catalogue type 2, so a type added in the
    // middle shifts those after it.
    int id = 1;
    {
        ojson path;
        path["id"] = id++;
        path["name"] = "Path";
        path["type"] = "class";
        path["useAs"] = {"object"};
        path["color"] = "#ff3b8ee0";
        path["drawFill"] = false;
        path["members"] = ojson::array({{{"name", "local"}, {"type", "bool"}, {"value", false}}});
        types.push_back(path);
    }
    std::vector<std::string> all = PrefabCatalog::AllTypes();
    for (const std::string& c : PrefabCatalog::ComponentTypes()) all.push_back(c);
    for (const std::string& type : all) {
        std::string error;
        Object* root = catalog.Root(type, error);
        if (!root) throw std::runtime_error(error);
        // A field two root components share is written with its component's name.
        std::map<std::string, int> count;
        // Counted in full before any member is named, since the first of two sharing fields needs
        // its prefix too.
        for (const auto& c : root->Components())
            if (c->Type())
                for (const auto& f : c->Type()->fields) ++count[f.name];
        ojson members = ojson::array();
        for (const auto& c : root->Components()) {
            if (!c->Type()) continue;
            for (const auto& f : c->Type()->fields) {
                // With "speed" in components A and B, the members are "A.speed" and "B.speed"; a
                // lone "speed" stays bare, but a lone "z" does not.
                const bool bare = count[f.name] == 1 && !IsObjectKey(f.name);
                members.push_back(Member(bare ? f.name : c->Type()->name + "." + f.name, {c.get(), &f}));
            }
        }
        ojson t;
        t["id"] = id++;
        t["name"] = type;
        t["type"] = "class";
        t["useAs"] = {"object"};
        t["color"] = "#ffa0a0a4";
        t["drawFill"] = true;
        t["members"] = std::move(members);
        types.push_back(std::move(t));
    }
    ojson project;
    project["automappingRulesFile"] = "";
    project["commands"] = ojson::array();
    project["compatibilityVersion"] = 1100;
    project["extensionsPath"] = "extensions";
    project["folders"] = {"."};
    project["properties"] = ojson::array();
    project["propertyTypes"] = std::move(types);
    return project.dump(4) + "\n";
}

}  // namespace quibo::tiled
