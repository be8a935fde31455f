// Registers the showroom and menu components by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterFrontendTypes(TypeRegistry& registry);

}  // namespace wf
