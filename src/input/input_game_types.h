// Registers the game's input components by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterGameInputTypes(TypeRegistry& registry);

}  // namespace wf
