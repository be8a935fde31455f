// Registers every component and asset type of the game by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterGameTypes(TypeRegistry& registry);

}  // namespace wf
