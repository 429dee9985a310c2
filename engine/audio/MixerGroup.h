#pragma once
#include <cstdint>

namespace quibo {

/// Where a channel's sound is summed. Music and Effects each have a volume of their own;
/// Master scales everything, and a channel routed to Master skips the group stage.
enum class MixerGroup : std::uint8_t { Master = 0, Music = 1, Effects = 2 };

inline constexpr int kMixerGroupCount = 3;

/// "Master", "Music", "Effects"; for scene data and log lines.
const char* MixerGroupName(MixerGroup group);
/// Case-sensitive inverse of MixerGroupName; false (and `out` untouched) for unknown names.
bool MixerGroupFromName(const char* name, MixerGroup& out);

}  // namespace quibo
