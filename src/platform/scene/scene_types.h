// Registers the scene module's own types (templates are a built-in asset).
#pragma once

namespace wf {

class TypeRegistry;

void RegisterSceneTypes(TypeRegistry& registry);

}  // namespace wf
