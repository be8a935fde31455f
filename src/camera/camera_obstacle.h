// Geometry the follow camera must not sit inside although nothing collides with it: the
// foliage of trees and bushes, drawn as part of a mesh with no collider of its own. Each
// connected piece of the chosen submesh of the MeshFilter on this object counts as one round
// volume (its bounding sphere, padded); the camera is pulled in front of the first one between
// the vehicle and itself, as in front of a wall.
#pragma once

#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace wf {

class Engine;

class CameraObstacle : public Component {
 public:
  // Authored.
  /// Submesh of the sibling MeshFilter that holds the foliage; -1: every submesh.
  int Submesh = -1;
  /// Metres added to each piece's radius: the camera's near plane must stay clear too.
  float Padding = 0.3f;

  struct Sphere {
    Vec3 centre;  // local space of this object
    float radius = 0.0f;
  };
  /// The volumes, gathered from the mesh when the component starts.
  const std::vector<Sphere>& Spheres() const { return spheres_; }

  /// Nearest entry of a ray (unit direction) into any volume within maxDistance; false when
  /// none. Volumes the ray starts inside do not count.
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, float& distance) const;
  /// Every enabled obstacle of the engine's scenes.
  static const std::vector<CameraObstacle*>& All(Engine& engine);
  /// The nearest entry over all of them.
  static bool RaycastAll(Engine& engine, const Vec3& origin, const Vec3& direction, float maxDistance,
                         float& distance);

  /// Bounding spheres of the connected pieces of a triangle list (pieces share no vertex).
  static std::vector<Sphere> PieceSpheres(const std::vector<Vec3>& vertices,
                                          const std::vector<uint32_t>& indices);

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void Gather();
  std::vector<Sphere> spheres_;
  bool gathered_ = false;
};

}  // namespace wf
