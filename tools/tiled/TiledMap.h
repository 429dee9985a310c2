#pragma once
// A level map as the map editor saves it, read into plain data: its tile size, its own
// properties and every object of its object layers in document order (the order the editor
// lists them, which is the order the scene gets them). Reads the XML form (.tmx) with tinyxml2
// and the JSON form (.tmj, .json) with nlohmann-json; both give the same TiledMap.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace quibo::tiled {

/// A map that cannot be converted: one line naming the map, the object and the property.
struct MapError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// One custom property. `type` is the editor's: "string", "int", "float", "bool", "color",
/// "file" or "object"; `value` holds a JSON string, number or boolean (an object's id for "object").
struct TiledProperty {
    std::string name;
    std::string type = "string";
    nlohmann::json value;
};

struct TiledPoint {
    double x = 0, y = 0;
};

struct TiledObject {
    enum class Shape { Rectangle, Point, Ellipse, Polygon, Polyline };
    int id = 0;
    std::string name;
    std::string type;  // the editor's "type" or "class": the prefab's name
    double x = 0, y = 0, width = 0, height = 0;
    double rotation = 0;  // degrees, clockwise on screen
    Shape shape = Shape::Rectangle;
    std::vector<TiledPoint> points;  // polygon and polyline points, relative to (x, y)
    std::vector<TiledProperty> properties;
    std::string layer;  // the object layer's name, group names before it ("Group/Layer")
    std::vector<TiledProperty> layerProperties;  // the layer's own, then its groups' (nearest first)

    const TiledProperty* FindProperty(const std::string& name) const;
};

struct TiledMap {
    std::string file;  // as given, for error lines
    int tileWidth = 0, tileHeight = 0;
    std::vector<TiledProperty> properties;
    std::vector<TiledObject> objects;
};

/// Reads a map by its extension (.tmx, else JSON). Throws MapError, naming the file.
TiledMap ReadMap(const std::string& path);
TiledMap ReadTmx(const std::string& text, const std::string& file);
TiledMap ReadTmj(const std::string& text, const std::string& file);

}  // namespace quibo::tiled
