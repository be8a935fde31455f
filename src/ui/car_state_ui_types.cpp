/*
 * Makes CarStateUI known to the type registry under its class name.
 */
#include "ui/car_state_ui_types.h"

#include "platform/scene/registry.h"
#include "ui/car_state_ui.h"

namespace wf {

void RegisterDashboardTypes(TypeRegistry& registry) { registry.Component<CarStateUI>("CarStateUI"); }

}  // namespace wf
