#include "app/crash_scenario.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>

#include "core/settings.h"
#include "damage/detachable_object.h"
#include "damage/glass_do.h"
#include "damage/vehicle_damage_controller.h"
#include "lights/light_object.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/environment.h"
#include "platform/render/light.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/template.h"
#include "session/game_controller.h"
#include "vehicle/car_controller.h"
#include "vehicle/i_car_control.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf {

bool ParseCrashTarget(const std::string& name, CrashTestOptions::Target& out) {
  if (name == "wall")
    out = CrashTestOptions::Target::Wall;
  else if (name == "pole")
    out = CrashTestOptions::Target::Pole;
  else if (name == "car")
    out = CrashTestOptions::Target::Car;
  else
    return false;
  return true;
}

namespace {

constexpr float kStep = 0.02f;
constexpr float kG = 9.81f;

const char* TargetName(CrashTestOptions::Target t) {
  switch (t) {
    case CrashTestOptions::Target::Wall:
      return "wall";
    case CrashTestOptions::Target::Pole:
      return "pole";
    case CrashTestOptions::Target::Car:
      return "car";
  }
  return "?";
}

/// Pedals off: the car coasts once the run-up releases it. A parked car, and the crashing car
/// after the impact, hold the hand brake (the brake pedal would engage reverse at a stop).
struct Coast : ICarControl {
  bool handBrake = false;
  /// Backing away from the car it hit, so the dent can be seen.
  bool reverse = false;
  float Acceleration() const override { return 0.0f; }
  float BrakeReverse() const override { return reverse ? 1.0f : 0.0f; }
  float Horizontal() const override { return 0.0f; }
  bool HandBrake() const override { return handBrake; }
};

Object* StaticBlock(const std::string& name, const Vec3& pos, const Vec3& size, const char* material) {
  Object* o = CreateObject(name);
  o->transform().SetPosition(pos);
  auto* f = o->AddComponent<MeshFilter>();
  f->SetSharedMesh(meshgen::Box(size));
  auto* r = o->AddComponent<MeshRenderer>();
  if (auto m = Engine::Current()->Assets().Load<Material>(material)) r->SetSharedMaterial(m);
  o->AddComponent<BoxCollider>()->SetSize(size);
  return o;
}

/// Snapshot of a vehicle's body vertices in the vehicle's own space, to measure the crush.
struct BodyShape {
  std::vector<std::vector<Vec3>> verts;  // per body record, root-local
};

bool UnderDetachable(const Object& o) { return o.GetComponentInParent<DetachableObject>(true) != nullptr; }

BodyShape ShapeOf(const VehicleDamageController& d) {
  BodyShape s;
  const Transform& root = d.transform();
  for (const DamageMeshData& r : d.DamageableMeshes()) {
    std::vector<Vec3> v;
    if (Object* o = r.MeshObject.Get(); o && !UnderDetachable(*o)) {
      v.reserve(r.Vertices().size());
      for (const Vec3& p : r.Vertices())
        v.push_back(root.InverseTransformPoint(o->transform().TransformPoint(p)));
    }
    s.verts.push_back(std::move(v));
  }
  return s;
}

/// Crush: how much shorter the body got along a root-local direction, in the strip of it in
/// line with the target (the root's centre line across `across`), so that a pole's narrow cut
/// counts as fully as a wall's; and the largest vertex move anywhere. The strip is 0.3 m to
/// each side, or as wide as it takes to hold a vertex of the body's face (a coarse body has
/// its face's vertices only at its corners).
void Measure(const BodyShape& before, const BodyShape& after, const Vec3& dir, const Vec3& across,
             CrashDamage& out) {
  float front = -std::numeric_limits<float>::max();
  for (const auto& a : before.verts)
    for (const Vec3& v : a) front = std::max(front, Vec3::Dot(v, dir));
  float halfWidth = std::numeric_limits<float>::max();
  for (const auto& a : before.verts)
    for (const Vec3& v : a)
      if (Vec3::Dot(v, dir) >= front - 0.25f)
        halfWidth = std::min(halfWidth, std::fabs(Vec3::Dot(v, across)));
  halfWidth = std::max(halfWidth + 1e-3f, 0.3f);
  float mn0 = std::numeric_limits<float>::max(), mx0 = -mn0, mn1 = mn0, mx1 = -mn0, moved = 0;
  for (size_t r = 0; r < before.verts.size() && r < after.verts.size(); ++r) {
    const auto& a = before.verts[r];
    const auto& b = after.verts[r];
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      moved = std::max(moved, (b[i] - a[i]).Magnitude());
      if (std::fabs(Vec3::Dot(a[i], across)) > halfWidth) continue;
      const float pa = Vec3::Dot(a[i], dir), pb = Vec3::Dot(b[i], dir);
      mn0 = std::min(mn0, pa), mx0 = std::max(mx0, pa);
      mn1 = std::min(mn1, pb), mx1 = std::max(mx1, pb);
    }
  }
  out.crushDepth = mx0 >= mn0 ? std::max(0.0f, (mx0 - mn0) - (mx1 - mn1)) : 0.0f;
  out.maxVertexDisplacement = moved;
}

/// Watches one vehicle's parts and records what breaks, comes loose and falls off.
struct PartWatch {
  std::string vehicle;
  std::vector<Ref<DetachableObject>> detachables;
  std::vector<bool> loose, off;
  std::vector<Ref<DamageableObject>> parts;
  std::vector<bool> dead;

  void Begin(Object& root) {
    vehicle = root.Name();
    for (DetachableObject* d : root.GetComponentsInChildren<DetachableObject>()) detachables.emplace_back(d);
    loose.assign(detachables.size(), false);
    off.assign(detachables.size(), false);
    for (DamageableObject* p : root.GetComponentsInChildren<DamageableObject>()) parts.emplace_back(p);
    dead.assign(parts.size(), false);
  }
  void Poll(double now, CrashReport& report, CrashDamage& damage) {
    for (size_t i = 0; i < detachables.size(); ++i) {
      DetachableObject* d = detachables[i].Get();
      if (!d) continue;
      if (d->IsLoose() && !loose[i]) {
        loose[i] = true;
        damage.partsLoose.push_back(d->object().Name());
        report.events.push_back({now, "loose", d->object().Name(), vehicle});
      }
      if (d->IsDetached() && !off[i]) {
        off[i] = true;
        damage.partsFallenOff.push_back(d->object().Name());
        report.events.push_back({now, "fell off", d->object().Name(), vehicle});
      }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      DamageableObject* p = parts[i].Get();
      if (!p || dead[i] || !p->IsDead()) continue;
      dead[i] = true;
      const std::string& name = p->object().Name();
      if (dynamic_cast<Wheel*>(p)) {
        damage.wheelsLost.push_back(name);
        report.events.push_back({now, "wheel lost", name, vehicle});
      } else if (dynamic_cast<LightObject*>(p)) {
        damage.lampsBroken.push_back(name);
        report.events.push_back({now, "lamp broken", name, vehicle});
      } else if (dynamic_cast<GlassDO*>(p)) {
        damage.glassBroken.push_back(name);
        report.events.push_back({now, "glass broken", name, vehicle});
      }
    }
  }
};

/// Drives the run-up and takes the measurements once per physics step (it runs first in
/// each step, before the physics world moves the bodies).
class CrashRig : public Component {
 public:
  static constexpr int kExecutionOrder = -400;
  Ref<VehicleController> car;
  Ref<Object> target;
  Vec3 forward{0, 0, 1};
  float speed = 0;       ///< m/s
  float releaseAt = 0;   ///< world z of the nose at which the run-up lets go
  float noseOffset = 0;  ///< nose z in front of the root
  bool released = false;
  double impactTime = -1;
  float impactSpeed = 0;
  float lastSpeed = 0, prevSpeed = 0;
  std::vector<float> speeds;  ///< speed along the travel direction per step after the impact
  /// The plane the car's centre is measured against: the target's face, or the middle of a
  /// parked car wherever it was pushed.
  float targetFace = 0;
  Ref<VehicleController> parked;
  Ref<Object> floor;
  Vec3 carCentre, parkedCentre;  ///< the vehicles' body centres in their own space
  bool tracking = false;
  CrashStopTrack track{-std::numeric_limits<float>::max(), 0, 0, std::numeric_limits<float>::max()};

  void FixedUpdate() override {
    VehicleController* v = car.Get();
    if (!v || !v->RB()) return;
    RigidBody* rb = v->RB();
    const float along = Vec3::Dot(rb->Velocity(), forward);
    if (tracking) Track(*v);
    if (impactTime >= 0) speeds.push_back(along);
    prevSpeed = lastSpeed;
    lastSpeed = along;
    if (released) return;
    const float nose = Vec3::Dot(v->transform().Position(), forward) + noseOffset;
    if (nose >= releaseAt) {
      released = true;
      return;
    }
    // The run-up: hold the speed along the lane, keep the car straight and on its wheels.
    Vec3 vel = rb->Velocity();
    vel = forward * speed + Vec3(0, vel.y, 0);
    rb->SetVelocity(vel);
    rb->SetAngularVelocity({0, 0, 0});
  }
  /// The floor's surface is at height 0.
  void Track(const VehicleController& v) {
    const Vec3 centre = v.transform().TransformPoint(carCentre);
    float plane = targetFace;
    if (const VehicleController* p = parked.Get())
      plane = Vec3::Dot(p->transform().TransformPoint(parkedCentre), forward);
    track.centreBeyondTarget = std::max(track.centreBeyondTarget, Vec3::Dot(centre, forward) - plane);
    track.lowestCentreHeight = std::min(track.lowestCentreHeight, centre.y);
  }
  bool IsUnder(const Object* o, const Object* root) const {
    for (; o; o = o->transform().Parent() ? &o->transform().Parent()->object() : nullptr)
      if (o == root) return true;
    return false;
  }
  /// Every contact of the car, the first and the lasting ones.
  void OnContact(const Collision& c, bool first) {
    const Object* other = c.object.Get();
    const bool withTarget = target && IsUnder(other, target.Get());
    if (!withTarget && !(floor && other == floor.Get())) return;
    float overlap = 0;
    for (const ContactPoint& p : c.contacts) overlap = std::max(overlap, -p.separation);
    float& deepest = withTarget ? track.deepestIntoTarget : track.deepestIntoFloor;
    deepest = std::max(deepest, overlap);
    if (!first || !withTarget || impactTime >= 0) return;
    impactTime = engine().GetTime().TimeD();
    impactSpeed = lastSpeed;
  }
};

/// Keeps a camera beside the damage: it follows a point of the vehicle that took the hit (the
/// crashing car's front, or the parked car's side where it was struck), from a fixed offset,
/// so the dent stays in view when the car bounces back or the parked one is shoved along.
class CrashCamera : public Component {
 public:
  Ref<Object> focus;
  Vec3 focusLocal;  ///< the point looked at, in the focus object's space
  Vec3 offset;      ///< where the camera stands from that point, world axes
  void LateUpdate() override {
    if (Object* f = focus.Get()) {
      const Vec3 at = f->transform().TransformPoint(focusLocal);
      transform().SetPosition(at + offset);
      transform().LookAt(at);
    }
  }
};

Object* SpawnVehicle(Engine& engine, int index, const Vec3& pos, float heading, std::string& error) {
  GameSettings* gs = B::GameSettings();
  if (!gs || index < 0 || index >= static_cast<int>(gs->AvailableVehicles.size()) ||
      !gs->AvailableVehicles[index]) {
    error = "no vehicle " + std::to_string(index) + " in the game settings";
    return nullptr;
  }
  Object* o =
      Instantiate(*gs->AvailableVehicles[static_cast<size_t>(index)], pos, Quat::Euler(0, heading, 0));
  (void)engine;
  if (!o || !o->GetComponent<VehicleController>()) {
    error = "vehicle " + std::to_string(index) + " has no vehicle body";
    return nullptr;
  }
  return o;
}

}  // namespace

CrashReport RunCrashScenario(Engine& engine, const CrashTestOptions& opt) {
  CrashReport report;
  report.target = TargetName(opt.target);
  report.speedKmh = opt.speedKmh;
  if (!engine.Types().FindComponent("CrashRig")) {
    engine.Types().Component<CrashRig>("CrashRig", CrashRig::kExecutionOrder);
    engine.Types().Component<CrashCamera>("CrashCamera");
  }

  // The ground: a driving level (its game controller sets nothing up), a long flat floor.
  CreateObject("GameController")->AddComponent<GameController>()->isGame = false;
  CreateObject("Environment")->AddComponent<Environment>();
  Object* sun = CreateObject("Sun");
  sun->transform().SetRotation(Quat::Euler(50, -30, 0));
  auto* light = sun->AddComponent<Light>();
  light->type = LightType::Directional;
  light->intensity = 1.3f;
  // It reaches far beyond the target: a car that hits a parked one at speed pushes it along
  // for a few hundred metres.
  Object* floor = StaticBlock("Floor", {0, -0.5f, 240}, {60, 1, 600}, "materials/asphalt.json");

  // The target, its near face at z = 0 across the lane.
  Object* target = nullptr;
  float targetFace = 0.0f;
  Coast coast, parkedControl;
  parkedControl.handBrake = true;
  std::string error;
  Object* parked = nullptr;
  switch (opt.target) {
    case CrashTestOptions::Target::Wall:
      target = StaticBlock("Wall", {0, 1.0f, 0.5f}, {6, 2, 1}, "materials/concrete.json");
      break;
    case CrashTestOptions::Target::Pole: {
      target = CreateObject("Pole");
      target->transform().SetPosition({0, 2.0f, 0.15f});
      target->AddComponent<MeshFilter>()->SetSharedMesh(meshgen::Cylinder(0.15f, 4.0f, 24, 1));
      auto* r = target->AddComponent<MeshRenderer>();
      if (auto m = engine.Assets().Load<Material>("materials/metal_pole.json")) r->SetSharedMaterial(m);
      auto* c = target->AddComponent<CapsuleCollider>();
      c->SetRadius(0.15f);
      c->SetHeight(4.0f);
      break;
    }
    case CrashTestOptions::Target::Car: {
      // Parked broadside across the lane, its centre on the lane's axis.
      parked = SpawnVehicle(engine, opt.targetCar, {0, 0.05f, 1.0f}, 90.0f, error);
      if (!parked) {
        report.error = error;
        return report;
      }
      parked->SetName(parked->Name() + " (target)");
      if (auto* c = parked->GetComponent<VehicleController>()) c->SetCarControl(&parkedControl);
      target = parked;
      break;
    }
  }

  Object* carObject = SpawnVehicle(engine, opt.car, {0, 0.05f, -opt.runUp}, 0.0f, error);
  if (!carObject) {
    report.error = error;
    return report;
  }
  auto* vehicle = carObject->GetComponent<VehicleController>();
  vehicle->SetCarControl(&coast);

  Object* rigObject = CreateObject("CrashRig");
  auto* rig = rigObject->AddComponent<CrashRig>();
  rig->car = vehicle;
  rig->target = target;
  rig->floor = floor;
  rig->speed = opt.speedKmh / 3.6f;
  vehicle->CollisionAction.Add([rig](VehicleController*, const Collision& c) { rig->OnContact(c, true); });
  vehicle->CollisionStayAction.Add(
      [rig](VehicleController*, const Collision& c) { rig->OnContact(c, false); });

  Object* camObject = CreateObject("Crash Camera");
  auto* cam = camObject->AddComponent<Camera>();
  cam->fieldOfView = 45.0f;
  auto* crashCam = camObject->AddComponent<CrashCamera>();

  // Let everything start and settle on its wheels, then measure where the nose and the
  // target's face are.
  const bool realtime = !opt.headless;
  auto frame = [&] {
    if (realtime)
      engine.RunFrame();
    else
      engine.RunFrame(kStep);
  };
  frame();
  auto* damage = carObject->GetComponent<VehicleDamageController>();
  if (!damage) {
    report.error = "the vehicle has no VehicleDamageController";
    return report;
  }
  rig->noseOffset = vehicle->Bounds().center.z + vehicle->Bounds().extents.z;
  if (parked) {
    auto* pv = parked->GetComponent<VehicleController>();
    targetFace = parked->transform().Position().z - (pv ? pv->Bounds().extents.x : 0.9f);
  }
  // The run-up lets go 0.3 m before the target: the last stretch is coasting.
  rig->releaseAt = targetFace - 0.3f;
  // The camera: at the front-left of the crashing car for a wall or a pole (closer for the
  // pole's narrow cut), at the front-right of the parked car's struck side.
  if (parked) {
    crashCam->focus = parked;
    crashCam->focusLocal = parked->transform().InverseTransformPoint({0, 0.7f, targetFace});
    crashCam->offset = {3.0f, 1.1f, -3.0f};
  } else {
    crashCam->focus = carObject;
    crashCam->focusLocal = {0, 0.6f, rig->noseOffset - 0.6f};
    crashCam->offset =
        opt.target == CrashTestOptions::Target::Pole ? Vec3(-3.0f, 1.4f, -1.6f) : Vec3(-3.8f, 1.4f, -1.8f);
  }
  crashCam->LateUpdate();
  rig->targetFace = targetFace;
  rig->carCentre = vehicle->Bounds().center;
  if (parked) {
    rig->parked = parked->GetComponent<VehicleController>();
    if (VehicleController* pv = rig->parked.Get()) rig->parkedCentre = pv->Bounds().center;
  }
  rig->tracking = true;

  PartWatch carWatch, targetWatch;
  carWatch.Begin(*carObject);
  report.car.vehicle = carObject->Name();
  BodyShape carBefore = ShapeOf(*damage);
  VehicleDamageController* targetDamage = parked ? parked->GetComponent<VehicleDamageController>() : nullptr;
  BodyShape targetBefore;
  if (parked) {
    targetWatch.Begin(*parked);
    report.targetCar.vehicle = parked->Name();
    if (targetDamage) targetBefore = ShapeOf(*targetDamage);
  }

  RenderSystem* render = engine.Get<RenderSystem>();
  bool shotTaken = opt.screenshotPath.empty();
  const double timeLimit = engine.GetTime().TimeD() + opt.runUp / std::max(rig->speed, 0.5f) + 5.0;
  while (!engine.QuitRequested()) {
    frame();
    const double now = engine.GetTime().TimeD();
    carWatch.Poll(now, report, report.car);
    if (parked) targetWatch.Poll(now, report, report.targetCar);
    if (rig->impactTime >= 0) {
      const bool backOff = parked && now >= rig->impactTime + 0.5;
      coast.handBrake = !backOff;
      coast.reverse = backOff;
      if (!shotTaken && now >= rig->impactTime + opt.screenshotAfter) {
        if (render && render->RequestScreenshot(opt.screenshotPath)) frame();
        shotTaken = true;
        if (render && !render->LastScreenshotOk())
          log::Warning("[CrashTest] The screenshot {0} could not be written", opt.screenshotPath);
      }
      if (now >= rig->impactTime + opt.afterImpact && shotTaken) break;
    } else if (now > timeLimit) {
      const Vec3 at = carObject->transform().Position();
      report.error =
          fmt::format("the vehicle never reached the target (it is at {0:.2f} {1:.2f} {2:.2f}, {3:.1f} km/h)",
                      at.x, at.y, at.z, vehicle->CurrentSpeed() * 3.6f);
      break;
    }
  }

  if (rig->impactTime >= 0) {
    report.impactTime = rig->impactTime;
    report.impactSpeedKmh = rig->impactSpeed * 3.6f;
    report.events.insert(report.events.begin(), {rig->impactTime, "impact", "", carObject->Name()});
    std::stable_sort(report.events.begin(), report.events.end(),
                     [](const CrashEvent& a, const CrashEvent& b) { return a.time < b.time; });
    // Deceleration along the direction of travel, from the speed before the impact step on.
    std::vector<float> s;
    s.push_back(rig->impactSpeed);
    s.insert(s.end(), rig->speeds.begin(), rig->speeds.end());
    for (size_t i = 1; i < s.size(); ++i)
      report.peakDecelerationG = std::max(report.peakDecelerationG, (s[i - 1] - s[i]) / kStep / kG);
    for (size_t i = 1; i < s.size(); ++i) {
      const bool slowing = (s[i - 1] - s[i]) / kStep / kG > 1.0f;
      if (slowing)
        ++report.pulseSteps;
      else if (report.pulseSteps > 0)
        break;
    }
    report.pulseLength = static_cast<float>(report.pulseSteps) * kStep;
    for (size_t i = 3; i < s.size(); ++i)
      report.peakDecelerationG3 = std::max(report.peakDecelerationG3, (s[i - 3] - s[i]) / (3 * kStep) / kG);
    Measure(carBefore, ShapeOf(*damage), {0, 0, 1}, {1, 0, 0}, report.car);
    if (targetDamage) {
      // The parked car is hit on its side: its width along the bullet car's travel.
      const Vec3 dir = parked->transform().InverseTransformDirection({0, 0, 1});
      const Vec3 across = parked->transform().InverseTransformDirection({1, 0, 0});
      Measure(targetBefore, ShapeOf(*targetDamage), dir, across, report.targetCar);
    }
    report.stop = rig->track;
    if (report.error.empty()) report.error = StopAtTargetError(report.target, report.stop);
    report.ok = report.error.empty();
  } else if (report.error.empty()) {
    report.error = fmt::format("no impact: the vehicle never touched the {0}", report.target);
  }
  return report;
}

std::string StopAtTargetError(const std::string& target, const CrashStopTrack& t) {
  // A contact holds the surfaces within a few centimetres of each other, however hard the hit;
  // a car deeper in than this went into the target or the floor instead of stopping on it.
  constexpr float kMostOverlap = 0.25f;
  // A static target stays put, so a car that stopped at it keeps its centre short of the
  // face (it crushed less than half its length). A parked car is pushed, turned or driven
  // over, so only the overlap tells there.
  if (target != "car" && t.centreBeyondTarget > 0.0f)
    return fmt::format("the vehicle went through the {0}: its centre got {1:.2f} m beyond the {0}'s face",
                       target, t.centreBeyondTarget);
  if (t.deepestIntoTarget > kMostOverlap)
    return fmt::format("the vehicle went {1:.2f} m into the {0} instead of stopping at it", target,
                       t.deepestIntoTarget);
  if (t.lowestCentreHeight < 0.0f || t.deepestIntoFloor > kMostOverlap)
    return fmt::format("the vehicle sank into the floor: it went {0:.2f} m into it",
                       std::max(t.deepestIntoFloor, -t.lowestCentreHeight));
  return "";
}

std::string CrashReportJson(const CrashReport& r) {
  using nlohmann::json;
  auto damage = [](const CrashDamage& d) {
    return json{{"vehicle", d.vehicle},
                {"crush_depth_m", d.crushDepth},
                {"max_vertex_displacement_m", d.maxVertexDisplacement},
                {"parts_loose", d.partsLoose},
                {"parts_fallen_off", d.partsFallenOff},
                {"glass_broken", d.glassBroken},
                {"lamps_broken", d.lampsBroken},
                {"wheels_lost", d.wheelsLost}};
  };
  json j;
  j["ok"] = r.ok;
  if (!r.error.empty()) j["error"] = r.error;
  j["target"] = r.target;
  j["speed_kmh"] = r.speedKmh;
  j["impact_speed_kmh"] = r.impactSpeedKmh;
  j["impact_time_s"] = r.impactTime;
  j["peak_deceleration_g"] = r.peakDecelerationG;
  j["peak_deceleration_g_60ms"] = r.peakDecelerationG3;
  j["pulse_length_s"] = r.pulseLength;
  j["pulse_steps"] = r.pulseSteps;
  j["centre_beyond_target_m"] = r.stop.centreBeyondTarget;
  j["deepest_into_target_m"] = r.stop.deepestIntoTarget;
  j["deepest_into_floor_m"] = r.stop.deepestIntoFloor;
  j["lowest_centre_height_m"] = r.stop.lowestCentreHeight;
  j["car"] = damage(r.car);
  if (!r.targetCar.vehicle.empty()) j["target_car"] = damage(r.targetCar);
  json events = json::array();
  for (const CrashEvent& e : r.events) {
    json ev{{"time_s", e.time},
            {"after_impact_s", r.impactTime >= 0 ? e.time - r.impactTime : 0.0},
            {"event", e.kind},
            {"vehicle", e.vehicle}};
    if (!e.part.empty()) ev["part"] = e.part;
    events.push_back(ev);
  }
  j["events"] = events;
  return j.dump(2);
}

int RunCrashTest(Engine& engine, const CrashTestOptions& options) {
  const CrashReport report = RunCrashScenario(engine, options);
  const std::string text = CrashReportJson(report);
  if (!options.reportPath.empty()) {
    std::ofstream out(options.reportPath);
    if (!out) {
      std::fprintf(stderr, "wreckfield: cannot write %s\n", options.reportPath.c_str());
      return 1;
    }
    out << text << "\n";
    // A full disk shows only when the buffered text is written out.
    out.close();
    if (out.fail()) {
      std::fprintf(stderr, "wreckfield: could not write %s\n", options.reportPath.c_str());
      return 1;
    }
  }
  if (!report.ok) {
    std::fprintf(stderr, "wreckfield: crash test failed: %s\n", report.error.c_str());
    return 1;
  }
  std::printf(
      "crash test: %s at %.1f km/h: impact %.1f km/h, peak %.1f g (%.1f g in one step), pulse %.0f ms, crush "
      "%.3f m (largest vertex move %.3f m), "
      "%zu loose, %zu fell off, %zu glass, %zu lamps, %zu wheels\n",
      report.target.c_str(), report.speedKmh, report.impactSpeedKmh, report.peakDecelerationG3,
      report.peakDecelerationG, report.pulseLength * 1000.0f, report.car.crushDepth,
      report.car.maxVertexDisplacement, report.car.partsLoose.size(), report.car.partsFallenOff.size(),
      report.car.glassBroken.size(), report.car.lampsBroken.size(), report.car.wheelsLost.size());
  return 0;
}

}  // namespace wf
