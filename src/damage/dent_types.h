// Registers the dent assets and components by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterDentTypes(TypeRegistry& registry);

}  // namespace wf
