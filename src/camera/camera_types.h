// Registers the camera components and presets by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterCameraTypes(TypeRegistry& registry);

}  // namespace wf
