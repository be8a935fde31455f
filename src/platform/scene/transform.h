// Position, rotation and scale of a scene object in its parent's space, with the world pose
// cached behind a dirty flag. Every Object embeds one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/mat4.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace wf {

class Object;

class Transform {
 public:
  explicit Transform(Object& owner) : object_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& object() const { return *object_; }

  // Local pose (relative to the parent).
  const Vec3& LocalPosition() const { return localPosition_; }
  const Quat& LocalRotation() const { return localRotation_; }
  const Vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);
  /// Puts back a local pose read earlier, bit for bit (the rotation is taken as it is, not
  /// normalised again): rewinding time uses it.
  void RestoreLocalPose(const Vec3& p, const Quat& q);
  /// Local Euler angles, degrees, in 0..360.
  Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(const Vec3& deg) { SetLocalRotation(Quat::Euler(deg)); }

  // World pose.
  Vec3 Position() const;
  Quat Rotation() const;
  /// World scale, ignoring skew from rotated non-uniform parents.
  Vec3 LossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(const Vec3& deg) { SetRotation(Quat::Euler(deg)); }

  /// Unit axes of the object in world space.
  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }

  const Mat4& LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

  /// Local point to world point (position, rotation and scale).
  Vec3 TransformPoint(const Vec3& p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
  Vec3 InverseTransformPoint(const Vec3& p) const;
  /// Direction: rotation only.
  Vec3 TransformDirection(const Vec3& d) const { return Rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return Rotation().Conjugate() * d; }
  /// Vector: rotation and scale, no translation.
  Vec3 TransformVector(const Vec3& v) const { return LocalToWorldMatrix().MultiplyVector(v); }
  Vec3 InverseTransformVector(const Vec3& v) const;

  /// Moves by delta in world space (worldSpace) or along the object's own axes.
  void Translate(const Vec3& delta, bool worldSpace = false);
  /// Rotates by Euler degrees about the object's own axes, or the world's.
  void Rotate(const Vec3& eulerDeg, bool worldSpace = false);
  void RotateAround(const Vec3& point, const Vec3& axis, float angleDeg);
  void LookAt(const Vec3& target, const Vec3& up = Vec3::Up());

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  Transform& Root();
  /// Re-parents; with keepWorldPose the world pose is unchanged, otherwise the local one.
  /// A parent inside this transform's own subtree is refused (returns false).
  bool SetParent(Transform* parent, bool keepWorldPose = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }
  const std::vector<Transform*>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  /// Descendant by a path of child names separated by '/'; nullptr when absent.
  Transform* Find(std::string_view path) const;
  /// True when this is t or a descendant of t.
  bool IsChildOf(const Transform& t) const;
  /// Path of names from the root, "Car/Body/Door".
  std::string Path() const;

  /// Grows whenever the world pose of this transform may have changed; physics and
  /// renderers compare it with the value they last saw. It is the sum of the change counts
  /// along the parent chain, so moving a parent need not visit its whole subtree.
  uint32_t Version() const { return parent_ ? version_ + parent_->Version() : version_; }

 private:
  friend class Object;
  friend class Engine;
  void MarkDirty();
  void MarkSubtreeDirty();
  void UpdateWorld() const;

  Object* object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();
  uint32_t version_ = 0;
  mutable bool dirty_ = true;
  mutable Mat4 world_;
  mutable Quat worldRotation_;
};

}  // namespace wf
