/*
 * Starting values, in force until an offering or language choice replaces them.
 */
#include "game/persistence/SceneData.h"

namespace quibo {

bool SceneData::isGoodEnd = false;
bool SceneData::endChosen = false;
std::string SceneData::langCode = "None";

}  // namespace quibo
