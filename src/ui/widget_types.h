// Registers the in-game widgets by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterWidgetTypes(TypeRegistry& registry);

}  // namespace wf
