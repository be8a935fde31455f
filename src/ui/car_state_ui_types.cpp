// Registers the dashboard's component type by name.
#include "platform/scene/registry.h"
#include "ui/car_state_ui.h"

namespace wf {

void RegisterDashboardTypes(TypeRegistry& registry) { registry.Component<CarStateUI>("CarStateUI"); }

}  // namespace wf
