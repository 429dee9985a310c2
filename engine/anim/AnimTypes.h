#pragma once
namespace quibo {
/// The animation clip loader and the animation player component (called by RegisterEngineTypes).
void RegisterAnimTypes();
}  // namespace quibo
