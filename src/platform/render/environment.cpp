/*
 * Fills the scene's look from a named preset and lets single fields override it. The struct's
 * defaults are the day look, and dusk and night are written over them. Enabled components are
 * listed in the engine's render world.
 */
#include "platform/render/environment.h"

#include "platform/render/render_world.h"
#include "platform/scene/fields.h"

namespace wf {

EnvironmentSettings EnvironmentPreset(const std::string& name) {
  // Starting from fresh defaults means nothing carries over from an earlier preset: going from
  // night to dusk turns the stars off, though dusk doesn't set them.
  EnvironmentSettings s;
  if (name == "dusk") {
    s.skyTop = {0.16f, 0.2f, 0.42f};
    s.skyHorizon = {0.95f, 0.55f, 0.32f};
    s.ground = {0.2f, 0.16f, 0.14f};
    s.ambientIntensity = 0.55f;
    s.fogColor = {0.55f, 0.4f, 0.38f};
    s.fogDensity = 0.006f;
    s.sunSize = 1.6f;
    s.exposure = 1.1f;
    s.sunDirection = {0.2f, -0.15f, 0.95f};
    s.sunColor = {1.0f, 0.55f, 0.3f};
  } else if (name == "night") {
    s.skyTop = {0.01f, 0.015f, 0.05f};
    s.skyHorizon = {0.06f, 0.08f, 0.14f};
    s.ground = {0.02f, 0.02f, 0.025f};
    s.ambientIntensity = 0.35f;
    s.fogColor = {0.04f, 0.05f, 0.08f};
    s.fogDensity = 0.01f;
    s.sunSize = 0.6f;
    s.exposure = 1.3f;
    s.stars = true;
    s.sunDirection = {-0.3f, -0.6f, 0.7f};
    s.sunColor = {0.5f, 0.6f, 0.85f};
  }
  return s;
}

void Environment::VisitFields(FieldVisitor& f) {
  // The preset is applied first, so authored values below adjust it.
  std::string before = preset;
  f("Preset", preset);
  // Only a changed name reloads the preset; otherwise a visitor that merely reads the fields would
  // wipe the adjusted values.
  if (preset != before) settings = EnvironmentPreset(preset);
  f("SkyTop", settings.skyTop);
  f("SkyHorizon", settings.skyHorizon);
  f("Ground", settings.ground);
  f("AmbientIntensity", settings.ambientIntensity);
  f("FogColor", settings.fogColor);
  f("FogDensity", settings.fogDensity);
  f("SunSize", settings.sunSize);
  f("Exposure", settings.exposure);
  f("Stars", settings.stars);
  f("SunDirection", settings.sunDirection);
  f("SunColor", settings.sunColor);
}

void Environment::OnEnable() { ListAdd(WorldOf(engine()).environments, this); }
void Environment::OnDisable() { ListRemove(WorldOf(engine()).environments, this); }

}  // namespace wf
