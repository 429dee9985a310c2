#pragma once
namespace quibo {
/// Registers the engine's asset loaders and component types (idempotent). Each engine module
/// adds its own registration line here.
void RegisterEngineTypes();
}  // namespace quibo
