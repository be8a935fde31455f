/*
 * Connects scene colliders to the physics world. Enabling a collider registers it, disabling or
 * destroying it takes it out, and the setters here store their value and then tell the world that
 * the shape changed. The slot pointer is the link: while it is null, a change only updates the
 * fields. Mesh and terrain colliders can also take their geometry from another component on the
 * same object.
 */
#include "platform/physics/collider.h"

#include <cmath>

#include "platform/geometry/height_field.h"
#include "platform/geometry/mesh.h"
#include "platform/geometry/mesh_source.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

Collider::~Collider() {
  // A slot still set here means the collider is registered, so it leaves the world before its
  // memory goes.
  if (slot_) slot_->world->RemoveCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetMaterial(const PhysicsMaterial& m) {
  material_ = m;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (slot_) slot_->world->ColliderChanged(*this);
}

RigidBody* Collider::AttachedRigidbody() const {
  // Once registered, the slot's owner decides, and no owner means static; the search through the
  // parents serves only colliders without a slot.
  if (slot_) return slot_->owner ? slot_->owner->body : nullptr;
  RigidBody* b = object().GetComponentInParent<RigidBody>();
  return b && b->IsActiveAndEnabled() ? b : nullptr;
}

Bounds Collider::WorldBounds() const {
  if (!slot_ || !slot_->hasShape) return Bounds(transform().Position(), Vec3());
  btTransform pose;
  if (slot_->placed) {
    pose = slot_->object->getWorldTransform();
  } else {
    const Transform& t = transform();
    // The right-hand factor applies first, so the shape offset is taken in the object's local
    // frame and then rotated and moved with it.
    pose = btTransform(ToBt(t.Rotation()), ToBt(t.Position())) * slot_->shapeOffset;
  }
  btVector3 mn, mx;
  slot_->shape->getAabb(pose, mn, mx);
  return Bounds::FromMinMax(FromBt(mn), FromBt(mx));
}

void Collider::VisitFields(FieldVisitor& f) {
  f("isTrigger", isTrigger_);
  f("material", material_);
}

void Collider::OnEnable() { WorldOf(*this).AddCollider(*this); }

void Collider::OnDisable() {
  if (slot_) slot_->world->RemoveCollider(*this);
}

void BoxCollider::VisitFields(FieldVisitor& f) {
  Collider::VisitFields(f);
  f("center", center_);
  f("size", size_);
}

void SphereCollider::VisitFields(FieldVisitor& f) {
  Collider::VisitFields(f);
  f("center", center_);
  f("radius", radius_);
}

void CapsuleCollider::VisitFields(FieldVisitor& f) {
  Collider::VisitFields(f);
  f("center", center_);
  f("radius", radius_);
  f("height", height_);
  f("direction", direction_);
  // The visitor may have written any number, so an axis outside 0..2 falls back to y, as in
  // SetDirection.
  if (direction_ < 0 || direction_ > 2) direction_ = 1;
}

void MeshCollider::SetMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  // Clears the record of the built mesh, so setting the same pointer again cannot pass for a shape
  // already built.
  builtMesh_ = nullptr;
  ShapeChanged();
}

bool MeshCollider::AdoptFilterMesh() {
  if (mesh_) return true;
  const MeshSource* source = nullptr;
  for (const auto& c : object().Components())
    if ((source = dynamic_cast<const MeshSource*>(c.get()))) break;
  // The first mesh source found decides; if it has no mesh at the moment, no other component is
  // tried.
  if (!source) return false;
  std::shared_ptr<Mesh> mesh = source->CurrentMesh();
  if (!mesh) return false;
  SetMesh(std::move(mesh));
  return true;
}

void MeshCollider::VisitFields(FieldVisitor& f) {
  Collider::VisitFields(f);
  f("convex", convex_);
  f("mesh", mesh_);
}

void TerrainCollider::SetHeights(int samplesX, int samplesZ, std::vector<float> heights, const Vec3& size) {
  samplesX_ = samplesX;
  samplesZ_ = samplesZ;
  heights_ = std::move(heights);
  size_ = size;
  ShapeChanged();
}

bool TerrainCollider::Source(int& nx, int& nz, const std::vector<float>*& heights, Vec3& size) const {
  // Own heights count only with at least one full cell and enough values: a 3 by 3 grid needs 9.
  // Otherwise the object's height field source is used.
  if (samplesX_ >= 2 && samplesZ_ >= 2 && static_cast<int>(heights_.size()) >= samplesX_ * samplesZ_) {
    nx = samplesX_;
    nz = samplesZ_;
    // Points at the member rather than a copy, so it is good only until the heights are replaced.
    heights = &heights_;
    size = size_;
    return true;
  }
  for (const auto& c : object().Components()) {
    const auto* source = dynamic_cast<const HeightFieldSource*>(c.get());
    if (!source) continue;
    HeightFieldView view;
    if (!source->HeightField(view)) return false;
    nx = view.samplesX;
    nz = view.samplesZ;
    heights = view.heights;
    size = view.size;
    return true;
  }
  return false;
}

float TerrainCollider::SampleHeight(float worldX, float worldZ) const {
  int nx, nz;
  const std::vector<float>* hs;
  Vec3 size;
  if (!Source(nx, nz, hs, size)) return 0.0f;
  const Vec3 origin = transform().Position();
  // World distance becomes grid units: with size.x 100, 11 samples and a point 25 m from the
  // corner, fx is 2.5, halfway between columns 2 and 3.
  const float fx = (worldX - origin.x) / size.x * (nx - 1);
  const float fz = (worldZ - origin.z) / size.z * (nz - 1);
  if (fx < 0 || fz < 0 || fx > nx - 1 || fz > nz - 1) return 0.0f;
  // On the far edge fx equals nx - 1; stepping back one cell gives tx = 1 and keeps x0 + 1 inside
  // the grid.
  const int x0 = std::min(static_cast<int>(fx), nx - 2);
  const int z0 = std::min(static_cast<int>(fz), nz - 2);
  const float tx = fx - x0, tz = fz - z0;
  auto h = [&](int x, int z) { return (*hs)[static_cast<size_t>(z * nx + x)]; };
  // Blends along x on both rows, then along z. Rows giving 0.3 and 0.5 with tz 0.5 yield 0.4,
  // which is 4 m above the origin when size.y is 10.
  const float a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
  const float b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
  return origin.y + (a + (b - a) * tz) * size.y;
}

void TerrainCollider::VisitFields(FieldVisitor& f) {
  Collider::VisitFields(f);
  f("samplesX", samplesX_);
  f("samplesZ", samplesZ_);
  f("size", size_);
  f("heights", heights_);
}

}  // namespace wf
