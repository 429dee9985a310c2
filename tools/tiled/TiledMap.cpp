/*
 * Reads a map in its XML (.tmx) or JSON (.tmj) form into one TiledMap, so that code using the
 * result need not know which it was. ReadMap picks the reader by file ending; each reader checks
 * the grid, reads the map's own properties, then walks the layers recursively and appends objects
 * in document order. Positions and sizes stay in the map's own units. The two walks mirror each
 * other, so a rule changed in one usually needs the same change in the other. Content with no
 * place in TiledMap, such as tile layers and templates, is refused with a MapError saying where it
 * was found.
 */
#include "tools/tiled/TiledMap.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quibo::tiled {

using json = nlohmann::json;

// The first match wins, and only the object's own properties are searched, not layerProperties.
// The pointer refers into the properties vector and is invalid once that vector changes.
const TiledProperty* TiledObject::FindProperty(const std::string& n) const {
    for (const auto& p : properties)
        if (p.name == n) return &p;
    return nullptr;
}

namespace {

// Gives a.tmx: object "door" (id 7), or a.tmx: object (id 7) when there is no name.
std::string ObjectWhere(const std::string& file, int id, const std::string& name) {
    return file + ": object " + (name.empty() ? "" : "\"" + name + "\" ") + "(id " + std::to_string(id) + ")";
}

double ParseDouble(const std::string& text, const std::string& where, const char* what) {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12px" ends early and is refused.
    // Empty text would end exactly at its own end and needs its own test. strtod also accepts
    // "inf" and "nan" and turns 1e999 into infinity, which isfinite catches.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(d))
        throw MapError(where + ": " + what + " \"" + text + "\" is not a number");
    return d;
}

// A property's value in the form the converter works with, from the text the XML form stores.
json TypedValue(const std::string& type, const std::string& text, const std::string& where) {
    if (type == "string" || type == "file" || type == "color") return text;
    if (type == "bool") {
        if (text == "true") return true;
        if (text == "false") return false;
        throw MapError(where + ": \"" + text + "\" is not true or false");
    }
    // An object property holds the id of the object it points at, so it is read like an int. The
    // base is fixed at 10, so "010" is ten and not an octal eight.
    if (type == "int" || type == "object") {
        char* end = nullptr;
        const long long i = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || end != text.c_str() + text.size()) throw MapError(where + ": \"" + text + "\" is not a whole number");
        return i;
    }
    if (type == "float") return ParseDouble(text, where, "value");
    if (type == "class") throw MapError(where + ": class-typed properties are not read; set each member as its own property");
    throw MapError(where + ": unknown property type \"" + type + "\"");
}

// ---- XML (.tmx) ----

std::vector<TiledProperty> XmlProperties(const tinyxml2::XMLElement* owner, const std::string& where) {
    std::vector<TiledProperty> out;
    const tinyxml2::XMLElement* props = owner->FirstChildElement("properties");
    if (!props) return out;
    for (const auto* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
        TiledProperty prop;
        prop.name = p->Attribute("name") ? p->Attribute("name") : "";
        // The XML form leaves the type out for plain strings.
        prop.type = p->Attribute("type") ? p->Attribute("type") : "string";
        const std::string at = where + ": property \"" + prop.name + "\"";
        // A nested properties element marks a class value whatever the type attribute says, so
        // both signs are tested before a value is looked for.
        if (prop.type == "class" || p->FirstChildElement("properties"))
            throw MapError(at + ": class-typed properties are not read; set each member as its own property");
        // Multi-line strings are stored as the element's text instead of a value attribute.
        const char* value = p->Attribute("value");
        if (!value) value = p->GetText();
        // A property with neither attribute nor text is read as "". That is a valid empty string,
        // but an error for a bool or a number.
        prop.value = TypedValue(prop.type, value ? value : "", at);
        out.push_back(std::move(prop));
    }
    return out;
}

std::vector<TiledPoint> XmlPoints(const char* text, const std::string& where) {
    std::vector<TiledPoint> pts;
    // Points are separated by white space and coordinates by a comma: "0,0 32,0 32,-16" gives
    // three points. In "1,2,3" the second part is "2,3", which ParseDouble refuses. A missing
    // attribute gives an empty list.
    std::istringstream in(text ? text : "");
    std::string pair;
    while (in >> pair) {
        const auto comma = pair.find(',');
        if (comma == std::string::npos) throw MapError(where + ": point \"" + pair + "\" is not x,y");
        pts.push_back({ParseDouble(pair.substr(0, comma), where, "point"), ParseDouble(pair.substr(comma + 1), where, "point")});
    }
    return pts;
}

double XmlNumber(const tinyxml2::XMLElement* e, const char* attr, const std::string& where) {
    const char* v = e->Attribute(attr);
    // An absent attribute counts as 0, as with the width and height of a point object, but one
    // that is present and malformed is refused.
    return v ? ParseDouble(v, where, attr) : 0.0;
}

void XmlLayers(const tinyxml2::XMLElement* parent, const std::string& prefix,
               const std::vector<TiledProperty>& inherited, TiledMap& map) {
    for (const auto* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string kind = e->Name();
        // Layers share their parent with other elements such as tilesets and properties, so
        // unknown names are skipped here and not treated as errors.
        if (kind != "objectgroup" && kind != "group" && kind != "layer" && kind != "imagelayer") continue;
        const std::string name = prefix + (e->Attribute("name") ? e->Attribute("name") : "");
        const std::string where = map.file + ": layer \"" + name + "\"";
        std::vector<TiledProperty> props = XmlProperties(e, where);
        // The layer's own properties go in front of the inherited ones, so a search taking the
        // first match finds the nearest value. With speed 2 on a group and 5 on its layer, the
        // list holds 5, then 2.
        props.insert(props.end(), inherited.begin(), inherited.end());
        if (kind == "layer" || kind == "imagelayer")
            throw MapError(where + ": only object layers are read (draw ground as polygons on an object layer)");
        if (kind == "group") {
            // The recursion happens at the group's place among its siblings, which keeps objects
            // in document order. A layer "Enemies" in the group "Level" is named "Level/Enemies".
            XmlLayers(e, name + "/", props, map);
            continue;
        }
        for (const auto* o = e->FirstChildElement("object"); o; o = o->NextSiblingElement("object")) {
            TiledObject obj;
            obj.id = o->IntAttribute("id", 0);
            obj.name = o->Attribute("name") ? o->Attribute("name") : "";
            const std::string at = ObjectWhere(map.file, obj.id, obj.name);
            if (o->Attribute("template")) throw MapError(at + ": object templates are not read; detach the object from its template");
            if (o->Attribute("gid")) throw MapError(at + ": tile objects are not read; place a point object with a type");
            // Either attribute can carry the object's type; class is looked at only when there is
            // no type attribute.
            if (o->Attribute("type")) obj.type = o->Attribute("type");
            else if (o->Attribute("class")) obj.type = o->Attribute("class");
            obj.x = XmlNumber(o, "x", at);
            obj.y = XmlNumber(o, "y", at);
            obj.width = XmlNumber(o, "width", at);
            obj.height = XmlNumber(o, "height", at);
            obj.rotation = XmlNumber(o, "rotation", at);
            // The shape is given by a child element. An object with none of these children keeps
            // the shape a new TiledObject starts with.
            if (o->FirstChildElement("point")) obj.shape = TiledObject::Shape::Point;
            else if (o->FirstChildElement("ellipse")) obj.shape = TiledObject::Shape::Ellipse;
            else if (const auto* poly = o->FirstChildElement("polygon")) {
                obj.shape = TiledObject::Shape::Polygon;
                obj.points = XmlPoints(poly->Attribute("points"), at);
            } else if (const auto* line = o->FirstChildElement("polyline")) {
                obj.shape = TiledObject::Shape::Polyline;
                obj.points = XmlPoints(line->Attribute("points"), at);
            } else if (o->FirstChildElement("text")) {
                throw MapError(at + ": text objects are not read");
            }
            obj.properties = XmlProperties(o, at);
            obj.layer = name;
            // Each object gets its own copy of the layer's merged properties, so it can be handled
            // later without looking up its layer.
            obj.layerProperties = props;
            map.objects.push_back(std::move(obj));
        }
    }
}

// ---- JSON (.tmj) ----

double JsonNumber(const json& j, const char* key, const std::string& where) {
    if (!j.contains(key)) return 0.0;
    // A missing key counts as 0, but a number written as a string, such as "16", is refused and
    // not converted.
    if (!j[key].is_number()) throw MapError(where + ": " + key + " is not a number");
    const double d = j[key].get<double>();
    if (!std::isfinite(d)) throw MapError(where + ": " + key + " is not a finite number");
    return d;
}

// A value of another type reads as "", the same as a missing key. Callers that need the string
// must therefore check for the empty result or for the exact text they expect.
std::string JsonString(const json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

std::vector<TiledProperty> JsonProperties(const json& owner, const std::string& where) {
    std::vector<TiledProperty> out;
    if (!owner.contains("properties")) return out;
    if (!owner["properties"].is_array()) throw MapError(where + ": properties is not a list");
    for (const auto& p : owner["properties"]) {
        TiledProperty prop;
        prop.name = JsonString(p, "name");
        prop.type = p.contains("type") ? JsonString(p, "type") : "string";
        const std::string at = where + ": property \"" + prop.name + "\"";
        // A missing value becomes null, which matches none of the types below and so is refused.
        const json v = p.value("value", json());
        if (prop.type == "class") throw MapError(at + ": class-typed properties are not read; set each member as its own property");
        // JSON values already have a type, so they are checked here and not parsed from text as in
        // TypedValue. A float accepts a whole number such as 3, but an int refuses 3.0.
        const bool ok = (prop.type == "string" || prop.type == "file" || prop.type == "color") ? v.is_string()
                        : prop.type == "bool"                                              ? v.is_boolean()
                        : prop.type == "int" || prop.type == "object"                      ? v.is_number_integer()
                        : prop.type == "float"                                             ? v.is_number()
                                                                                           : false;
        if (!ok) {
            // An unknown type and a wrong value both arrive here with ok false. This test tells
            // them apart, so that an int holding "5" is reported as a mismatch and not as an
            // unknown type. A type added to the check above must be added here too.
            if (prop.type != "string" && prop.type != "file" && prop.type != "color" && prop.type != "bool" &&
                prop.type != "int" && prop.type != "object" && prop.type != "float")
                throw MapError(at + ": unknown property type \"" + prop.type + "\"");
            throw MapError(at + ": the value does not match its type " + prop.type);
        }
        // Stored as written: a float property of 2 stays a JSON integer here, while the XML reader
        // stores it as a double. Code using the value should accept any number.
        prop.value = v;
        out.push_back(std::move(prop));
    }
    return out;
}

std::vector<TiledPoint> JsonPoints(const json& list, const std::string& where) {
    std::vector<TiledPoint> pts;
    if (!list.is_array()) throw MapError(where + ": points are not a list");
    // A point without x or y gets 0 for that coordinate.
    for (const auto& p : list) pts.push_back({JsonNumber(p, "x", where), JsonNumber(p, "y", where)});
    return pts;
}

void JsonLayers(const json& parent, const std::string& prefix, const std::vector<TiledProperty>& inherited,
                TiledMap& map) {
    // A map or group without the key simply has no layers.
    if (!parent.contains("layers")) return;
    if (!parent["layers"].is_array()) throw MapError(map.file + ": layers is not a list");
    for (const auto& l : parent["layers"]) {
        const std::string kind = JsonString(l, "type");
        const std::string name = prefix + JsonString(l, "name");
        const std::string where = map.file + ": layer \"" + name + "\"";
        std::vector<TiledProperty> props = JsonProperties(l, where);
        // Nearest layer first, the same order as XmlLayers builds.
        props.insert(props.end(), inherited.begin(), inherited.end());
        if (kind == "group") {
            JsonLayers(l, name + "/", props, map);
            continue;
        }
        // Each entry of this list is meant to be a layer, so an unknown or missing type is refused
        // here, unlike in the XML walk, where unrelated elements are passed over.
        if (kind != "objectgroup") throw MapError(where + ": only object layers are read (draw ground as polygons on an object layer)");
        if (!l.contains("objects")) continue;
        for (const auto& o : l["objects"]) {
            TiledObject obj;
            obj.id = o.value("id", 0);
            obj.name = JsonString(o, "name");
            const std::string at = ObjectWhere(map.file, obj.id, obj.name);
            if (o.contains("template")) throw MapError(at + ": object templates are not read; detach the object from its template");
            if (o.contains("gid")) throw MapError(at + ": tile objects are not read; place a point object with a type");
            if (o.contains("text")) throw MapError(at + ": text objects are not read");
            obj.type = o.contains("type") ? JsonString(o, "type") : JsonString(o, "class");
            // An empty type also falls back to class, so the object is left without a type only
            // when neither key gives one.
            if (obj.type.empty()) obj.type = JsonString(o, "class");
            obj.x = JsonNumber(o, "x", at);
            obj.y = JsonNumber(o, "y", at);
            obj.width = JsonNumber(o, "width", at);
            obj.height = JsonNumber(o, "height", at);
            obj.rotation = JsonNumber(o, "rotation", at);
            // Point and ellipse are true/false flags in this form, and false means the same as
            // absent. Polygon and polyline hold the point list itself, so their presence alone
            // decides.
            if (o.value("point", false)) obj.shape = TiledObject::Shape::Point;
            else if (o.value("ellipse", false)) obj.shape = TiledObject::Shape::Ellipse;
            else if (o.contains("polygon")) {
                obj.shape = TiledObject::Shape::Polygon;
                obj.points = JsonPoints(o["polygon"], at);
            } else if (o.contains("polyline")) {
                obj.shape = TiledObject::Shape::Polyline;
                obj.points = JsonPoints(o["polyline"], at);
            }
            obj.properties = JsonProperties(o, at);
            obj.layer = name;
            obj.layerProperties = props;
            map.objects.push_back(std::move(obj));
        }
    }
}

// Needs map.file and the tile size filled in first. Only the width is checked, because it alone
// sets the scale of a world unit. A missing tilewidth has been read as 0 and is refused here as
// well.
void CheckGrid(const TiledMap& map, const std::string& orientation) {
    if (orientation != "orthogonal") throw MapError(map.file + ": the map must be orthogonal, not " + orientation);
    if (map.tileWidth <= 0) throw MapError(map.file + ": tilewidth must be a positive number of pixels (one world unit)");
}

}  // namespace

TiledMap ReadTmx(const std::string& text, const std::string& file) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
        throw MapError(file + ": not a readable map: " + (doc.ErrorStr() ? doc.ErrorStr() : "XML error"));
    const tinyxml2::XMLElement* root = doc.FirstChildElement("map");
    if (!root) throw MapError(file + ": not a map (no <map> element)");
    TiledMap map;
    // Set before anything else is read, because the messages of CheckGrid and XmlLayers start with
    // it.
    map.file = file;
    map.tileWidth = root->IntAttribute("tilewidth", 0);
    map.tileHeight = root->IntAttribute("tileheight", 0);
    // A map that does not state its orientation is taken as orthogonal.
    CheckGrid(map, root->Attribute("orientation") ? root->Attribute("orientation") : "orthogonal");
    map.properties = XmlProperties(root, file);
    XmlLayers(root, "", {}, map);
    return map;
}

TiledMap ReadTmj(const std::string& text, const std::string& file) {
    json j;
    try {
        // The library's own parse exception is turned into a MapError, so malformed text is
        // reported in the same way as by ReadTmx.
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw MapError(file + ": not a readable map: " + e.what());
    }
    // Other JSON documents, including a tileset with its own "type", parse without trouble and are
    // stopped by this test.
    if (!j.is_object() || JsonString(j, "type") != "map") throw MapError(file + ": not a map (no \"type\": \"map\")");
    TiledMap map;
    map.file = file;
    map.tileWidth = j.value("tilewidth", 0);
    map.tileHeight = j.value("tileheight", 0);
    // An orientation that is present but not a string reads as "" and is refused; only an absent
    // one defaults to orthogonal.
    CheckGrid(map, j.contains("orientation") ? JsonString(j, "orientation") : "orthogonal");
    map.properties = JsonProperties(j, file);
    JsonLayers(j, "", {}, map);
    return map;
}

TiledMap ReadMap(const std::string& path) {
    // Binary mode hands the bytes to the parser unchanged, without line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MapError(path + ": cannot open the map");
    std::stringstream ss;
    ss << in.rdbuf();
    // The length test comes first because size() - 4 would wrap around for a shorter path and make
    // compare throw. The match is case-sensitive, and a path with any other ending is read as
    // JSON.
    const bool xml = path.size() >= 4 && path.compare(path.size() - 4, 4, ".tmx") == 0;
    return xml ? ReadTmx(ss.str(), path) : ReadTmj(ss.str(), path);
}

}  // namespace quibo::tiled
