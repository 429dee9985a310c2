#pragma once
namespace quibo {
/// The prefab loader: scene data's templates as assets (called by RegisterEngineTypes).
void RegisterAssetTypes();
}  // namespace quibo
