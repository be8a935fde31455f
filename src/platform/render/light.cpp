/*
 * Puts a light on its world's list when enabled, takes it off when disabled, and exposes its
 * settings to a field visitor by name.
 */
#include "platform/render/light.h"

#include "platform/render/render_world.h"
#include "platform/scene/fields.h"

namespace wf {

void Light::VisitFields(FieldVisitor& f) {
  f("Type", type);
  f("Color", color);
  f("Intensity", intensity);
  f("Range", range);
  f("SpotAngle", spotAngle);
  f("InnerSpotRatio", innerSpotRatio);
  f("Shadows", shadows);
}

void Light::OnEnable() { ListAdd(WorldOf(engine()).lights, this); }
void Light::OnDisable() { ListRemove(WorldOf(engine()).lights, this); }

}  // namespace wf
