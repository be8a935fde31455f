// Registers the interface elements (canvas, images, text, buttons, event system) by name.
#pragma once

namespace wf {

class TypeRegistry;

void RegisterCanvasTypes(TypeRegistry& registry);

}  // namespace wf
