#pragma once
namespace quibo {
/// The UI components: canvas, rect transforms, images, texts, buttons, triggers and the
/// event system (called by RegisterEngineTypes).
void RegisterUiTypes();
}  // namespace quibo
