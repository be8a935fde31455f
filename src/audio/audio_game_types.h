// Registers the vehicle sound components by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterGameAudioTypes(TypeRegistry& registry);

}  // namespace wf
