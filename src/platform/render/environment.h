// Scene-wide look: sky gradient, sun disc, ambient light, fog and exposure. One active
// Environment component per scene sets them; presets give a day, dusk or night look and
// the authored fields change it from there.
#pragma once

#include <string>

#include "platform/math/color.h"
#include "platform/scene/component.h"

namespace wf {

struct EnvironmentSettings {
  Color skyTop{0.22f, 0.45f, 0.85f};
  Color skyHorizon{0.7f, 0.82f, 0.95f};
  Color ground{0.35f, 0.32f, 0.28f};
  float ambientIntensity = 1.0f;
  Color fogColor{0.7f, 0.8f, 0.92f};
  float fogDensity = 0.004f;  ///< per metre (exponential squared)
  float sunSize = 1.0f;       ///< disc size factor
  float exposure = 1.0f;
  bool stars = false;
  /// Direction the sun's light travels when the scene has no directional light.
  Vec3 sunDirection{0.3f, -0.8f, 0.5f};
  Color sunColor{1.0f, 0.95f, 0.85f};
};

/// "day", "dusk" or "night"; unknown names give the day.
EnvironmentSettings EnvironmentPreset(const std::string& name);

class Environment : public Component {
 public:
  std::string preset = "day";
  EnvironmentSettings settings;

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace wf
