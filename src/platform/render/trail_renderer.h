// Trails: a ribbon through the points an object passed, each fading over `time` seconds.
// Ground alignment lays the ribbon flat (skid marks); view alignment turns it to the camera.
#pragma once

#include <vector>

#include "platform/math/color.h"
#include "platform/math/vec.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace wf {

enum class TrailAlignment { View = 0, Ground = 1 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(TrailAlignment) { return static_cast<int>(TrailAlignment::Ground); }

class TrailRenderer : public Component {
 public:
  float time = 5.0f;         ///< seconds a point lives
  float startWidth = 0.25f;  ///< metres, at the newest point
  float endWidth = 0.25f;    ///< metres, at the oldest point
  Color startColor{0.05f, 0.05f, 0.05f, 0.8f};
  Color endColor{0.05f, 0.05f, 0.05f, 0.0f};
  float minVertexDistance = 0.1f;
  bool emitting = true;
  TrailAlignment alignment = TrailAlignment::Ground;
  BlendMode blend = BlendMode::Transparent;

  struct Point {
    Vec3 position;   ///< world space
    float born = 0;  ///< game time
  };

  /// Removes every point.
  void Clear();
  int PositionCount() const { return static_cast<int>(points_.size()); }
  Vec3 GetPosition(int i) const { return points_[static_cast<size_t>(i)].position; }
  const std::vector<Point>& Points() const { return points_; }
  /// Adds the object's position if emitting and far enough from the last point, and drops
  /// expired points. LateUpdate calls it each frame.
  void Advance();

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  std::vector<Point> points_;
};

}  // namespace wf
