#include "damage/detachable_object.h"

#include <limits>

#include "core/transform_extensions.h"
#include "damage/damageable_object.h"
#include "damage/loose_part_listener.h"
#include "damage/vehicle_damage_controller.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void DetachableObject::VisitFields(FieldVisitor& f) {
  f("Mass", Mass);
  f("Drag", Drag);
  f("AngularDrag", AngularDrag);
  f("LooseForce", LooseForce);
  f("BreakForce", BreakForce);
  f("Joints", Joints);
  f("DamageCheckPoints", DamageCheckPoints);
  f("UseLoseHealth", UseLoseHealth);
  f("SetNewLayerAfterDetach", SetNewLayerAfterDetach);
  f("LayerAfterDetach", LayerAfterDetach);
}

HingeJoint* DetachableObject::Hinge() const { return hinge_.Get(); }
RigidBody* DetachableObject::RB() const { return rb_.Get(); }
RigidBody* DetachableObject::ParentBody() const { return parentBody_.Get(); }

void DetachableObject::Start() {
  destroyableChilds_.clear();
  for (DamageableObject* d : object().GetComponentsInChildren<DamageableObject>())
    destroyableChilds_.emplace_back(d);
  colliders_.clear();
  for (Collider* c : object().GetComponentsInChildren<Collider>()) colliders_.emplace_back(c);
  parentBody_ = TransformExtensions::GetTopmostParentComponent<RigidBody>(transform());
  controller_ = object().GetComponentInParent<VehicleDamageController>();
  if (controller_)
    for (const auto& c : controller_->object().Components())
      if (dynamic_cast<LoosePartListener*>(c.get())) {
        vehicle_ = c.get();
        break;
      }
  initialPos_ = transform().LocalPosition();
  initialRot_ = transform().LocalRotation();
  if (Transform* p = transform().Parent()) startParent_ = &p->object();
  looseHealth_ = LooseForce;
  if (LooseForce == 0.0f) SetAsLoose();
}

// With LooseForce 1, two forces of 0.6 loosen the part in the cumulative mode (1 - 0.6 - 0.6 is
// below zero) but not in the other, where neither reaches 1 alone.
void DetachableObject::SetDamageForce(float force) {
  if (isLoose_ || LooseForce <= 0.0f) return;
  if (UseLoseHealth) {
    looseHealth_ -= force;
    // Forces that add up to LooseForce must wear it through even when float rounding leaves
    // a crumb (1 - 0.4 - 0.4 - 0.2 is 1.5e-8 in floats).
    if (looseHealth_ <= LooseForce * 1e-5f) SetAsLoose();
  } else if (force >= LooseForce) {
    SetAsLoose();
  }
}

void DetachableObject::SetAsLoose() {
  if (isLoose_) return;
  isLoose_ = true;
  RigidBody* rb = object().AddComponent<RigidBody>();
  rb_ = rb;
  rb->SetMass(Mass);
  rb->SetDrag(Drag);
  rb->SetAngularDrag(AngularDrag);
  // The part's colliders are off until now, so the vehicle has not kept their shapes up with
  // the dents.
  if (auto* damage = object().GetComponentInParent<VehicleDamageController>())
    damage->RefreshStaleColliders();
  collidersWereOn_.clear();
  for (const Ref<Collider>& c : colliders_) {
    collidersWereOn_.push_back(c && c->Enabled());
    if (c) c->SetEnabled(true);
  }

  RigidBody* parent = parentBody_.Get();
  if (!parent) {
    // Nothing to hang from: off the vehicle at once; the next check detaches it for good.
    transform().SetParent(nullptr, true);
    return;
  }
  rb->SetInterpolation(parent->Interpolation());
  parentMassBefore_ = parent->Mass();
  parent->SetMass(parent->Mass() - Mass);
  rb->SetVelocity(parent->GetPointVelocity(transform().Position()));
  rb->SetAngularVelocity(parent->AngularVelocity());
  if (Joints.empty()) return;

  jointIndex_ = random::Range(0, static_cast<int>(Joints.size()));
  const PartJoint& j = Joints[static_cast<size_t>(jointIndex_)];
  MakeHinge(j, *parent);
  if (Transform* p = transform().Parent())
    onStartJointPos_ = p->InverseTransformPoint(transform().TransformPoint(j.hingeAnchor));
}

void DetachableObject::MakeHinge(const PartJoint& j, RigidBody& parent) {
  HingeJoint* hinge = object().AddComponent<HingeJoint>();
  hinge_ = hinge;
  hinge->SetAutoConfigureConnectedAnchor(false);
  hinge->SetConnectedBody(&parent);
  hinge->SetAnchor(j.hingeAnchor);
  hinge->SetAxis(j.hingeAxis);
  // The body point under the hinge, exact for a direct child of the vehicle's root placed
  // without rotation or scale relative to it.
  hinge->SetConnectedAnchor(j.hingeAnchor + initialPos_);
  hinge->SetEnableCollision(false);
  hinge->SetUseLimits(j.useLimits);
  hinge->SetLimits({j.minLimit, j.maxLimit, j.bounciness});
  hinge->SetUseSpring(j.useSpring);
  hinge->SetSpring({j.springForce, j.springDamper, j.springTargetPosition});
  hinge->SetBreakForce(BreakForce);
  hinge->SetBreakTorque(std::numeric_limits<float>::infinity());
}

void DetachableObject::Update() {
  if (!isLoose_) return;
  if (!childsIsDestroyed_) {
    for (const Ref<DamageableObject>& d : destroyableChilds_)
      if (d) d->Kill();
    childsIsDestroyed_ = true;
  }
  // A hinge already marked for destruction counts as gone, even while the reference still
  // resolves.
  HingeJoint* hinge = hinge_.Get();
  if (!hinge || hinge->IsDestroying()) {
    Detach();
    return;
  }
  if (Transform* p = transform().Parent()) {
    const Vec3 onBody = p->TransformPoint(onStartJointPos_);
    const Vec3 onPart = transform().TransformPoint(hinge->Anchor());
    // The limit is squared to match SqrMagnitude: a drift of 0.4 m gives 0.16 and holds, 0.6 m
    // gives 0.36 and detaches.
    if ((onBody - onPart).SqrMagnitude() > 0.25f) Detach();
  }
}

void DetachableObject::Detach() {
  SetEnabled(false);
  isDetached_ = true;
  // Torn off, it may still sit inside the car's crushed front: it falls away from the car
  // before the two collide again, instead of being shot out of it.
  RigidBody* part = rb_.Get();
  RigidBody* car = parentBody_.Get();
  if (part && car) part->IgnoreCollisionsWith(*car, kFallAwaySeconds);
  layerBeforeDetach_ = object().Layer();
  if (SetNewLayerAfterDetach) object().SetLayer(LayerAfterDetach);
  transform().SetParent(nullptr, true);
}

void DetachableObject::UndoDetach() {
  if (!isDetached_) return;
  isDetached_ = false;
  SetEnabled(true);
  object().SetLayer(layerBeforeDetach_);
}

void DetachableObject::Rehang() {
  if (!isDetached_) return;
  UndoDetach();
  RigidBody* parent = parentBody_.Get();
  // Without a body to hang from it was off the vehicle from the moment it came loose.
  if (!parent) return;
  if (Object* p = startParent_.Get()) transform().SetParent(&p->transform(), true);
  HingeJoint* hinge = hinge_.Get();
  if (hinge && !hinge->IsBroken() && !hinge->IsDestroying()) return;
  if (hinge) {
    hinge->SetEnabled(false);
    Destroy(hinge);
  }
  hinge_ = {};
  if (jointIndex_ >= 0 && static_cast<size_t>(jointIndex_) < Joints.size())
    MakeHinge(Joints[static_cast<size_t>(jointIndex_)], *parent);
}

void DetachableObject::OnJointBreak(float) { Detach(); }

void DetachableObject::Reattach(float looseHealth) {
  UndoDetach();
  if (isLoose_) {
    // Off the physics world now; the components go at the end of the frame.
    if (HingeJoint* hinge = hinge_.Get()) {
      hinge->SetEnabled(false);
      Destroy(hinge);
    }
    if (RigidBody* rb = rb_.Get()) {
      rb->SetEnabled(false);
      Destroy(rb);
    }
    if (RigidBody* parent = parentBody_.Get(); parent && parentMassBefore_ > 0.0f)
      parent->SetMass(parentMassBefore_);
    for (size_t i = 0; i < colliders_.size(); ++i)
      if (Collider* c = colliders_[i].Get())
        c->SetEnabled(i < collidersWereOn_.size() && collidersWereOn_[i]);
    if (Object* p = startParent_.Get(); p && transform().Parent() != &p->transform())
      transform().SetParent(&p->transform(), false);
    transform().SetLocalPosition(initialPos_);
    transform().SetLocalRotation(initialRot_);
  }
  hinge_ = {};
  rb_ = {};
  jointIndex_ = -1;
  parentMassBefore_ = 0.0f;
  isLoose_ = false;
  childsIsDestroyed_ = false;
  looseHealth_ = looseHealth;
}

void DetachableObject::OnCollisionEnter(const Collision& collision) {
  if (isDetached_ || !isLoose_) return;
  if (VehicleDamageController* c = controller_.Get()) c->HandleContact(collision);
  if (auto* v = dynamic_cast<LoosePartListener*>(vehicle_.Get())) v->OnLoosePartCollision(collision);
}

}  // namespace wf
