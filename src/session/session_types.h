// Registers the game controller and the player rig's root component by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterSessionTypes(TypeRegistry& registry);

}  // namespace wf
