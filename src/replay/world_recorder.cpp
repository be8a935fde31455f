/*
 * Keeps the latest physics steps in a ring: body states whole, the rest as differences from the
 * last value seen. Tracked things get an index into a track list, and records hold these indexes
 * instead of pointers. After a step the recorder looks for new things to track, takes a ring slot
 * and lets Capture compare tracks with the live world. Vertex changes and impacts arrive earlier
 * through callbacks and wait in pending lists until Capture moves them into the record.
 */
#include "replay/world_recorder.h"

#include <algorithm>
#include <cmath>

#include "damage/damageable_object.h"
#include "damage/detachable_object.h"
#include "damage/moveable_do.h"
#include "damage/vehicle_damage_controller.h"
#include "lights/light_object.h"
#include "platform/geometry/mesh.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {

// Detached is tested first, so a part reporting both detached and loose counts as 2.
uint8_t DetachState(const DetachableObject& d) { return d.IsDetached() ? 2 : d.IsLoose() ? 1 : 0; }

template <class T>
size_t VecBytes(const std::vector<T>& v) {
  // Capacity, not size: cleared vectors keep their memory, and that counts too.
  return v.capacity() * sizeof(T);
}

}  // namespace

WorldRecorder::WorldRecorder(Engine& engine, float seconds) : engine_(engine) {
  const float step = engine.GetTime().FixedDeltaTime();
  // The small subtraction keeps a quotient that rounding left a hair above a whole number, such as
  // 500.0001, from adding a step. The shortest length, 0.1 s, gives 5 steps at 0.02 s.
  const size_t steps = static_cast<size_t>(std::ceil(std::max(seconds, 0.1f) / step - 1e-3f));
  ring_.resize(std::max<size_t>(steps, 1));
}

// Callbacks left on vehicles and damage controllers look at this token before they touch the
// recorder, so they do nothing once it is gone.
WorldRecorder::~WorldRecorder() { *alive_ = false; }

// --- the record ----------------------------------------------------------------------------

uint64_t WorldRecorder::OldestStep() const { return count_ ? ring_[head_].step : 0; }
uint64_t WorldRecorder::NewestStep() const {
  // With 5 slots, head_ at 3 and the ring full, the newest is (3 + 5 - 1) % 5 = slot 2.
  return count_ ? ring_[(head_ + count_ - 1) % ring_.size()].step : 0;
}

// Searches from the newest step back, so the latest irreversible step wins: with steps 10 to 20
// kept and 14 flagged, the floor is 14. With none flagged it is the oldest step.
uint64_t WorldRecorder::RewindFloor() const {
  for (size_t i = count_; i-- > 0;) {
    const StepRecord& r = ring_[(head_ + i) % ring_.size()];
    if (r.irreversible) return r.step;
  }
  return OldestStep();
}

// Step numbers in the ring are consecutive, so the distance from the oldest gives the slot: with 5
// slots, head_ at 3 and oldest step 103, step 106 is in slot (3 + 3) % 5 = 1. The pointer is good
// until that slot is reused. A step outside the ring gives null.
const StepRecord* WorldRecorder::At(uint64_t step) const {
  if (!count_ || step < OldestStep() || step > NewestStep()) return nullptr;
  return &ring_[(head_ + (step - OldestStep())) % ring_.size()];
}

StepRecord* WorldRecorder::Mutable(uint64_t step) { return const_cast<StepRecord*>(At(step)); }

double WorldRecorder::RecordedSeconds() const {
  // The span runs from the end of the oldest step to the end of the newest, so one step alone
  // spans nothing and 501 steps of 0.02 s span 10 s.
  if (count_ < 2) return 0.0;
  return At(NewestStep())->time - At(OldestStep())->time;
}

size_t WorldRecorder::BytesUsed() const {
  size_t bytes = VecBytes(ring_);
  for (const StepRecord& r : ring_) {
    bytes += VecBytes(r.bodies) + VecBytes(r.views) + VecBytes(r.vertices) + VecBytes(r.meshes) +
             VecBytes(r.health) + VecBytes(r.lamps) + VecBytes(r.detach) + VecBytes(r.impacts) +
             VecBytes(r.sounds) + VecBytes(r.slips);
    // The size of an ImpactEvent covers the contact list's header but not the contacts it points
    // to.
    for (const ImpactEvent& e : r.impacts) bytes += VecBytes(e.contact.contacts);
  }
  bytes += VecBytes(bodies_) + VecBytes(views_) + VecBytes(health_) + VecBytes(lamps_) + VecBytes(detach_) +
           VecBytes(meshes_) + VecBytes(vehicles_) + VecBytes(pendingVertices_) + VecBytes(pendingMeshes_) +
           VecBytes(pendingImpacts_);
  // Hash and tree nodes: a pointer pair and the value each, roughly.
  for (const auto& k : known_) bytes += k.size() * (sizeof(void*) * 2 + sizeof(uint32_t) + sizeof(void*));
  bytes += VecBytes(damage_) + knownRoots_.size() * (sizeof(void*) * 3 + sizeof(Ref<Object>));
  bytes += meshIndex_.size() * (sizeof(void*) * 4 + sizeof(size_t) + sizeof(uint32_t));
  return bytes;
}

// While there is room the slot after the newest is taken; once the ring is full the oldest slot is
// overwritten and head_ moves to the next oldest. Clearing the slot keeps its vectors' memory for
// reuse. Time and random state are not cleared here, so the caller must set them.
StepRecord& WorldRecorder::PushStep() {
  size_t at;
  if (count_ < ring_.size()) {
    at = (head_ + count_) % ring_.size();
    ++count_;
  } else {
    at = head_;
    head_ = (head_ + 1) % ring_.size();
  }
  StepRecord& r = ring_[at];
  r.Clear();
  r.step = nextStep_++;
  return r;
}

void WorldRecorder::Clear() {
  for (StepRecord& r : ring_) r.Clear();
  // nextStep_ is left alone, so numbering goes on after a clear instead of starting over.
  head_ = count_ = 0;
  shown_ = 0;
  bodies_.clear();
  views_.clear();
  health_.clear();
  lamps_.clear();
  detach_.clear();
  meshes_.clear();
  vehicles_.clear();
  for (auto& k : known_) k.clear();
  damage_.clear();
  knownRoots_.clear();
  meshIndex_.clear();
  pendingVertices_.clear();
  pendingMeshes_.clear();
  pendingImpacts_.clear();
  // No tracks are left, so the next recorded step starts with a full scan.
  rescanSoon_ = true;
  // The callbacks left on the old scene's vehicles die with them; a fresh token keeps any
  // that outlive this call from writing into the new record.
  *alive_ = false;
  alive_ = std::make_shared<bool>(true);
}

void WorldRecorder::OnSceneUnloading(Scene&) { Clear(); }

// --- finding what to track -----------------------------------------------------------------

uint32_t WorldRecorder::TrackBody(RigidBody& body) {
  auto& known = known_[kBodies];
  auto it = known.find(&body);
  // The address alone is not proof: a new body may sit where a destroyed one was. The reference
  // tells them apart, and the new body then gets a track of its own.
  if (it != known.end() && bodies_[it->second].body.Get() == &body) return it->second;
  // Tracks are appended and stay in place until Clear, so indexes held in older records keep their
  // meaning.
  const uint32_t id = static_cast<uint32_t>(bodies_.size());
  bodies_.push_back({Ref<RigidBody>(&body), true});
  known[&body] = id;
  return id;
}

void WorldRecorder::TrackView(Object& object) {
  auto& known = known_[kViews];
  auto it = known.find(&object);
  if (it != known.end() && views_[it->second].object.Get() == &object) return;
  known[&object] = static_cast<uint32_t>(views_.size());
  ViewTrack t;
  t.object = &object;
  // The parent at first sight is the one later poses are judged against; a root object has none.
  if (Transform* p = object.transform().Parent()) t.parent = &p->object();
  t.pose = {object.transform().LocalPosition(), object.transform().LocalRotation(), true};
  views_.push_back(t);
}

void WorldRecorder::TrackVehicle(VehicleController& vehicle) {
  auto& known = known_[kVehicles];
  auto it = known.find(&vehicle);
  if (it != known.end() && vehicles_[it->second].vehicle.Get() == &vehicle) return;
  const uint32_t id = static_cast<uint32_t>(vehicles_.size());
  known[&vehicle] = id;
  // The car reference is null for a vehicle that is not a CarController, and its sound samples
  // then keep zero rpm and load.
  vehicles_.push_back(
      {Ref<VehicleController>(&vehicle), Ref<CarController>(dynamic_cast<CarController*>(&vehicle))});
  // The views follow the wheels; their children turn askew as a wheel is hurt.
  for (const Ref<Wheel>& w : vehicle.Wheels)
    if (Wheel* wheel = w.Get(); wheel && wheel->WheelView) {
      TrackView(*wheel->WheelView.Get());
      for (Transform* child : wheel->WheelView->transform().Children()) TrackView(child->object());
    }
  std::weak_ptr<bool> alive = alive_;
  vehicle.CollisionAction.Add([this, alive, id](VehicleController*, const Collision& c) {
    // After a Clear the id would name a track in a different list, so an old token must stop the
    // callback.
    if (alive.expired() || !*alive.lock() || !recording_) return;
    pendingImpacts_.push_back({id, c});
  });
}

void WorldRecorder::TrackDamage(VehicleDamageController& controller) {
  // Keyed with a reference: a controller made where a destroyed one was is a new one.
  auto& known = known_[kDamage];
  if (auto it = known.find(&controller); it != known.end() && damage_[it->second].Get() == &controller)
    return;
  known[&controller] = static_cast<uint32_t>(damage_.size());
  damage_.emplace_back(&controller);
  std::weak_ptr<bool> alive = alive_;
  controller.OnMeshRebuilding.Add([this, alive, c = &controller](const DamageMeshData& r) {
    // A walk through the record rebuilds meshes as well, and those rebuilds must not be noted as
    // new damage.
    if (alive.expired() || !*alive.lock() || walking_ || !recording_) return;
    OnMeshRebuilding(*c, r);
  });
  for (const Ref<MoveableDO>& m : controller.MoveObjects())
    if (MoveableDO* part = m.Get()) TrackView(part->object());
}

// May be run again on the same object: a component with a live track is not added twice. A
// disabled body, or an object that is inactive, is passed over now and can be picked up by a later
// full scan.
void WorldRecorder::TrackComponents(Object& o) {
  if (o.IsDestroying() || !o.ActiveInHierarchy()) return;
  for (const auto& comp : o.Components()) {
    Component* c = comp.get();
    if (auto* body = dynamic_cast<RigidBody*>(c)) {
      if (body->Enabled()) TrackBody(*body);
    } else if (auto* vehicle = dynamic_cast<VehicleController*>(c)) {
      TrackVehicle(*vehicle);
    } else if (auto* damage = dynamic_cast<VehicleDamageController*>(c)) {
      TrackDamage(*damage);
    } else if (auto* part = dynamic_cast<DamageableObject*>(c)) {
      auto& parts = known_[kParts];
      auto it = parts.find(part);
      if (it == parts.end() || health_[it->second].part.Get() != part) {
        parts[part] = static_cast<uint32_t>(health_.size());
        health_.push_back({Ref<DamageableObject>(part), part->Health, dynamic_cast<Wheel*>(part) != nullptr});
      }
      // A lamp is a damageable part too, so it gets a health track and a lamp track.
      if (auto* lamp = dynamic_cast<LightObject*>(part)) {
        auto& lamps = known_[kLamps];
        auto lt = lamps.find(lamp);
        if (lt == lamps.end() || lamps_[lt->second].lamp.Get() != lamp) {
          lamps[lamp] = static_cast<uint32_t>(lamps_.size());
          lamps_.push_back({Ref<LightObject>(lamp), lamp->LightIsOn()});
        }
      }
    } else if (auto* detachable = dynamic_cast<DetachableObject*>(c)) {
      auto& known = known_[kDetach];
      auto it = known.find(detachable);
      if (it == known.end() || detach_[it->second].part.Get() != detachable) {
        known[detachable] = static_cast<uint32_t>(detach_.size());
        const uint8_t state = DetachState(*detachable);
        detach_.push_back({Ref<DetachableObject>(detachable), state, detachable->LooseHealth(), state});
        TrackView(detachable->object());
        // A part already loose when found moves by its own body, so Capture must not record it as
        // a view as well. TrackView has just made sure the entry looked up here exists.
        if (detachable->IsLoose()) views_[known_[kViews][&detachable->object()]].onBody = true;
      }
    }
  }
}

void WorldRecorder::TrackTree(Object& root) {
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    TrackComponents(*o);
    for (Transform* child : o->transform().Children()) stack.push_back(&child->object());
  }
}

// A full scan looks at every object in the loaded scenes, a quick one just at roots it does not
// know. Both count the roots, which AfterFixedStep compares to notice arrivals.
void WorldRecorder::Rescan(bool full) {
  stepsSinceScan_ = 0;
  rescanSoon_ = false;
  ++scans_;
  rootsAtScan_ = 0;
  engine_.Scenes().ForEachLoadedScene([&](Scene& s) {
    rootsAtScan_ += s.Roots().size();
    if (full) {
      s.ForEachObject([&](Object& o) { TrackComponents(o); });
      return;
    }
    // Vehicles and props are roots: a root not seen before is looked through once.
    for (Object* root : s.Roots()) {
      auto it = knownRoots_.find(root);
      if (it != knownRoots_.end() && it->second.Get() == root) continue;
      knownRoots_[root] = Ref<Object>(root);
      TrackTree(*root);
    }
  });
}

void WorldRecorder::OnMeshRebuilding(VehicleDamageController& controller, const DamageMeshData& r) {
  const auto& records = controller.DamageableMeshes();
  const size_t index = static_cast<size_t>(&r - records.data());
  if (index >= records.size() || !r.Mesh) return;
  // A mesh is identified by its controller and its place in that controller's list, so the third
  // record has index 2.
  auto key = std::make_pair(static_cast<const VehicleDamageController*>(&controller), index);
  auto it = meshIndex_.find(key);
  if (it == meshIndex_.end()) {
    it = meshIndex_.emplace(key, static_cast<uint32_t>(meshes_.size())).first;
    meshes_.push_back({Ref<VehicleDamageController>(&controller), index});
  }
  // The shown mesh still has the positions of the last rebuild: those are "before".
  const std::vector<Vec3>& shown = r.Mesh->Vertices();
  const std::vector<Vec3>& now = r.Vertices();
  // With different vertex counts there is no before and after to pair up, so nothing is noted.
  if (shown.size() != now.size()) return;
  MeshChange change;
  change.track = it->second;
  // Meshes rebuilt in a step share one vertex list: if the first moved 3 vertices and the second
  // 2, their ranges are first 0, count 3 and first 3, count 2. A mesh rebuilt twice gets two
  // ranges, which are undone in reverse order.
  change.first = static_cast<uint32_t>(pendingVertices_.size());
  auto note = [&](uint32_t v) {
    if (!(shown[v] == now[v])) pendingVertices_.push_back({v, shown[v], now[v]});
  };
  // Without a usable list of moved vertices, the whole mesh is compared.
  if (r.MovedUnknown) {
    for (uint32_t v = 0; v < now.size(); ++v) note(v);
  } else {
    for (uint32_t v : r.Moved)
      if (v < now.size()) note(v);
  }
  change.count = static_cast<uint32_t>(pendingVertices_.size()) - change.first;
  if (change.count) pendingMeshes_.push_back(change);
}

// --- recording -----------------------------------------------------------------------------

void WorldRecorder::AfterFixedStep() {
  if (!recording_) return;
  size_t roots = 0;
  engine_.Scenes().ForEachLoadedScene([&](Scene& s) { roots += s.Roots().size(); });
  // The root count misses one root leaving as another arrives, and parts added below a known root.
  // The periodic full scan finds those.
  if (rescanSoon_ || ++stepsSinceScan_ >= kRescanSteps)
    Rescan(true);
  else if (roots != rootsAtScan_)
    Rescan(false);
  StepRecord& rec = PushStep();
  rec.time = engine_.GetTime().FixedTime();
  // Taken after the step, so that a restored run draws the same numbers from here on.
  rec.random = engine_.Rand();
  Capture(rec);
  // The live world now matches this step, and a later walk starts from it.
  shown_ = rec.step;
}

// Compares each track with the value it last held, writes the differences into the record and
// updates the track, so the next step is measured from here. The slot must come cleared from
// PushStep.
void WorldRecorder::Capture(StepRecord& rec) {
  // Changes first: a part that came loose this step gets its body tracked below.
  for (uint32_t i = 0; i < detach_.size(); ++i) {
    DetachTrack& t = detach_[i];
    DetachableObject* part = t.part.Get();
    if (!part) continue;
    const uint8_t state = DetachState(*part);
    const float health = part->LooseHealth();
    // Wear alone is enough for an entry: a part still attached whose wear goes from 0.8 to 0.5 is
    // recorded with state 0 before and after.
    if (state == t.state && health == t.health) continue;
    rec.detach.push_back({i, t.state, state, t.health, health});
    if (state == 1 && t.state == 0) {
      // Tracked before the body loop below, so the part's first loose step already has a body
      // sample. From then on its view is no longer compared.
      if (RigidBody* rb = part->RB()) TrackBody(*rb);
      if (auto v = known_[kViews].find(&part->object()); v != known_[kViews].end())
        views_[v->second].onBody = true;
    }
    t.state = t.shown = state;
    t.health = health;
  }
  for (uint32_t i = 0; i < health_.size(); ++i) {
    HealthTrack& t = health_[i];
    DamageableObject* part = t.part.Get();
    if (!part || part->Health == t.health) continue;
    rec.health.push_back({i, t.health, part->Health});
    // A wheel knocked off leaves on a body of its own, to be tracked.
    if (t.isWheel && part->IsDead() && t.health > 0.0f) rescanSoon_ = true;
    t.health = part->Health;
  }
  for (uint32_t i = 0; i < lamps_.size(); ++i) {
    LampTrack& t = lamps_[i];
    LightObject* lamp = t.lamp.Get();
    if (!lamp || lamp->LightIsOn() == t.on) continue;
    t.on = lamp->LightIsOn();
    rec.lamps.push_back({i, t.on});
  }
  // The swaps copy nothing and leave the pending lists with the memory of the reused slot.
  // Vertices and meshes must move together, since the mesh ranges index the vertex list.
  rec.vertices.swap(pendingVertices_);
  rec.meshes.swap(pendingMeshes_);
  rec.impacts.swap(pendingImpacts_);
  pendingVertices_.clear();
  pendingMeshes_.clear();
  pendingImpacts_.clear();

  rec.bodies.reserve(bodies_.size());
  for (uint32_t i = 0; i < bodies_.size(); ++i) {
    BodyTrack& t = bodies_[i];
    RigidBody* body = t.body.Get();
    if (!body) {
      // A body taken out of the world (a car replaced by a reset, a part removed) cannot
      // be brought back.
      if (t.alive) rec.irreversible = true;
      // Marks the loss as noted, so just the step in which the body went is flagged: gone in step
      // 40, it limits rewinding to 40, and step 41 is free of the flag. ForgetBody clears the same
      // mark for bodies that a rewind itself takes away.
      t.alive = false;
      continue;
    }
    BodySample s;
    s.track = i;
    // An inactive body leaves a gap in this step's list, but the list stays in track order, which
    // ShowBetween relies on.
    if (body->IsActiveAndEnabled() && CaptureBodyState(*body, s.state)) rec.bodies.push_back(s);
  }
  CaptureSounds(rec);
  for (uint32_t i = 0; i < views_.size(); ++i) {
    ViewTrack& v = views_[i];
    Object* o = v.object.Get();
    // A part that moves by its own body is covered by the body samples.
    if (!o || v.onBody) continue;
    const Transform& t = o->transform();
    const Transform* parent = t.Parent();
    const Object* tracked = v.parent.Get();
    // The local pose is relative to whatever parent the object has now, so the record also says
    // whether that is the tracked one. For a track without a parent, having none counts as
    // attached.
    const ViewPose now{t.LocalPosition(), t.LocalRotation(),
                       tracked ? parent == &tracked->transform() : !parent};
    if (now.position == v.pose.position && now.rotation == v.pose.rotation && now.attached == v.pose.attached)
      continue;
    rec.views.push_back({i, v.pose, now});
    v.pose = now;
  }
}

void WorldRecorder::CaptureSounds(StepRecord& rec) {
  rec.sounds.reserve(vehicles_.size());
  for (uint32_t i = 0; i < vehicles_.size(); ++i) {
    VehicleController* v = vehicles_[i].vehicle.Get();
    // A vehicle that is gone leaves no sample, so samples are matched by their vehicle index and
    // not by position.
    if (!v) continue;
    SoundSample s;
    s.vehicle = i;
    s.speed = v->CurrentSpeed();
    if (CarController* car = vehicles_[i].car.Get()) {
      s.rpm = car->EngineRPM();
      s.load = car->EngineLoad();
    }
    // Vehicles share the step's slip list: with two four-wheeled cars, the first has entries 0 to
    // 3 and the second starts at 4.
    s.firstSlip = static_cast<uint32_t>(rec.slips.size());
    // A missing wheel still adds a 0, so slips stay in line with the vehicle's wheel order.
    for (const Ref<Wheel>& w : v->Wheels) rec.slips.push_back(w ? w->SlipNormalized() : 0.0f);
    s.slipCount = static_cast<uint32_t>(rec.slips.size()) - s.firstSlip;
    rec.sounds.push_back(s);
  }
}

}  // namespace wf
