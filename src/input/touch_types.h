// Registers the on-screen controls by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterTouchTypes(TypeRegistry& registry);

}  // namespace wf
