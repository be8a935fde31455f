// Registers the game's input components by name for authored rigs and scenes.
#include "input/user_input.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterGameInputTypes(TypeRegistry& registry) { registry.Component<UserInput>("UserInput"); }

}  // namespace wf
