#pragma once
namespace quibo {
/// Registers every game component type and game asset loader (idempotent). One line per type.
void RegisterGameTypes();
}  // namespace quibo
