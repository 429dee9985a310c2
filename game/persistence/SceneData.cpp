#include "game/persistence/SceneData.h"

namespace quibo {

bool SceneData::isGoodEnd = false;
std::string SceneData::langCode = "None";

}  // namespace quibo
