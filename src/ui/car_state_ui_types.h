// Registers the dashboard by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterDashboardTypes(TypeRegistry& registry);

}  // namespace wf
