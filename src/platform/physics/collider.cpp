#include "platform/physics/collider.h"

#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

Collider::~Collider() {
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
  if (direction_ < 0 || direction_ > 2) direction_ = 1;
}

void MeshCollider::SetMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  builtMesh_ = nullptr;
  ShapeChanged();
}

void MeshCollider::VisitFields(FieldVisitor& f) {
  Collider::VisitFields(f);
  f("convex", convex_);
}

void TerrainCollider::SetHeights(int samplesX, int samplesZ, std::vector<float> heights, const Vec3& size) {
  samplesX_ = samplesX;
  samplesZ_ = samplesZ;
  heights_ = std::move(heights);
  size_ = size;
  ShapeChanged();
}

float TerrainCollider::SampleHeight(float worldX, float worldZ) const {
  if (samplesX_ < 2 || samplesZ_ < 2) return 0.0f;
  const Vec3 origin = transform().Position();
  const float fx = (worldX - origin.x) / size_.x * (samplesX_ - 1);
  const float fz = (worldZ - origin.z) / size_.z * (samplesZ_ - 1);
  if (fx < 0 || fz < 0 || fx > samplesX_ - 1 || fz > samplesZ_ - 1) return 0.0f;
  const int x0 = std::min(static_cast<int>(fx), samplesX_ - 2);
  const int z0 = std::min(static_cast<int>(fz), samplesZ_ - 2);
  const float tx = fx - x0, tz = fz - z0;
  auto h = [&](int x, int z) { return heights_[static_cast<size_t>(z * samplesX_ + x)]; };
  const float a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
  const float b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
  return origin.y + (a + (b - a) * tz) * size_.y;
}

void TerrainCollider::VisitFields(FieldVisitor& f) {
  Collider::VisitFields(f);
  f("samplesX", samplesX_);
  f("samplesZ", samplesZ_);
  f("size", size_);
  f("heights", heights_);
}

}  // namespace wf
