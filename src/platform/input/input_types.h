// Registers the input module's types by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterInputTypes(TypeRegistry& registry);

}  // namespace wf
