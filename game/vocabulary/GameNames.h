#pragma once
// The tags, layers and object names the game's code compares or looks up. Layers are looked
// up by name each time (Layers::NameToLayer), so a name the project lacks simply never matches.
namespace quibo::names {

// Layers
inline constexpr const char* kItemPickerLayer = "ItemPicker";
inline constexpr const char* kWaterLayer = "Water";
inline constexpr const char* kHintBoardLayer = "HintBoard";
inline constexpr const char* kSpikeLayer = "Spike";
inline constexpr const char* kQuiboBodyLayer = "QuiboBody";
inline constexpr const char* kLegLayer = "Leg";
inline constexpr const char* kObstacleLayer = "Obstacle";
inline constexpr const char* kVineLayer = "Vine";
inline constexpr const char* kFireLayer = "Fire";
inline constexpr const char* kButtonLayer = "Button";
inline constexpr const char* kStoneLayer = "Stone";

// Tags
inline constexpr const char* kLegTag = "Leg";
inline constexpr const char* kAntennaTag = "Antenna";
inline constexpr const char* kHintsTag = "Hints";
inline constexpr const char* kMapTag = "Map";
inline constexpr const char* kSlippyTag = "Slippy";
inline constexpr const char* kBulletTag = "Bullet";
inline constexpr const char* kApplePlaceTag = "ApplePlace";
inline constexpr const char* kTargetTag = "Target";

// Object names
inline constexpr const char* kChestPickerName = "Chest";
inline constexpr const char* kPlayerInputName = "PlayerInput";

}  // namespace quibo::names
