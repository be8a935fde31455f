// Colliders: the shapes of scene objects in the physics world.
//
// A collider belongs to the nearest enabled RigidBody on its object or an ancestor; the
// colliders of one body form its compound shape. A collider without a body is static.
// Triggers never push anything: they report OnTriggerEnter/Exit for the colliders that
// overlap them. Scale of the object is baked into the shape when it is built.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/bounds.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/component.h"

namespace wf {

class Mesh;
class RigidBody;
class PhysicsWorld;
struct ColliderSlot;

class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Mesh, Terrain };

  explicit Collider(Kind kind) : kind_(kind) {}
  ~Collider() override;

  Kind GetKind() const { return kind_; }

  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);

  const PhysicsMaterial& Material() const { return material_; }
  void SetMaterial(const PhysicsMaterial& m);

  /// The body this collider is part of, or nullptr for a static collider.
  RigidBody* AttachedRigidbody() const;

  /// World-space box around the collider as last built (empty box when not in a world).
  Bounds WorldBounds() const;

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;

  // Used by the physics world.
  ColliderSlot* Slot() const { return slot_; }
  void SetSlot(ColliderSlot* s) { slot_ = s; }

 protected:
  /// Geometry changed: the world rebuilds the shape before the next step.
  void ShapeChanged();

 private:
  Kind kind_;
  bool isTrigger_ = false;
  PhysicsMaterial material_;
  ColliderSlot* slot_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Kind::Box) {}
  /// Centre in the object's local space, metres.
  const Vec3& Center() const { return center_; }
  void SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
  }
  /// Full edge lengths in the object's local space, metres.
  const Vec3& Size() const { return size_; }
  void SetSize(const Vec3& s) {
    size_ = s;
    ShapeChanged();
  }
  void VisitFields(FieldVisitor& f) override;

 private:
  Vec3 center_;
  Vec3 size_ = Vec3::One();
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Kind::Sphere) {}
  const Vec3& Center() const { return center_; }
  void SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
  }
  /// Metres, scaled by the largest axis of the object's scale.
  float Radius() const { return radius_; }
  void SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
  }
  void VisitFields(FieldVisitor& f) override;

 private:
  Vec3 center_;
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Kind::Capsule) {}
  const Vec3& Center() const { return center_; }
  void SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
  }
  float Radius() const { return radius_; }
  void SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
  }
  /// Total height including both caps, metres.
  float Height() const { return height_; }
  void SetHeight(float h) {
    height_ = h;
    ShapeChanged();
  }
  /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
  int Direction() const { return direction_; }
  void SetDirection(int d) {
    direction_ = d < 0 || d > 2 ? 1 : d;
    ShapeChanged();
  }
  void VisitFields(FieldVisitor& f) override;

 private:
  Vec3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

/// A triangle mesh (static colliders) or its convex hull (convex set, or on a moving body).
/// The shape follows its mesh: when the mesh's version changes the shape is rebuilt before
/// the next step. Hulls of large meshes use a reduced point set. Without a mesh of its own
/// it takes the mesh of a MeshFilter on the same object.
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(Kind::Mesh) {}
  const std::shared_ptr<Mesh>& SharedMesh() const { return mesh_; }
  /// Sets the mesh (nullptr clears the shape). Setting the same mesh again rebuilds it.
  void SetMesh(std::shared_ptr<Mesh> mesh);
  bool Convex() const { return convex_; }
  void SetConvex(bool c) {
    convex_ = c;
    ShapeChanged();
  }
  void VisitFields(FieldVisitor& f) override;

  // Used by the world: the mesh version the current shape was built from.
  uint64_t BuiltVersion() const { return builtVersion_; }
  void SetBuiltVersion(uint64_t v) { builtVersion_ = v; }
  const Mesh* BuiltMesh() const { return builtMesh_; }
  void SetBuiltMesh(const Mesh* m) { builtMesh_ = m; }
  /// Takes the MeshFilter's mesh when none was set; true when a mesh is set afterwards.
  bool AdoptFilterMesh();

 private:
  std::shared_ptr<Mesh> mesh_;
  bool convex_ = false;
  uint64_t builtVersion_ = 0;
  const Mesh* builtMesh_ = nullptr;
};

/// A height field over a grid whose corner is the object's position: x runs 0..size.x and
/// z runs 0..size.z; heights are 0..1 fractions of size.y. Without heights of its own it uses
/// the Terrain on the same object (and follows changes of its heights).
class TerrainCollider : public Collider {
 public:
  TerrainCollider() : Collider(Kind::Terrain) {}
  /// samplesX × samplesZ heights in 0..1, row-major with x fastest: heights[z * samplesX + x].
  void SetHeights(int samplesX, int samplesZ, std::vector<float> heights, const Vec3& size);
  int SamplesX() const { return samplesX_; }
  int SamplesZ() const { return samplesZ_; }
  const std::vector<float>& Heights() const { return heights_; }
  const Vec3& TerrainSize() const { return size_; }
  /// Height of the surface in world metres at a world (x, z), bilinear; 0 outside.
  float SampleHeight(float worldX, float worldZ) const;
  void VisitFields(FieldVisitor& f) override;

  // Used by the world: the terrain data the shape was built from.
  const void* BuiltSource() const { return builtSource_; }
  void SetBuiltSource(const void* p) { builtSource_ = p; }
  /// The grid to build from: its own heights, else the Terrain's. False when there is none.
  bool Source(int& samplesX, int& samplesZ, const std::vector<float>*& heights, Vec3& size) const;

 private:
  const void* builtSource_ = nullptr;
  int samplesX_ = 0, samplesZ_ = 0;
  std::vector<float> heights_;
  Vec3 size_{100, 10, 100};
};

}  // namespace wf
