// Light sources. A light shines while its object is active and the component enabled.
#pragma once

#include "platform/math/color.h"
#include "platform/scene/component.h"

namespace wf {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(LightType) { return static_cast<int>(LightType::Point); }

class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color = Color::White();
  float intensity = 1.0f;
  /// Reach of point and spot lights, metres; they fade to nothing at this distance.
  float range = 10.0f;
  /// Full cone angle of a spot light, degrees.
  float spotAngle = 30.0f;
  /// Share of the cone (0..1) with full strength before the edge fades.
  float innerSpotRatio = 0.7f;
  /// Directional lights only: casts the sun's shadow map.
  bool shadows = true;

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace wf
