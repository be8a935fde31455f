// Registers the rendering components and assets by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterRenderTypes(TypeRegistry& registry);

}  // namespace wf
