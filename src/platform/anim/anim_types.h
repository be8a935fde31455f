// Registers the animation components by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterAnimTypes(TypeRegistry& registry);

}  // namespace wf
