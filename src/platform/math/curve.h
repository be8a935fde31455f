// An authored float curve: keys with in and out tangents, cubic Hermite between keys,
// clamped to the first and last key's value outside the key range.
#pragma once

#include <cstddef>
#include <vector>

namespace wf {

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;   ///< slope arriving at the key
  float outTangent = 0.0f;  ///< slope leaving the key
};

class Curve {
 public:
  Curve() = default;
  explicit Curve(std::vector<CurveKey> keys);
  /// Keys with zero tangents except that a straight line between two keys is kept straight.
  static Curve Linear(float t0, float v0, float t1, float v1);
  static Curve Constant(float t0, float t1, float value);

  /// Value at t; 0 for a curve without keys.
  float Evaluate(float t) const;
  const std::vector<CurveKey>& Keys() const { return keys_; }
  void SetKeys(std::vector<CurveKey> keys);
  void AddKey(const CurveKey& key);
  size_t Length() const { return keys_.size(); }

 private:
  std::vector<CurveKey> keys_;  ///< sorted by time
};

}  // namespace wf
