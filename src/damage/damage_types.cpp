/*
 * Enters three damage components into the given registry, each under a string that matches its
 * class name.
 */
#include "damage/damage_types.h"

#include "damage/damageable_object.h"
#include "damage/glass_do.h"
#include "damage/moveable_do.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterDamageTypes(TypeRegistry& registry) {
  registry.Component<DamageableObject>("DamageableObject");
  registry.Component<MoveableDO>("MoveableDO");
  registry.Component<GlassDO>("GlassDO");
}

}  // namespace wf
