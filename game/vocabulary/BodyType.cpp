/*
 * Turns a slot value into its name, checking the range first.
 */
#include "game/vocabulary/BodyType.h"

namespace quibo {

const char* BodyTypeName(BodyType type) {
    int i = static_cast<int>(type);
    return (i >= 0 && i < kBodyTypeCount) ? detail::kBodySlotNames[i] : "";
}

}  // namespace quibo
