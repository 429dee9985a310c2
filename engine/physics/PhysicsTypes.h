#pragma once
namespace quibo {
/// Registers the physics component types and the material loader (idempotent).
void RegisterPhysicsTypes();
}  // namespace quibo
