// Registers the vehicle effects by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterEffectsTypes(TypeRegistry& registry);

}  // namespace wf
