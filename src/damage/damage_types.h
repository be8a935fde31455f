// Registers the damage components by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterDamageTypes(TypeRegistry& registry);

}  // namespace wf
