/*
 * Converts mixer groups to names and back, with MixerGroupName as the single table for both
 * directions.
 */
#include "engine/audio/MixerGroup.h"

#include <cstring>

namespace quibo {

const char* MixerGroupName(MixerGroup group) {
    switch (group) {
        case MixerGroup::Master: return "Master";
        case MixerGroup::Music: return "Music";
        case MixerGroup::Effects: return "Effects";
    }
    // Reached only by a value outside the enum.
    return "Master";
}

bool MixerGroupFromName(const char* name, MixerGroup& out) {
    if (!name) return false;
    // Relies on the enumerators running from 0 without gaps.
    for (int g = 0; g < kMixerGroupCount; ++g) {
        if (std::strcmp(name, MixerGroupName(static_cast<MixerGroup>(g))) == 0) {
            out = static_cast<MixerGroup>(g);
            return true;
        }
    }
    return false;
}

}  // namespace quibo
