/*
 * Binds each interface component class to the name it is registered under.
 */
#include "platform/ui/canvas_types.h"

#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/fit_on_screen.h"
#include "platform/ui/graphic.h"
#include "platform/ui/orientation_layout.h"
#include "platform/ui/world_text.h"

namespace wf {

void RegisterCanvasTypes(TypeRegistry& registry) {
  registry.Component<Canvas>("Canvas");
  registry.Component<OrientationLayout>("OrientationLayout");
  registry.Component<FitOnScreen>("FitOnScreen");
  // The second argument is an execution order, as the EventSystem line shows: -2000 comes ahead of
  // its -1000 and of the default 0.
  registry.Component<RectTransform>("RectTransform", -2000);
  registry.Component<Image>("Image");
  registry.Component<Text>("Text");
  registry.Component<Button>("Button");
  registry.Component<EventSystem>("EventSystem", EventSystem::kExecutionOrder);
  registry.Component<WorldText>("WorldText");
}

}  // namespace wf
