#pragma once
// The shell's and the apple's shared last act: laid at the offering place, the item hands its
// picture and the ending's shell count over and leaves the foot.
#include "engine/core/Layers.h"

namespace quibo {

class ItemBase;

/// Looks for the offering place within `radius` of `item` (a circle query on `mask`); when the
/// single collider found there is a free offering place, hands the item's sprite and
/// `shellCount` over and detaches the item from its leg. True when the item was offered.
bool TryOffer(ItemBase& item, float radius, LayerMask mask, int shellCount);

}  // namespace quibo
