// Number, vector, layer and activation helpers. Clamping returns min when the value is below
// min and max when it is above max, in that order of tests.
#pragma once

#include <cmath>

#include "platform/math/vec.h"
#include "platform/scene/fields.h"

namespace wf {

class Component;

struct MathExtentions {
  static constexpr float Clamp(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
  static constexpr float Clamp(float value, float minValue, float maxValue) {
    return value < minValue ? minValue : (value > maxValue ? maxValue : value);
  }
  static float Abs(float value) { return std::fabs(value); }
  /// Wraps value into the closed range minValue..maxValue (5 in 0..4 gives 0, -1 gives 4).
  /// Requires maxValue >= minValue.
  static int Repeat(int value, int minValue, int maxValue);
};

struct VectorExtentions {
  /// The vector with y set to 0.
  static constexpr Vec3 ZeroHeight(const Vec3& v) { return {v.x, 0.0f, v.z}; }
  /// One step of a first-order follow with rate `speed` over `time` seconds towards a target
  /// that moved linearly from targetOldPos to targetCurrentPos: the exact solution, so the
  /// follower lags by the same amount at any frame rate. Requires time * speed > 0.
  static float SuperSmoothLerp(float currentPos, float targetOldPos, float targetCurrentPos, float time,
                               float speed);
  static Vec3 SuperSmoothLerp(const Vec3& currentPos, const Vec3& targetOldPos, const Vec3& targetCurrentPos,
                              float time, float speed);
};

struct MaskExtentions {
  /// True when bit `layer` (0..31) of the set is set.
  static constexpr bool LayerInMask(LayerSet mask, int layer) { return mask.Contains(layer); }
};

struct OtherExtentions {
  /// Activates or deactivates the object that carries the component.
  static void SetActive(Component& component, bool value);
};

}  // namespace wf
