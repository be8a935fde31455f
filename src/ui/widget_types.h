// Registers the in-game widgets by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterGameUiTypes(TypeRegistry& registry);

}  // namespace wf
