/*
 * Stores a scene node's pose relative to its parent and derives the world pose from it on demand.
 * Local setters write the value and call MarkDirty, which raises the change count and flags the
 * subtree; world-space setters convert into the parent's space and then use the local ones. Matrix
 * and rotation reads go through UpdateWorld, which brings the parent up to date first. SetParent
 * relinks the child lists, fits the local pose to the new parent and notifies the owning object
 * last.
 */
#include "platform/scene/transform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/scene/object.h"

namespace wf {

// Only this transform's own count rises; descendants see the change through the sum in Version().
// With counts 3 on the parent and 2 on the child, moving the parent takes the child's total from 5
// to 6.
void Transform::MarkDirty() {
  ++version_;
  MarkSubtreeDirty();
}

void Transform::MarkSubtreeDirty() {
  // A dirty transform's descendants are all dirty already (one becomes clean only after its
  // parent did), so the walk stops at the first dirty child.
  dirty_ = true;
  for (Transform* c : children_)
    if (!c->dirty_) c->MarkSubtreeDirty();
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  const Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // Asking the parent for its matrix cleans it before this one turns clean, the order that
    // MarkSubtreeDirty's early stop depends on.
    world_ = parent_->LocalToWorldMatrix() * local;
    worldRotation_ = (parent_->Rotation() * localRotation_).Normalized();
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
  // Kept at unit length because the world-to-local conversions use the conjugate as the inverse.
  localRotation_ = q.Normalized();
  MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = q.Normalized();
  MarkDirty();
}

void Transform::RestoreLocalPose(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = q;
  MarkDirty();
}

const Mat4& Transform::LocalToWorldMatrix() const {
  UpdateWorld();
  return world_;
}

Vec3 Transform::Position() const {
  const Mat4& m = LocalToWorldMatrix();
  return {m.m[12], m.m[13], m.m[14]};
}

Quat Transform::Rotation() const {
  UpdateWorld();
  return worldRotation_;
}

Vec3 Transform::LossyScale() const {
  return parent_ ? Vec3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(const Vec3& p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
  // World rotation is parent * local, so the parent's inverse goes on the left.
  SetLocalRotation(parent_ ? parent_->Rotation().Conjugate() * q : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  if (parent_) {
    SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), parent_->Rotation().Conjugate() * q);
  } else {
    SetLocalPositionAndRotation(p, q);
  }
}

// The recursion reaches the root first, then each level undoes its own pose on the way back. Under
// a root at x = 10 with scale 2 and no rotation, world x = 16 becomes (16 - 10) / 2 = 3. An axis
// with zero scale yields 0 instead of dividing by zero.
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  // Undo translation, rotation, then scale, which is exact for the TRS chain without
  // relying on a general 4x4 inverse.
  Vec3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
  local = localRotation_.Conjugate() * (local - localPosition_);
  auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {safeDiv(local.x, localScale_.x), safeDiv(local.y, localScale_.y), safeDiv(local.z, localScale_.z)};
}

Vec3 Transform::InverseTransformVector(const Vec3& v) const {
  Vec3 local = parent_ ? parent_->InverseTransformVector(v) : v;
  local = localRotation_.Conjugate() * local;
  auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {safeDiv(local.x, localScale_.x), safeDiv(local.y, localScale_.y), safeDiv(local.z, localScale_.z)};
}

void Transform::Translate(const Vec3& delta, bool worldSpace) {
  // A local delta is only rotated, so the object's scale does not stretch the distance moved.
  SetPosition(Position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vec3& eulerDeg, bool worldSpace) {
  const Quat r = Quat::Euler(eulerDeg);
  if (worldSpace) {
    // Multiplying on the left turns about the world's axes, on the right about the object's own.
    SetRotation(r * Rotation());
  } else {
    SetLocalRotation(localRotation_ * r);
  }
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float angleDeg) {
  const Quat r = Quat::AngleAxis(angleDeg, axis);
  SetPositionAndRotation(point + r * (Position() - point), r * Rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  const Vec3 d = target - Position();
  // Nearer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (d.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, up));
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& t) const {
  for (const Transform* p = this; p; p = p->parent_)
    if (p == &t) return true;
  return false;
}

bool Transform::SetParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return true;
  // IsChildOf counts the transform itself, so parenting to itself is refused too. A cycle would
  // make every walk up the parents endless.
  if (parent && parent->IsChildOf(*this)) return false;
  // Read while the old parent is still linked, since all three depend on the parent chain.
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  }
  Transform* old = parent_;
  // The version is a sum along the parent chain: lift the own count past the old total so
  // the new total cannot repeat a value seen before the move.
  const uint32_t before = Version();
  parent_ = parent;
  // With an own count of 2 under a parent at 5, before is 7 and the own count becomes 10, above
  // the old total even under a parent at 0.
  version_ += before + 1;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(worldPos);
      localRotation_ = (parent_->Rotation().Conjugate() * worldRot).Normalized();
      const Vec3 ps = parent_->LossyScale();
      auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
      // A world scale of 6 under a parent scale of 2 gives a local scale of 3.
      localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  MarkDirty();
  // Called after links, pose and version are settled, so the object sees the final state; nullptr
  // means it had no parent before.
  object_->OnParentChanged(old ? &old->object() : nullptr);
  return true;
}

int Transform::SiblingIndex() const {
  if (!parent_) return object_->RootIndex();
  const auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// The index counts positions after removal: moving A to 1 in A, B, C gives B, A, C. Out-of-range
// values clamp to the ends, and a transform without a parent is left alone.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

// Empty and "." steps are skipped, so an empty path returns this transform. Among siblings of the
// same name only the first is followed, with no second try if the rest of the path fails there.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    const Transform* next = nullptr;
    for (const Transform* c : t->children_)
      if (c->object().Name() == name) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

std::string Transform::Path() const {
  std::string p = object_->Name();
  for (const Transform* t = parent_; t; t = t->parent_) p = t->object().Name() + "/" + p;
  return p;
}

}  // namespace wf
