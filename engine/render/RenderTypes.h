#pragma once
namespace quibo {
/// Sprite and material loaders and the drawing components (called by RegisterEngineTypes).
void RegisterRenderTypes();
/// Plugs the window (or the headless render target) and screenshots into the app shell.
void InstallRenderServices();
}  // namespace quibo
