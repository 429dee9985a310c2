#pragma once
// The map editor's project file (assets/maps/quibo.tiled-project): one class per prefab (and per
// component type a map may place alone), with the fields of the prefab root's components as its
// members (name, editor type, the prefab's own value), so that a designer picks types and
// property names from lists. Made from the prefabs as the game builds them; a test keeps the
// checked-in file current.
#include <string>

namespace quibo::tiled {

/// The project file's text. Requires the game's component types registered.
std::string MakeProject();

}  // namespace quibo::tiled
