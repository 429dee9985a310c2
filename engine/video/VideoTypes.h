#pragma once
namespace quibo {
/// The video clip loader and the video player component (called by RegisterEngineTypes).
void RegisterVideoTypes();
}  // namespace quibo
