// Registers the vehicle components and configuration assets by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterVehicleTypes(TypeRegistry& registry);

}  // namespace wf
