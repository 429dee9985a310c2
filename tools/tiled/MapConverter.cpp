/*
 * Turns a parsed map into the JSON of a scene. Convert first reads the map's properties, then
 * indexes ids and names, then places each object that is not geometry, and last fills the save
 * defaults from the placed objects; each pass relies on the ones before it. To place an object,
 * its property names are resolved against the prefab or component the catalog gives for its type,
 * the values are gathered in one Override per component, and the result is tried on the real
 * fields. Geometry objects get no scene entry of their own: their coordinates are copied into the
 * properties that refer to them. Problems found on the way are thrown as MapError with the object
 * and property named.
 */
#include "tools/tiled/MapConverter.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "engine/assets/SceneFile.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Transform.h"
#include "tools/tiled/PrefabCatalog.h"

namespace quibo::tiled {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Names that set the placed object itself rather than one of its components' fields.
bool IsObjectKey(const std::string& n) { return n == "tag" || n == "layer" || n == "active" || n == "z"; }

// The map's "Path" objects, and every object without a type, are geometry for others to refer to.
constexpr const char* kPathType = "Path";

// A list index in a property name; far past any list a level needs, and short of a huge allocation.
constexpr long kMaxIndex = 4096;

// Map pictures are drawn by the build from the converted scene itself, so they cannot exist yet.
bool NamesMapPicture(const json& j) {
    // A search that may only match at position 0 is a prefix test: "art/maps/a.png" passes,
    // "old/art/maps/a.png" does not.
    if (j.is_string()) return j.get<std::string>().rfind("art/maps/", 0) == 0;
    if (j.is_array() || j.is_object())
        for (const auto& e : j)
            if (NamesMapPicture(e)) return true;
    return false;
}

// Takes out the object members whose value is a map picture's name, at any depth. Arrays keep
// their length, since their elements are only searched for objects to clean.
void DropMapPictures(json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end();) {
            // Erasing gives the iterator of the next member, and the other branch steps past the
            // member before going into it, so the loop header must not advance the iterator as
            // well.
            if (it.value().is_string() && NamesMapPicture(it.value())) it = j.erase(it);
            else DropMapPictures(*it++);
        }
    } else if (j.is_array()) {
        for (auto& e : j) DropMapPictures(e);
    }
}

// World units as the engine will hold them (floats), written as the shortest text that reads
// back as that float: 608 px at 64 px a unit is 9.5, not 9.500000000000002, and -0 is 0.
double Round(double v) {
    const float f = static_cast<float>(v);
    if (f == 0.0f) return 0.0;
    if (!std::isfinite(f)) return v;  // past any float: the engine's world bound refuses it by name
    char buf[32];
    // The shortest form is asked for the float, not the double: that is what drops the noise
    // digits. to_chars writes no terminating zero, so the text has to be cut at its end pointer
    // before strtod reads it.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return v;
    return std::strtod(std::string(buf, end).c_str(), nullptr);
}
// For lengths and offsets, which do not depend on the origin. Positions go through WorldX and
// WorldY instead.
double Unit(double pixels, double ppu) { return Round(pixels / ppu); }

// One step below a field. In "items[2].count" the field is items, followed by an index segment 2
// and a key segment "count".
struct Segment {
    bool isIndex = false;
    long index = 0;
    std::string key;
};

// What a property name leads to. "arm/Leg.speed[2]" gives path "arm", component "Leg", field
// "speed" and one index segment 2, provided the child "arm" has a Leg component; Resolve fills it
// in.
struct PropertyTarget {
    std::string path;       // below the prefab root; "" for the root
    std::string component;  // type name
    int componentIndex = 0; // among the target object's components
    std::string field;
    std::vector<Segment> suffix;
    // The component and field to try values on. It always means the whole field, even when the
    // suffix points at an element inside it.
    FieldAt at;
};

// The values gathered for one component of one object below the root. Several properties can add
// to the same entry, even to the same field, as with "points[0]" and "points[1]".
struct Override {
    std::string path;
    std::string component;
    int componentIndex = 0;
    Object* target = nullptr;
    json fields = json::object();
    std::map<std::string, std::string> propertyOf;  // field -> the property that set it, for error lines
};

// Good for one conversion. It keeps a reference to the map and pointers to its objects, so the map
// must outlive it, and the indexes are not cleared: a second Convert would report the first
// object's id as a duplicate.
class Converter {
public:
    Converter(const TiledMap& map, const ConvertOptions& options) : _map(map), _options(options) {
        _ppu = map.tileWidth;
        // Without a given root, the assets are taken to be the folder above the map's own: for
        // "assets/maps/one" that is "assets".
        _assetRoot = options.assetRoot.empty() ? fs::path(map.file).parent_path().parent_path() : fs::path(options.assetRoot);
    }

    // Order matters here. The origin must be known before a position is worked out, and the id and
    // name indexes must be complete before the first Place, because an object may refer to one
    // that comes later in the map.
    json Convert() {
        json scene = json::object();
        for (const auto& p : _map.properties) {
            const std::string where = _map.file + ": map property \"" + p.name + "\"";
            const bool number = p.type == "float" || p.type == "int";
            if (p.name == "fixedDeltaTime" && number) scene["fixedDeltaTime"] = p.value;
            else if (p.name == "originX" && number) _originX = p.value.get<double>() * _ppu;
            else if (p.name == "originY" && number) _originY = p.value.get<double>() * _ppu;
            else if (p.name == "fixedDeltaTime" || p.name == "originX" || p.name == "originY")
                throw MapError(where + ": expected a number");
            else throw MapError(where + ": unknown property (a map takes fixedDeltaTime, originX and originY)");
        }
        for (const auto& o : _map.objects) {
            if (_byId.count(o.id)) throw MapError(Where(o) + ": a second object with this id");
            _byId[o.id] = &o;
        }
        for (const auto& o : _map.objects) {
            const std::string type = TypeOf(o);
            if (IsGeometry(type)) continue;
            // Geometry is left out of the count because it is referred to by its coordinates. A
            // path may therefore share its name with a placed object without making references to
            // that object ambiguous.
            if (!o.name.empty()) ++_nameCount[o.name];
        }
        json objects = json::array();
        std::vector<std::string> types;
        for (const auto& o : _map.objects) {
            const std::string type = TypeOf(o);
            if (IsGeometry(type)) {
                CheckPath(o);
                continue;
            }
            objects.push_back(Place(o, type));
            // Kept in step with the objects array, entry for entry, as the picker pass looks up
            // the type of objects[i] at types[i]. Skipped geometry adds to neither.
            types.push_back(type);
        }
        // Has to wait until every object is placed: the save defaults may sit on an object that
        // comes before the pickers.
        PickerPlacesInSaveDefaults(objects, types);
        scene["objects"] = std::move(objects);
        scene["note"] = "Made by the build from " + fs::path(_map.file).filename().string() +
                        " (quibo-tiled): edit the map, not this file.";
        if (_options.checkWithEngine) CheckWithEngine(scene);
        return scene;
    }

private:
    std::string Where(const TiledObject& o) const {
        return _map.file + ": object " + (o.name.empty() ? "" : "\"" + o.name + "\" ") + "(id " + std::to_string(o.id) + ")";
    }
    std::string Where(const TiledObject& o, const std::string& property) const {
        return Where(o) + ": property \"" + property + "\"";
    }

    // The object's own type wins; otherwise the first "prefab" among the layer properties decides.
    // The search stops there even if that value is empty or not a string, and the object then
    // counts as geometry.
    std::string TypeOf(const TiledObject& o) const {
        if (!o.type.empty()) return o.type;
        for (const auto& p : o.layerProperties)
            if (p.name == "prefab") return p.value.is_string() ? p.value.get<std::string>() : std::string();
        return {};
    }
    static bool IsGeometry(const std::string& type) { return type.empty() || type == kPathType; }

    void CheckPath(const TiledObject& o) const {
        for (const auto& p : o.properties)
            if (p.name != "local")
                throw MapError(Where(o, p.name) + ": unknown property: a path (an object with no type) takes only \"local\"");
            else if (p.type != "bool")
                throw MapError(Where(o, p.name) + ": expected a bool");
    }

    // The properties that apply to an object: its layers' (nearest first), then its own.
    std::vector<std::pair<const TiledProperty*, bool>> PropertiesOf(const TiledObject& o) const {
        std::vector<std::pair<const TiledProperty*, bool>> out;
        std::set<std::string> seen;
        // Names are claimed by the object first, so a layer's property of the same name is
        // dropped. The result is ordered the other way round, layers first, so that the object can
        // refine a layer's value: a layer's size of [1, 2] followed by the object's own "size[1]"
        // = 3 ends as [1, 3].
        for (const auto& p : o.properties)
            if (seen.insert(p.name).second) out.push_back({&p, false});
        std::vector<std::pair<const TiledProperty*, bool>> fromLayers;
        for (const auto& p : o.layerProperties)
            if (p.name != "prefab" && seen.insert(p.name).second) fromLayers.push_back({&p, true});
        fromLayers.insert(fromLayers.end(), out.begin(), out.end());
        return fromLayers;
    }

    struct World {
        double x = 0, y = 0;
    };
    // Rectangles and ellipses are held by a corner and turned about it, while the scene wants
    // their centre, so half the size is rotated and added. A 64 by 32 box at (100, 200) has its
    // centre at (132, 216); turned by 90 degrees, at (84, 232). Other shapes use their own point
    // as it is.
    World PositionOf(const TiledObject& o) const {
        double x = o.x, y = o.y;
        if (o.shape == TiledObject::Shape::Rectangle || o.shape == TiledObject::Shape::Ellipse) {
            const double r = o.rotation * M_PI / 180.0;
            x += o.width / 2 * std::cos(r) - o.height / 2 * std::sin(r);
            y += o.width / 2 * std::sin(r) + o.height / 2 * std::cos(r);
        }
        return {WorldX(x), WorldY(y)};
    }
    // World units from map pixels: the map's origin property says where world (0, 0) lies.
    double WorldX(double px) const { return Round((px - _originX) / _ppu); }
    // Subtracted the other way round from WorldX because map y grows downwards and world y
    // upwards. With the origin at 640 px and 64 px a unit, y = 128 becomes 8.
    double WorldY(double py) const { return Round((_originY - py) / _ppu); }

    json Place(const TiledObject& o, const std::string& type) {
        std::string error;
        bool isComponent = false;
        // This object is a pattern to look up fields on and try values against. What goes into the
        // scene is the JSON built below.
        Object* root = _catalog.Root(type, error, &isComponent);
        if (!root) throw MapError(Where(o) + ": unknown type \"" + type + "\": " + error);
        json desc = json::object();
        // A prefab is placed as an instance; a component type as a plain object holding it.
        if (!isComponent) desc["prefab"] = PrefabCatalog::AssetFor(type);
        if (!o.name.empty() || isComponent) desc["name"] = o.name.empty() ? type : o.name;

        double z = 0;
        std::vector<Override> overrides;
        for (const auto& [prop, fromLayer] : PropertiesOf(o)) {
            const std::string where = Where(o, prop->name) + (fromLayer ? " (from layer \"" + o.layer + "\")" : "");
            if (IsObjectKey(prop->name)) {
                SetObjectKey(desc, z, *prop, where);
                continue;
            }
            PropertyTarget t = Resolve(*root, prop->name, where);
            Override& ov = OverrideFor(overrides, t);
            Assign(ov, t, *prop, o, where);
        }
        // Comes after the properties so that a "points" value given by hand is already there and
        // is kept.
        if (o.shape == TiledObject::Shape::Polygon || o.shape == TiledObject::Shape::Polyline) ShapePoints(o, *root, type, overrides);

        const World p = PositionOf(o);
        // A missing position stands for the origin, and the picker pass reads it that way too. The
        // depth comes from the "z" property, which SetObjectKey hands back instead of writing.
        if (p.x != 0 || p.y != 0 || z != 0) desc["position"] = json::array({p.x, p.y, z});
        // The sign changes because the y axis is flipped: a turn of 30 in the map is -30 in the
        // world.
        if (o.rotation != 0) desc["rotation"] = -o.rotation;

        // Checked once all properties are in, not one by one: a list given as "points[0]",
        // "points[1]" is incomplete until the last of them has been assigned.
        for (auto& ov : overrides)
            for (auto& [field, value] : ov.fields.items()) Check(ov, field, value, o);
        if (isComponent) {
            json component = {{"type", type}};
            for (auto& ov : overrides) component.update(ov.fields);  // the one component, at the root
            desc["components"] = json::array({component});
        } else if (!overrides.empty()) {
            json list = json::array();
            for (auto& ov : overrides)
                list.push_back({{"path", ov.path.empty() ? "." : ov.path}, {"type", ov.component}, {"fields", ov.fields}});
            desc["overrides"] = std::move(list);
        }
        return desc;
    }

    // A new game puts each picker where its save defaults say, so those places are the map's:
    // a picker moved in the editor moves in a new game too, with no list of numbers to keep
    // in step by hand. Written only into save defaults the map gives.
    void PickerPlacesInSaveDefaults(json& objects, const std::vector<std::string>& types) {
        // Points into the objects array, so nothing may be added to or removed from that array
        // while it is in use. If several objects hold save defaults, the last one found is taken.
        json* defaults = nullptr;
        for (auto& d : objects)
            if (d.contains("components"))
                for (auto& c : d["components"])
                    if (c.value("type", "") == "SaveManager" && c.contains("defaultSaveData") && c["defaultSaveData"].is_object())
                        defaults = &c["defaultSaveData"];
        if (!defaults) return;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            std::string error;
            Object* root = _catalog.Root(types[i], error);
            const Component* picker = nullptr;
            for (const auto& c : root->Components())
                if (c->Type() && c->Type()->name == "ItemPicker") picker = c.get();
            if (!picker) continue;
            SaveContext save;
            // The id starts as the prefab's own value and is replaced by an override on the root,
            // or by the field of a component placed directly. The resulting id is the picker's
            // place in the save lists.
            json id = picker->Type()->FindField("id")->write(*picker, save);
            const json& d = objects[i];
            for (const auto& ov : d.value("overrides", json::array()))
                if (ov.value("path", ".") == "." && ov.value("type", "") == "ItemPicker" && ov["fields"].contains("id")) id = ov["fields"]["id"];
            for (const auto& c : d.value("components", json::array()))
                if (c.value("type", "") == "ItemPicker" && c.contains("id")) id = c["id"];
            if (!id.is_number_integer() || id.get<long long>() < 0 || id.get<long long>() >= kMaxIndex) continue;  // the engine refuses it
            const std::size_t slot = static_cast<std::size_t>(id.get<long long>());
            const json position = d.value("position", json::array({0, 0, 0}));
            // Lengthens a list with the filler until the slot exists, then writes the value. Slot
            // 3 in an empty list gives four entries, the first three filler. A null value only
            // lengthens, which is how the states given by the map are left as they were.
            auto set = [&](const char* key, const json& value, const json& filler) {
                json& list = (*defaults)[key];
                if (!list.is_array()) list = json::array();
                while (list.size() <= slot) list.push_back(filler);
                if (!value.is_null()) list[slot] = value;
            };
            set("itemPickerPositionsX", position[0], 0);
            set("itemPickerPositionsY", position[1], 0);
            set("itemPickerStates", nullptr, false);
        }
    }

    void SetObjectKey(json& desc, double& z, const TiledProperty& p, const std::string& where) const {
        if (p.name == "z") {
            if (!p.value.is_number()) throw MapError(where + ": expected a number (the object's depth)");
            z = p.value.get<double>();
        } else if (p.name == "active") {
            if (!p.value.is_boolean()) throw MapError(where + ": expected a bool");
            desc["active"] = p.value;
        } else if (p.name == "tag") {
            if (!p.value.is_string()) throw MapError(where + ": expected a string (a tag of the project)");
            desc["tag"] = p.value;
        } else {  // layer: a name, or a number as scene data allows
            if (!p.value.is_string() && !p.value.is_number_integer()) throw MapError(where + ": expected a layer name");
            desc["layer"] = p.value;
        }
    }

    // Reads a name of the form child/path/Component.field[N].key, where the path, the component
    // and the parts after the field are optional. The names are looked up on the real objects, so
    // a misspelt child, component or field is refused here with the property's name.
    PropertyTarget Resolve(Object& root, const std::string& name, const std::string& where) const {
        PropertyTarget t;
        const std::size_t headEnd = name.find_first_of(".[");
        std::string head = name.substr(0, headEnd);
        std::string rest = headEnd == std::string::npos ? std::string() : name.substr(headEnd);
        // Split at the last slash, so the path may go down several levels: "a/b/speed" looks for
        // the field speed on the child "a/b".
        if (const auto slash = head.rfind('/'); slash != std::string::npos) {
            t.path = head.substr(0, slash);
            head = head.substr(slash + 1);
        }
        if (head.empty()) throw MapError(where + ": unknown property: no field named");
        Object* target = &root;
        if (!t.path.empty()) {
            Transform* tr = root.GetTransform().Find(t.path);
            if (!tr) throw MapError(where + ": unknown property: the prefab has no child \"" + t.path + "\"");
            target = &tr->GetObject();
        }
        const auto& comps = target->Components();
        // "Component.field"?
        int compIndex = -1;
        // A dot after the first name is ambiguous. If the target has a component of that name,
        // what follows is the field; otherwise the name is itself the field and the rest is a key
        // below it, so "size.x" sets x in size.
        if (!rest.empty() && rest[0] == '.')
            for (std::size_t i = 0; i < comps.size(); ++i)
                if (comps[i]->Type() && comps[i]->Type()->name == head) {
                    compIndex = static_cast<int>(i);
                    break;
                }
        if (compIndex >= 0) {
            const std::size_t end = rest.find_first_of(".[", 1);
            t.field = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            rest = end == std::string::npos ? std::string() : rest.substr(end);
            const ComponentType* type = comps[compIndex]->Type();
            t.at = {comps[compIndex].get(), type->FindField(t.field)};
            if (!t.at.field) throw MapError(where + ": unknown property: " + head + " has no field \"" + t.field + "\"");
            t.component = head;
            t.componentIndex = compIndex;
        } else {
            t.field = head;
            // Without a component name, the field must belong to exactly one component of the
            // target. With several, guessing would set the wrong one, so the error lists the full
            // names to choose from.
            std::vector<int> having;
            for (std::size_t i = 0; i < comps.size(); ++i)
                if (comps[i]->Type() && comps[i]->Type()->FindField(head)) having.push_back(static_cast<int>(i));
            if (having.empty())
                throw MapError(where + ": unknown property: no component of " + (t.path.empty() ? "the prefab's root" : "\"" + t.path + "\"") +
                               " has a field \"" + head + "\"");
            if (having.size() > 1) {
                std::string names;
                for (int i : having) names += (names.empty() ? "" : ", ") + comps[i]->Type()->name + "." + head;
                throw MapError(where + ": more than one component has this field: write " + names);
            }
            t.componentIndex = having[0];
            t.component = comps[having[0]]->Type()->name;
            t.at = {comps[having[0]].get(), comps[having[0]]->Type()->FindField(head)};
        }
        // The element or key below the field.
        std::size_t i = 0;
        while (i < rest.size()) {
            Segment s;
            if (rest[i] == '[') {
                const std::size_t close = rest.find(']', i);
                const std::string digits = close == std::string::npos ? "" : rest.substr(i + 1, close - i - 1);
                // The limit of five digits comes before stol, so the number cannot overflow it;
                // the real bound on the index follows.
                if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5)
                    throw MapError(where + ": a list element is written field[N] with N a whole number");
                s.isIndex = true;
                s.index = std::stol(digits);
                if (s.index >= kMaxIndex) throw MapError(where + ": list index " + digits + " is past " + std::to_string(kMaxIndex - 1));
                i = close + 1;
            } else if (rest[i] == '.') {
                const std::size_t end = rest.find_first_of(".[", i + 1);
                s.key = rest.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
                if (s.key.empty()) throw MapError(where + ": an empty key after \".\"");
                i = end == std::string::npos ? rest.size() : end;
            } else {
                throw MapError(where + ": unknown property");
            }
            t.suffix.push_back(std::move(s));
        }
        t.at.component = target->Components()[t.componentIndex].get();
        return t;
    }

    // Entries are matched by component index and not by type name, so two components of one type
    // stay apart. The reference returned lasts only until the next entry is added, since the
    // vector may then move its contents.
    static Override& OverrideFor(std::vector<Override>& list, const PropertyTarget& t) {
        for (auto& ov : list)
            if (ov.path == t.path && ov.componentIndex == t.componentIndex) return ov;
        Override ov;
        ov.path = t.path;
        ov.component = t.component;
        ov.componentIndex = t.componentIndex;
        list.push_back(std::move(ov));
        return list.back();
    }

    // The JSON a property's value may stand for, most literal first.
    std::vector<json> Candidates(const TiledProperty& p, const TiledObject& owner, const std::string& where) const {
        if (p.type == "bool" || p.type == "int" || p.type == "float") return {p.value};
        if (p.type == "object") return {Reference(p.value.get<long long>(), owner, where)};
        const std::string s = p.value.get<std::string>();
        if (p.type == "color") return {Colour(s, where)};
        if (p.type == "file") return {AssetName(s, where)};
        std::vector<json> out{json(s)};
        // Parsed without exceptions: text that is not JSON comes back as discarded and is simply
        // not offered. A quoted string is not offered either, as the raw text already stands as
        // the first candidate.
        json parsed = json::parse(s, nullptr, false);
        if (!parsed.is_discarded() && !parsed.is_string()) out.push_back(parsed);
        json numbers = json::array();
        std::stringstream in(s);
        std::string part;
        while (std::getline(in, part, ',')) {
            char* end = nullptr;
            const double d = std::strtod(part.c_str(), &end);
            while (end && *end == ' ') ++end;
            // One part that is not a finite number rules out the whole list: "1, 2.5" gives [1,
            // 2.5], but "1,,2" and "1,a" give none. A single number is left to the JSON reading
            // above.
            if (part.find_first_not_of(' ') == std::string::npos || !end || *end || !std::isfinite(d)) {
                numbers = nullptr;
                break;
            }
            numbers.push_back(d);
        }
        if (numbers.is_array() && numbers.size() > 1) out.push_back(numbers);
        return out;
    }

    static json Colour(const std::string& s, const std::string& where) {
        if (s.empty()) return nullptr;
        const bool hex = s.size() > 1 && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (s[0] != '#' || !hex || (s.size() != 7 && s.size() != 9)) throw MapError(where + ": \"" + s + "\" is not a colour");
        if (s.size() == 7) return s;
        // The editor writes #AARRGGBB; scene data is #RRGGBB or #RRGGBBAA.
        const std::string alpha = s.substr(1, 2), rgb = s.substr(3);
        // "#80FF0000" splits into alpha 80 and colour FF0000 and becomes "#FF000080". Full alpha
        // is dropped, leaving the six-digit form.
        return alpha == "ff" || alpha == "FF" ? "#" + rgb : "#" + rgb + alpha;
    }

    json AssetName(const std::string& s, const std::string& where) const {
        if (s.empty()) return nullptr;
        // File names in the map are relative to the map's folder, scene names to the asset root.
        // From "assets/maps/one", "../art/a.png" becomes "assets/art/a.png" and then "art/a.png".
        // This works on the text of the paths alone, so whether the file exists is not tested.
        const fs::path full = (fs::path(_map.file).parent_path() / s).lexically_normal();
        const fs::path rel = full.lexically_relative(_assetRoot.lexically_normal());
        const std::string r = rel.generic_string();
        if (rel.empty() || r == "." || r.rfind("..", 0) == 0)
            throw MapError(where + ": \"" + s + "\" is outside the game's assets (" + _assetRoot.generic_string() + ")");
        return r;
    }

    // Geometry is replaced by its coordinates; any other object is referred to by name, so it must
    // have one that no other placed object shares.
    json Reference(long long id, const TiledObject& owner, const std::string& where) const {
        if (id == 0) return nullptr;  // the editor's empty reference
        auto it = _byId.find(static_cast<int>(id));
        if (it == _byId.end()) throw MapError(where + ": refers to object id " + std::to_string(id) + ", which the map does not have");
        const TiledObject& target = *it->second;
        if (IsGeometry(TypeOf(target))) return Geometry(target, owner);
        if (target.name.empty())
            throw MapError(where + ": refers to object id " + std::to_string(id) + ", which has no name to be found by");
        if (_nameCount.at(target.name) > 1)
            throw MapError(where + ": refers to \"" + target.name + "\", a name " + std::to_string(_nameCount.at(target.name)) +
                           " objects of the map share");
        return target.name;
    }

    json Geometry(const TiledObject& path, const TiledObject& owner) const {
        const TiledProperty* local = path.FindProperty("local");
        const bool relative = local && local->value.is_boolean() && local->value.get<bool>();
        // A path marked "local" is given as offsets from the object that refers to it, so the same
        // path yields different numbers for different owners. Otherwise the origin is zero and the
        // points are world positions.
        const World origin = relative ? PositionOf(owner) : World{};
        auto at = [&](double px, double py) { return json::array({Round(WorldX(px) - origin.x), Round(WorldY(py) - origin.y)}); };
        switch (path.shape) {
            case TiledObject::Shape::Point: return at(path.x, path.y);
            case TiledObject::Shape::Polygon:
            case TiledObject::Shape::Polyline: {
                const double r = path.rotation * M_PI / 180.0;
                json pts = json::array();
                for (const auto& p : path.points)
                    pts.push_back(at(path.x + p.x * std::cos(r) - p.y * std::sin(r), path.y + p.x * std::sin(r) + p.y * std::cos(r)));
                return pts;
            }
            default: {
                // Map y grows downwards, so y plus height is the lower edge, and the list is the
                // lower left corner followed by the size. With the origin at 0 and 64 px a unit, a
                // 128 by 64 box at (64, 64) gives [1, -2, 2, 1].
                json corner = at(path.x, path.y + path.height);
                return json::array({corner[0], corner[1], Unit(path.width, _ppu), Unit(path.height, _ppu)});
            }
        }
    }

    void Assign(Override& ov, const PropertyTarget& t, const TiledProperty& p, const TiledObject& owner, const std::string& where) {
        std::vector<json> candidates = Candidates(p, owner, where);
        // Error lines add the index themselves, so an indexed name is cut at its bracket:
        // "arm/points[2]" is kept as "arm/points". The search starts at the last slash to pass
        // over the child path. emplace keeps the first property that touched the field.
        ov.propertyOf.emplace(t.field, t.suffix.empty() ? p.name : p.name.substr(0, p.name.find_first_of("[", p.name.rfind('/') == std::string::npos ? 0 : p.name.rfind('/'))));
        json* slot = &ov.fields[t.field];
        for (const auto& s : t.suffix) {
            if (s.isIndex) {
                // Skipped places are filled with null as a mark for Check. Setting just
                // "points[2]" leaves nulls at 0 and 1, and the object is refused there unless
                // other properties fill them.
                if (!slot->is_array()) *slot = json::array();
                while (static_cast<long>(slot->size()) <= s.index) slot->push_back(nullptr);
                slot = &(*slot)[s.index];
            } else {
                if (!slot->is_object()) *slot = json::object();
                slot = &(*slot)[s.key];
            }
        }
        // An element cannot be tried alone, because the target describes the whole field, so it
        // takes the most literal reading: a string property "5" stays text. A value with just one
        // reading needs no choice; Check tests both cases later.
        if (!t.suffix.empty() || candidates.size() == 1) {
            *slot = candidates.front();
            return;
        }
        // A whole field from a string: the first reading the field takes.
        for (const auto& c : candidates)
            if (NamesMapPicture(c) || TryRead(t.at, c).empty()) {
                *slot = c;
                return;
            }
        // No reading fits, so the complaint shown is the one about the text as it was typed.
        throw MapError(where + ": " + TryRead(t.at, candidates.front()));
    }

    void ShapePoints(const TiledObject& o, Object& root, const std::string& type, std::vector<Override>& overrides) {
        json pts = json::array();
        // These points are relative to the object, so the origin plays no part and only y changes
        // sign. The object's rotation is not applied here, as Place writes it into the scene
        // separately.
        for (const auto& p : o.points) pts.push_back(json::array({Unit(p.x, _ppu), Unit(-p.y, _ppu)}));
        bool any = false;
        const auto& comps = root.Components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            const FieldInfo* f = comps[i]->Type() ? comps[i]->Type()->FindField("points") : nullptr;
            if (!f) continue;
            any = true;
            PropertyTarget t;
            t.component = comps[i]->Type()->name;
            t.componentIndex = static_cast<int>(i);
            Override& ov = OverrideFor(overrides, t);
            if (!ov.fields.contains("points")) ov.fields["points"] = pts;
        }
        if (!any)
            throw MapError(Where(o) + ": a polygon or polyline needs a prefab with a \"points\" field, and \"" + type +
                           "\" has none (place it as a point)");
    }

    void Check(const Override& ov, const std::string& field, const json& value, const TiledObject& o) {
        std::string error;
        Object* root = _catalog.Root(TypeOf(o), error);
        Object* target = ov.path.empty() ? root : &root->GetTransform().Find(ov.path)->GetObject();
        FieldAt at{target->Components()[ov.componentIndex].get(), target->Components()[ov.componentIndex]->Type()->FindField(field)};
        // A list written element by element must have every element.
        std::function<void(const json&, const std::string&)> holes = [&](const json& j, const std::string& name) {
            // Looks for the nulls Assign leaves in lists, at any depth, so that the error names
            // the missing element instead of passing on whatever the field's reader says about a
            // null.
            if (j.is_array())
                for (std::size_t i = 0; i < j.size(); ++i) {
                    if (j[i].is_null()) throw MapError(Where(o, name + "[" + std::to_string(i) + "]") + ": missing (the list has later elements)");
                    holes(j[i], name + "[" + std::to_string(i) + "]");
                }
            else if (j.is_object())
                for (const auto& [k, v] : j.items()) holes(v, name + "." + k);
        };
        // Points taken from the object's shape were set by no property, so they have no entry here
        // and the name is put together from path, component and field.
        auto named = ov.propertyOf.find(field);
        const std::string name = named != ov.propertyOf.end() ? named->second : (ov.path.empty() ? "" : ov.path + "/") + ov.component + "." + field;
        if (value.is_array() || value.is_object()) holes(value, name);
        // The picture does not exist before the build has drawn it, so trying to read the field
        // now would refuse a valid map.
        if (NamesMapPicture(value)) return;
        const std::string complaint = TryRead(at, value);
        if (!complaint.empty()) throw MapError(Where(o, name) + ": " + complaint);
    }

    // Builds the whole scene once and discards it, since only a refusal matters. This can catch
    // faults that testing fields one at a time does not. The pictures are removed from a copy, so
    // the scene that is returned still names them.
    void CheckWithEngine(const json& scene) const {
        json copy = scene;
        DropMapPictures(copy);
        try {
            SceneFile::Build(copy, _map.file, fs::path(_map.file).stem().string());
        } catch (const std::exception& e) {
            throw MapError(_map.file + ": the converted scene is refused: " + e.what());
        }
    }

    const TiledMap& _map;
    ConvertOptions _options;
    double _ppu = 1;
    // Set from the map properties at the start of Convert. Left at zero, the map's top left corner
    // is world (0, 0) and the map extends into negative y.
    double _originX = 0, _originY = 0;  // map pixels
    fs::path _assetRoot;
    // Holds geometry as well as placed objects, as both can be referred to. The pointers lead into
    // the map's own list.
    std::map<int, const TiledObject*> _byId;
    std::map<std::string, int> _nameCount;
    PrefabCatalog _catalog;
};

}  // namespace

json ConvertMap(const TiledMap& map, const ConvertOptions& options) { return Converter(map, options).Convert(); }

}  // namespace quibo::tiled
