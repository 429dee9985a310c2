#pragma once
// Turns a level map into the scene file the engine loads. What a map means:
//
// - One tile is one world unit (the map's tile width in pixels); map y grows downward, world y
//   upward; world (0, 0) is the map's top-left corner, or the tile the map properties originX
//   and originY name. Objects keep the order of their layers and of the objects inside each layer.
// - Every object's type names a prefab ("ItemPicker" is prefabs/ItemPicker.json,
//   "World/Door" is prefabs/World/Door.json; a component type that no prefab's name hides,
//   "SaveManager", places a plain object with that one component, named after the type unless
//   the object has a name); an object layer's "prefab" property is the type
//   of its objects that have none. A point object stands where the point is, a rectangle or an
//   ellipse at its centre, a polygon or polyline at its origin, and a polygon's or polyline's
//   points (relative to that origin) fill every "points" field of the prefab root's components.
// - An object's custom properties set the prefab's fields: "field" on the one root component
//   that has it, "Component.field", "Child/Path/Component.field" below the root; "field[2]" and
//   "field[0].key" set an element of a list or a key of a record ("onDeath[0].target").
//   "tag", "layer", "active" and "z" set the object itself. A layer's properties are defaults
//   for its objects.
// - Values: a string may also be JSON ("[1, 2]") or comma-separated numbers ("240, 560"),
//   whichever the field takes; a colour is written as the engine's "#RRGGBB[AA]"; a file is
//   named from the asset root. An object reference names the object it points at, unless that
//   object has no type (or the type "Path"): then it is geometry and gives its points (a
//   polyline or polygon), its [x, y] (a point) or its [x, bottom, width, height] (a rectangle),
//   in world units, or relative to the referring object when the path's own "local" is true.
// - The save defaults of the map's SaveManager get each picker's place as its new-game position.
//
// Anything wrong is refused with one MapError line naming the map, the object and the property.
#include <nlohmann/json.hpp>
#include <string>

#include "tools/tiled/TiledMap.h"

namespace quibo::tiled {

struct ConvertOptions {
    /// The folder that "file" properties are named from (the game's assets/); empty: the
    /// folder above the map's own.
    std::string assetRoot;
    /// Builds the converted scene through the engine as the game would and refuses what the
    /// engine refuses (bad values, component checks, references that do not resolve).
    bool checkWithEngine = true;
};

/// Requires the game's component types registered and the project settings loaded.
nlohmann::json ConvertMap(const TiledMap& map, const ConvertOptions& options = {});

}  // namespace quibo::tiled
