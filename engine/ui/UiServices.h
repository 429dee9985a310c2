#pragma once
namespace quibo {
/// Draws every scene's UI over its world: the UI's renderer as the render system's overlay,
/// made on the first drawn frame and dropped whenever the display goes.
void InstallUiServices();
}  // namespace quibo
