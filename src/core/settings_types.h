// Registers the game's settings assets by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterSettingsTypes(TypeRegistry& registry);

}  // namespace wf
