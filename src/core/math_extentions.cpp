#include "core/math_extentions.h"

#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace wf {

int MathExtentions::Repeat(int value, int minValue, int maxValue) {
  const int range = maxValue - minValue + 1;
  // An empty range (max below min) has no value to land on; the stepping would never end.
  if (range <= 0) return minValue;
  // Repeated steps as authored; far-off values are brought close first so a huge input does
  // not loop for long. The result is the same.
  if (range > 0 && (value < minValue - range || value > maxValue + range)) {
    const int offset = ((value - minValue) % range + range) % range;
    return minValue + offset;
  }
  while (value < minValue || value > maxValue) {
    if (value < minValue)
      value += range;
    else if (value > maxValue)
      value -= range;
  }
  return value;
}

float VectorExtentions::SuperSmoothLerp(float currentPos, float targetOldPos, float targetCurrentPos,
                                        float time, float speed) {
  const float d = time * speed;
  const float f = (targetCurrentPos - targetOldPos) / d;
  return targetCurrentPos - f + (currentPos - targetOldPos + f) * std::exp(-d);
}

Vec3 VectorExtentions::SuperSmoothLerp(const Vec3& c, const Vec3& o, const Vec3& t, float time, float speed) {
  return {SuperSmoothLerp(c.x, o.x, t.x, time, speed), SuperSmoothLerp(c.y, o.y, t.y, time, speed),
          SuperSmoothLerp(c.z, o.z, t.z, time, speed)};
}

void OtherExtentions::SetActive(Component& component, bool value) { component.object().SetActive(value); }

}  // namespace wf
