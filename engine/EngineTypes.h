#pragma once
namespace quibo {
/// Registers every engine module's asset loaders and component types (idempotent). The one
/// place that knows every module: a new module adds its registration line here.
void RegisterEngineTypes();
}  // namespace quibo
