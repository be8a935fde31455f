// The replay tests' fixture: a crash recorded by the world recorder, and shots of everything
// the recorder promises to put back (bodies' motion bit for bit, the local poses of every
// object under a vehicle, dented vertices, part health, lamps, loose parts) with what differs
// between two shots.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/crash_scenario.h"
#include "damage/damageable_object.h"
#include "damage/detachable_object.h"
#include "damage/vehicle_damage_controller.h"
#include "lights/light_object.h"
#include "platform/geometry/mesh.h"
#include "platform/physics/body_state.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "replay/world_recorder.h"
#include "support/test_engine.h"
#include "vehicle/wheel.h"

namespace wf::test {

/// Everything a rewind promises to put back, read from the live world.
struct WorldShot {
  std::map<const RigidBody*, BodyState> bodies;
  std::map<const Object*, std::pair<Vec3, Quat>> poses;  ///< every object under a vehicle, local
  std::map<std::pair<const VehicleDamageController*, size_t>, std::vector<Vec3>> vertices;
  std::map<const DamageableObject*, float> health;
  std::map<const LightObject*, bool> lamps;
  std::map<const DetachableObject*, int> detach;

  static WorldShot Take() {
    WorldShot s;
    for (RigidBody* b : FindObjectsOfType<RigidBody>()) {
      BodyState st;
      if (CaptureBodyState(*b, st)) s.bodies[b] = st;
    }
    for (VehicleDamageController* c : FindObjectsOfType<VehicleDamageController>()) {
      for (size_t i = 0; i < c->DamageableMeshes().size(); ++i) {
        const DamageMeshData& r = c->DamageableMeshes()[i];
        s.vertices[{c, i}] = r.Mesh ? r.Mesh->Vertices() : std::vector<Vec3>();
      }
      std::vector<const Transform*> stack{&c->transform()};
      while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        // Effects' emitters go wherever the last impact was; they are not rewound.
        if (!t->object().GetComponent<ParticleSystem>())
          s.poses[&t->object()] = {t->LocalPosition(), t->LocalRotation()};
        for (const Transform* ch : t->Children()) stack.push_back(ch);
      }
    }
    for (DamageableObject* d : FindObjectsOfType<DamageableObject>(true)) s.health[d] = d->Health;
    for (LightObject* l : FindObjectsOfType<LightObject>(true)) s.lamps[l] = l->LightIsOn();
    for (DetachableObject* d : FindObjectsOfType<DetachableObject>(true))
      s.detach[d] = d->IsDetached() ? 2 : d->IsLoose() ? 1 : 0;
    return s;
  }
};

inline bool SameBits(const BodyState& a, const BodyState& b) {
  return std::memcmp(a.basis, b.basis, sizeof a.basis) == 0 && a.origin == b.origin && a.linear == b.linear &&
         a.angular == b.angular && a.stillTime == b.stillTime && a.activation == b.activation &&
         a.outOfLevel == b.outOfLevel && a.localPosition == b.localPosition &&
         a.localRotation == b.localRotation;
}

/// What differs between two shots (empty: the same world), one line per difference.
inline std::vector<std::string> Differences(const WorldShot& want, const WorldShot& got) {
  std::vector<std::string> out;
  auto note = [&](const std::string& s) { out.push_back(s); };
  for (const auto& [body, st] : want.bodies) {
    auto it = got.bodies.find(body);
    if (it == got.bodies.end())
      note("body " + body->object().Name() + " is gone");
    else if (!SameBits(st, it->second))
      note("body " + body->object().Name() + " moved by " +
           std::to_string((st.origin - it->second.origin).Magnitude()) + " m, activation " +
           std::to_string(st.activation) + "/" + std::to_string(it->second.activation));
  }
  for (const auto& [body, st] : got.bodies)
    if (!want.bodies.count(body)) note("body " + body->object().Name() + " was not there");
  for (const auto& [o, pose] : want.poses) {
    auto it = got.poses.find(o);
    if (it == got.poses.end())
      note("object " + o->Name() + " left its vehicle");
    else if (!(pose.first == it->second.first) || !(pose.second == it->second.second))
      note("object " + o->Name() + " under " +
           (o->transform().Parent() ? o->transform().Parent()->object().Name() : "-") + " moved");
  }
  for (const auto& [key, verts] : want.vertices) {
    auto it = got.vertices.find(key);
    if (it == got.vertices.end() || it->second != verts)
      note("mesh " + std::to_string(key.second) + " of a vehicle differs");
  }
  for (const auto& [part, h] : want.health)
    if (got.health.at(part) != h) note("health of " + part->object().Name());
  for (const auto& [lamp, on] : want.lamps)
    if (got.lamps.at(lamp) != on) note("lamp " + lamp->object().Name());
  for (const auto& [part, st] : want.detach)
    if (got.detach.at(part) != st) note("detachable " + part->object().Name());
  return out;
}

inline bool Mentions(const std::vector<std::string>& notes, const std::string& what) {
  for (const std::string& n : notes)
    if (n.find(what) != std::string::npos) return true;
  return false;
}

inline std::string First(const std::vector<std::string>& notes) { return notes.empty() ? "" : notes.front(); }

/// What has come off the vehicles so far: parts loose, parts fallen off, wheels knocked off.
struct Losses {
  int loose = 0, fallen = 0, wheels = 0;
  bool operator==(const Losses& o) const {
    return loose == o.loose && fallen == o.fallen && wheels == o.wheels;
  }
  static Losses Count() {
    Losses l;
    for (DetachableObject* d : FindObjectsOfType<DetachableObject>(true)) {
      if (d->IsDetached())
        ++l.fallen;
      else if (d->IsLoose())
        ++l.loose;
    }
    for (Wheel* w : FindObjectsOfType<Wheel>(true))
      if (w->IsDead()) ++l.wheels;
    return l;
  }
};

/// Takes shots of the world where the recorder records (after the physics step, before
/// display interpolation moves the transforms): `before` at the last step before any part was
/// hurt, `mid` `delay` steps after that, `last` after every step, and one in `losses` at
/// each step after which more had come off (a part loose, fallen off, a wheel knocked off).
class ShotTaker : public Subsystem {
 public:
  struct Mark {
    uint64_t step = 0;
    Losses losses;
    WorldShot shot;
  };
  ShotTaker(WorldRecorder& rec, int delay) : rec_(rec), delay_(delay) {}
  void AfterFixedStep() override {
    if (!hurtAt_) {
      for (DamageableObject* d : FindObjectsOfType<DamageableObject>(true))
        if (d->IsInited() && d->Health < d->InitHealth()) hurtAt_ = rec_.NewestStep();
      if (hurtAt_) {
        before = last;
        beforeStep = hurtAt_ - 1;
      }
    }
    last = WorldShot::Take();
    if (hurtAt_ && rec_.NewestStep() == hurtAt_ + uint64_t(delay_)) {
      midStep = rec_.NewestStep();
      mid = last;
    }
    const Losses now = Losses::Count();
    if (!(now == (losses.empty() ? Losses{} : losses.back().losses)))
      losses.push_back({rec_.NewestStep(), now, last});
  }
  uint64_t beforeStep = 0, midStep = 0;
  WorldShot before, mid, last;
  std::vector<Mark> losses;

 private:
  WorldRecorder& rec_;
  int delay_;
  uint64_t hurtAt_ = 0;
};

/// A headless engine at fixed 0.02 s frames with the settings and a 20 s world recorder; Crash
/// runs a crash-test scenario in it.
class CrashRecordTest : public EngineTest {
 protected:
  EngineSetup Setup() const override {
    EngineSetup s;
    s.fixedDelta = 0.02f;
    return s;
  }
  void SetUp() override {
    EngineTest::SetUp();
    std::string error;
    ASSERT_TRUE(engine->Assets().TryLoad("resources/Settings.json", error)) << error;
    recorder = &engine->AddSubsystem<WorldRecorder>(*engine, 20.0f);
  }
  CrashReport Crash(CrashTestOptions::Target target, float kmh, int car = 0) {
    CrashTestOptions o;
    o.target = target;
    o.speedKmh = kmh;
    o.car = car;
    o.afterImpact = 1.5f;
    const CrashReport r = RunCrashScenario(*engine, o);
    if (!r.ok) ADD_FAILURE() << r.error;
    return r;
  }
  WorldRecorder* recorder = nullptr;
};

}  // namespace wf::test
