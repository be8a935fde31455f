/*
 * Makes the animation component known to the type registry as "Animator".
 */
#include "platform/anim/anim_types.h"

#include "platform/anim/animator.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterAnimTypes(TypeRegistry& registry) { registry.Component<Animator>("Animator"); }

}  // namespace wf
