// Walking the world recorder's record: back by undoing each step's changes, forward by
// redoing them, then every tracked body and part put where the step left it.
#include <algorithm>

#include "damage/damageable_object.h"
#include "damage/detachable_object.h"
#include "damage/vehicle_damage_controller.h"
#include "lights/light_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "replay/world_recorder.h"

namespace wf {

void WorldRecorder::ShowStep(uint64_t step) { Walk(step, false); }

bool WorldRecorder::WheelIsOff(const HealthChange& h) const {
  // A hurt wheel is mended like any part; a dead one came off.
  const HealthTrack& t = health_[h.track];
  const DamageableObject* part = t.part.Get();
  return t.isWheel && part && part->IsDead();
}

void WorldRecorder::ForgetBody(RigidBody* body) {
  if (!body) return;
  auto& bodies = known_[kBodies];
  if (auto k = bodies.find(body); k != bodies.end() && bodies_[k->second].body.Get() == body)
    bodies_[k->second].alive = false;
}

void WorldRecorder::UndoLosses(uint64_t step) {
  // Newest first, each change's "before": what is left is the state at the end of `step`.
  // Walking has left these as they are now, so this is the whole way back.
  for (uint64_t s = NewestStep(); s > step; --s) {
    const StepRecord& rec = *At(s);
    for (auto it = rec.health.rbegin(); it != rec.health.rend(); ++it) {
      DamageableObject* part = health_[it->track].part.Get();
      if (!part || !health_[it->track].isWheel) continue;
      if (part->IsDead() && it->before > 0.0f) {
        ForgetBody(part->GetComponent<RigidBody>());
        // Back under the vehicle: its pose there is the one walked to.
        if (auto v = known_[kViews].find(&part->object()); v != known_[kViews].end())
          views_[v->second].dirty = true;
      }
      part->RewindHealth(it->before);
    }
    for (auto it = rec.detach.rbegin(); it != rec.detach.rend(); ++it) {
      detach_[it->track].shown = it->before;
      DetachableObject* part = detach_[it->track].part.Get();
      if (!part) continue;
      if (it->before == 1 && it->after == 2) {
        part->Rehang();
      } else if (it->before == 0) {
        if (part->IsLoose()) ForgetBody(part->RB());
        part->Reattach(it->healthBefore);
        if (auto v = known_[kViews].find(&part->object()); v != known_[kViews].end()) {
          views_[v->second].onBody = false;
          views_[v->second].dirty = true;
        }
      }
    }
  }
}

void WorldRecorder::RestoreStep(uint64_t step) {
  if (Empty()) return;
  step = std::clamp(step, RewindFloor(), NewestStep());
  Walk(step, true);
  const StepRecord& rec = *At(step);
  engine_.Rand() = rec.random;
  // The steps after it never happened.
  count_ = static_cast<size_t>(step - OldestStep() + 1);
  nextStep_ = step + 1;
  pendingVertices_.clear();
  pendingMeshes_.clear();
  pendingImpacts_.clear();
  SyncTracks();
}

void WorldRecorder::ShowBetween(uint64_t step, float t) {
  const StepRecord* a = At(step);
  const StepRecord* b = At(step + 1);
  if (!a || !b || !(t > 0.0f)) return;
  // Both lists are in track order.
  size_t j = 0;
  for (const BodySample& s : a->bodies) {
    while (j < b->bodies.size() && b->bodies[j].track < s.track) ++j;
    if (j >= b->bodies.size()) break;
    if (b->bodies[j].track != s.track) continue;
    RigidBody* body = bodies_[s.track].body.Get();
    if (!body || body->transform().Parent()) continue;
    const BodyState& next = b->bodies[j].state;
    body->transform().SetPositionAndRotation(Vec3::Lerp(s.state.localPosition, next.localPosition, t),
                                             Quat::Slerp(s.state.localRotation, next.localRotation, t));
  }
}

VehicleController* WorldRecorder::VehicleOf(uint32_t track) const {
  return track < vehicles_.size() ? vehicles_[track].vehicle.Get() : nullptr;
}

void WorldRecorder::Walk(uint64_t step, bool restoring) {
  if (Empty()) return;
  step = std::clamp(step, OldestStep(), NewestStep());
  walking_ = true;
  touchedMeshes_.clear();
  if (shown_ > NewestStep()) shown_ = NewestStep();
  while (shown_ > step) {
    Undo(*At(shown_));
    --shown_;
  }
  while (shown_ < step) {
    ++shown_;
    Redo(*At(shown_));
  }
  if (restoring) UndoLosses(step);
  RebuildTouchedMeshes();
  ShowPoses(*At(step));
  walking_ = false;
}

void WorldRecorder::Undo(const StepRecord& rec) {
  WriteVertices(rec, false);
  for (auto it = rec.views.rbegin(); it != rec.views.rend(); ++it) {
    views_[it->track].pose = it->before;
    views_[it->track].dirty = true;
  }
  for (auto it = rec.lamps.rbegin(); it != rec.lamps.rend(); ++it)
    if (LightObject* lamp = lamps_[it->track].lamp.Get()) lamp->Switch(!it->on, true);
  for (auto it = rec.health.rbegin(); it != rec.health.rend(); ++it) {
    if (WheelIsOff(*it)) continue;
    if (DamageableObject* part = health_[it->track].part.Get()) part->RewindHealth(it->before);
  }
  for (auto it = rec.detach.rbegin(); it != rec.detach.rend(); ++it) {
    detach_[it->track].shown = it->before;
    // The wear of a part still on; one loose or off now stays so (see UndoLosses).
    DetachableObject* part = detach_[it->track].part.Get();
    if (part && it->before == 0 && it->after == 0 && !part->IsLoose() && !part->IsDetached())
      part->Reattach(it->healthBefore);
  }
}

void WorldRecorder::Redo(const StepRecord& rec) {
  WriteVertices(rec, true);
  for (const ViewChange& v : rec.views) {
    views_[v.track].pose = v.after;
    views_[v.track].dirty = true;
  }
  for (const HealthChange& h : rec.health) {
    if (WheelIsOff(h)) continue;
    if (DamageableObject* part = health_[h.track].part.Get()) part->RewindHealth(h.after);
  }
  for (const LampChange& l : rec.lamps)
    if (LightObject* lamp = lamps_[l.track].lamp.Get()) lamp->Switch(l.on, true);
  for (const DetachChange& d : rec.detach) {
    detach_[d.track].shown = d.after;
    DetachableObject* part = detach_[d.track].part.Get();
    if (part && d.before == 0 && d.after == 0 && !part->IsLoose() && !part->IsDetached())
      part->Reattach(d.healthAfter);
  }
}

void WorldRecorder::WriteVertices(const StepRecord& rec, bool forward) {
  auto write = [&](const MeshChange& m) {
    const MeshTrack& t = meshes_[m.track];
    VehicleDamageController* c = t.controller.Get();
    if (!c || t.record >= c->DamageableMeshes().size()) return;
    DamageMeshData& r = c->DamageableMeshes()[t.record];
    c->MakeWorkingCopy(r);
    if (!r.HasWorkingCopy()) return;
    for (uint32_t k = 0; k < m.count; ++k) {
      const uint32_t i = forward ? m.first + k : m.first + m.count - 1 - k;
      const VertexChange& v = rec.vertices[i];
      if (v.vertex < r.Verts.size()) r.Verts[v.vertex] = forward ? v.after : v.before;
    }
    if (std::find(touchedMeshes_.begin(), touchedMeshes_.end(), m.track) == touchedMeshes_.end())
      touchedMeshes_.push_back(m.track);
  };
  if (forward) {
    for (const MeshChange& m : rec.meshes) write(m);
  } else {
    for (auto it = rec.meshes.rbegin(); it != rec.meshes.rend(); ++it) write(*it);
  }
}

void WorldRecorder::RebuildTouchedMeshes() {
  std::vector<VehicleDamageController*> controllers;
  for (uint32_t id : touchedMeshes_) {
    const MeshTrack& t = meshes_[id];
    VehicleDamageController* c = t.controller.Get();
    if (!c || t.record >= c->DamageableMeshes().size()) continue;
    DamageMeshData& r = c->DamageableMeshes()[t.record];
    // Moved behind the dent tree's back: its boxes are rebuilt at the next dent, and the
    // hull's search starts afresh.
    r.Damaged = true;
    r.MovedUnknown = true;
    if (r.Index) r.Index->Invalidate();
    r.HullPicks.clear();
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) controllers.push_back(c);
  }
  for (VehicleDamageController* c : controllers) c->FinalizeDamage();
  touchedMeshes_.clear();
}

void WorldRecorder::ShowPoses(const StepRecord& rec) {
  sampled_.assign(bodies_.size(), false);
  for (const BodySample& b : rec.bodies)
    if (RigidBody* body = bodies_[b.track].body.Get(); body && body->IsActiveAndEnabled()) {
      RestoreBodyState(*body, b.state);
      sampled_[b.track] = true;
    }
  // A part loose now that was on the vehicle then is shown in its place there.
  for (const DetachTrack& d : detach_)
    if (DetachableObject* part = d.part.Get(); part && part->IsLoose() && d.shown == 0)
      if (auto v = known_[kViews].find(&part->object()); v != known_[kViews].end())
        views_[v->second].dirty = true;
  // After the bodies: a part that has left the vehicle since is placed by where its old
  // parent is shown.
  WriteViews();
  // A body that had none then (a part loose now, on the vehicle then) is moved to where its
  // object is shown: the physics world shows its bodies' own poses each frame, and parts
  // judge from them whether they have torn off.
  for (uint32_t i = 0; i < bodies_.size(); ++i) {
    RigidBody* body = bodies_[i].body.Get();
    if (sampled_[i] || !body || !body->IsActiveAndEnabled()) continue;
    const Vec3 p = body->transform().Position();
    const Quat q = body->transform().Rotation();
    body->SetPosition(p);
    body->SetRotation(q);
  }
}

void WorldRecorder::WriteViews() {
  for (ViewTrack& v : views_) {
    if (!v.dirty) continue;
    v.dirty = false;
    Object* o = v.object.Get();
    if (!o) continue;
    Transform& t = o->transform();
    const Object* parent = v.parent.Get();
    const bool underParent = parent ? t.Parent() == &parent->transform() : !t.Parent();
    if (underParent || !v.pose.attached || !parent) {
      t.RestoreLocalPose(v.pose.position, v.pose.rotation);
    } else {
      const Transform& p = parent->transform();
      t.SetPositionAndRotation(p.TransformPoint(v.pose.position), p.Rotation() * v.pose.rotation);
    }
  }
}

void WorldRecorder::SyncTracks() {
  for (HealthTrack& t : health_)
    if (DamageableObject* p = t.part.Get()) t.health = p->Health;
  for (LampTrack& t : lamps_)
    if (LightObject* l = t.lamp.Get()) t.on = l->LightIsOn();
  for (DetachTrack& t : detach_)
    if (DetachableObject* d = t.part.Get()) {
      t.state = t.shown = d->IsDetached() ? 2 : d->IsLoose() ? 1 : 0;
      t.health = d->LooseHealth();
    }
}

}  // namespace wf
