/*
 * Ties each widget class to the name string the registry knows it by, so the string and the class
 * must be kept in step.
 */
#include "ui/widget_types.h"

#include "platform/scene/registry.h"
#include "ui/keyboard_only.h"
#include "ui/widgets.h"

namespace wf {

void RegisterWidgetTypes(TypeRegistry& registry) {
  registry.Component<DisappearingText>("DisappearingText");
  registry.Component<TargetFrameSwitch>("TargetFrameSwitch");
  registry.Component<QualitySwitch>("QualitySwitch");
  registry.Component<FPSCounter>("FPSCounter");
  registry.Component<KeyboardOnly>("KeyboardOnly");
}

}  // namespace wf
