/*
 * Registers the UI component classes with the type registry, each under a string literal. Nothing
 * is registered until RegisterUiTypes runs. The literals are separate from the C++ class names, so
 * renaming a class does not change the name it is registered under.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace quibo {

void RegisterUiTypes() {
    TypeRegistry::Register<ui::Canvas>("Canvas");
    TypeRegistry::Register<ui::RectTransform>("RectTransform");
    TypeRegistry::Register<ui::Image>("Image");
    TypeRegistry::Register<ui::RawImage>("RawImage");
    TypeRegistry::Register<ui::Text>("Text");
    TypeRegistry::Register<ui::LocalizedText>("LocalizedText");
    TypeRegistry::Register<ui::Button>("Button");
    TypeRegistry::Register<ui::EventTrigger>("EventTrigger");
    TypeRegistry::Register<ui::EventSystem>("EventSystem");
}

}  // namespace quibo
