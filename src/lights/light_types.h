// Registers the vehicle lights by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterLightTypes(TypeRegistry& registry);

}  // namespace wf
