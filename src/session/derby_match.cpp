/*
 * Runs a contest that ends when at most one car is still driving, or at a time limit. Start enters
 * the player's car, spawns the opponents and then starts the clock; from there collision callbacks
 * add damage to the entrants, and each fixed step tests whether they can still drive. Cars that go
 * out take places from the bottom up, and Finish shares the remaining places from the top down.
 * entrants_ is filled during Start and not resized afterwards, so pointers into it hold for the
 * rest of the match.
 */
#include "session/derby_match.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "damage/damageable_object.h"
#include "platform/log/log.h"
#include "platform/math/quat.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"
#include "session/derby_driver.h"
#include "session/game_controller.h"
#include "vehicle/car_controller.h"
#include "vehicle/ground_entity.h"
#include "vehicle/wheel.h"

namespace wf {
namespace {

constexpr float kStillSpeed = 0.8f;  // m/s: below walking pace counts as standing still

/// The car whose body or loose part the collider belongs to, or nullptr.
CarController* CarOf(const Collision& c) {
  Object* o = c.object.Get();
  return o ? o->GetComponentInParent<CarController>() : nullptr;
}

/// The ring slot's ground position, moved sideways along the ring until nothing taller than
/// a kerb stands there.
Vec3 ClearSlot(const Vec3& centre, float radius, float angle) {
  // Tries the wanted angle first, then alternates to either side in steps of 0.035 rad (about 2
  // degrees): 0, +0.035, -0.035, +0.07 and so on up to +0.21. At a radius of 51 one step is about
  // 1.8 units along the ring.
  for (int tries = 0; tries < 12; ++tries) {
    const float a = angle + 0.035f * static_cast<float>((tries + 1) / 2) * (tries % 2 ? 1.0f : -1.0f);
    const Vec3 at = centre + Vec3{radius * std::sin(a), 0.0f, radius * std::cos(a)};
    RaycastHit hit;
    // The ray starts 6 units up and reaches 4 below the floor. No hit at all also counts as clear.
    if (!Physics::Raycast(at + Vec3{0, 6, 0}, Vec3::Down(), 10.0f, hit) || hit.point.y < centre.y + 0.4f)
      return at + Vec3{0, 0.3f, 0};
  }
  // Every try was blocked: fall back on the wanted angle, so that the car is still placed.
  return centre + Vec3{radius * std::sin(angle), 0.3f, radius * std::cos(angle)};
}

}  // namespace

// Held by the engine and not by the match, so the options outlast a level reload such as the one
// the HUD's Restart button makes.
DerbyOptions& DerbyMatch::Options(Engine& engine) { return engine.Statics<DerbyOptions>(); }

void DerbyMatch::VisitFields(FieldVisitor& f) {
  Singleton<DerbyMatch>::VisitFields(f);
  f("ArenaCentre", ArenaCentre);
  f("SafeRadius", SafeRadius);
  f("GridRadius", GridRadius);
  f("OpponentVehicles", OpponentVehicles);
  f("Hud", Hud);
}

float DerbyMatch::Elapsed() const {
  // Finish sets endTime_ before over_, so the clock goes straight from running to frozen. Before
  // the start it reads 0.
  if (over_) return endTime_ - startTime_;
  return started_ ? engine().GetTime().Now() - startTime_ : 0.0f;
}

// A null car gives nullptr; without that test it would match an entrant whose own car no longer
// exists.
const DerbyEntrant* DerbyMatch::EntrantOf(const CarController* car) const {
  for (const DerbyEntrant& e : entrants_)
    if (car && e.car.Get() == car) return &e;
  return nullptr;
}

// Looks for place 1 instead of a driving car, because when the last cars go out in the same step
// the winner is itself out.
const DerbyEntrant* DerbyMatch::Winner() const {
  if (!over_) return nullptr;
  for (const DerbyEntrant& e : entrants_)
    if (e.place == 1) return &e;
  return nullptr;
}

// The order matters: the player is entered first, and started_ is set once the field is complete,
// so OnHit ignores contacts made while cars are being placed. The HUD comes after that, since its
// own Start hides it unless the match is running.
void DerbyMatch::Start() {
  if (!IsRegisteredInstance()) return;
  const DerbyOptions& options = Options(engine());
  if (options.opponents <= 0) return;  // a derby-ready level played as a plain level
  GameController* gc = GameController::Instance();
  CarController* player = gc ? gc->PlayerCar.Get() : nullptr;
  if (!player) {
    log::Error("[DerbyMatch] No player car on the level: no derby");
    return;
  }
  Enter(*player, "You", true);
  if (options.autopilotPlayer) {
    auto* driver = player->object().AddComponent<DerbyDriver>();
    driver->skill = options.skill;
    driver->Join(*this);
  }
  SpawnOpponents(std::min(options.opponents, kMaxOpponents), options.skill);
  started_ = true;
  startTime_ = engine().GetTime().Now();
  if (!Hud.empty()) {
    if (auto hud = engine().Assets().Load<Template>(Hud)) Instantiate(*hud);
  }
  log::Info("[DerbyMatch] Derby with {0} opponents", entrants_.size() - 1);
}

// Called from Start, which has already checked that the game controller and the player's car
// exist.
void DerbyMatch::SpawnOpponents(int count, float skill) {
  GameController* gc = GameController::Instance();
  const Vec3 playerAt = gc->PlayerCar->transform().Position();
  // The ring starts at the player's place, so that the player stands in slot 0.
  Vec3 off = playerAt - ArenaCentre;
  const float start = std::atan2(off.x, off.z);
  Random& rng = engine().Rand();
  for (int i = 0; i < count; ++i) {
    const std::string& path = OpponentVehicles[static_cast<size_t>(i) % OpponentVehicles.size()];
    auto source = engine().Assets().Load<Template>(path);
    if (!source) continue;
    // Splits the circle into count + 1 slots and skips the player's. With 3 opponents they stand
    // 90, 180 and 270 degrees round from the player. A template that fails to load leaves its slot
    // and its car number unused.
    const float angle = start + 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(count + 1);
    const Vec3 at = ClearSlot(ArenaCentre, GridRadius, angle);
    // Facing the middle, so the first charge is across the floor.
    Vec3 in = ArenaCentre - at;
    // Yaw in degrees, measured from +z towards +x; any height difference is ignored.
    const float heading = std::atan2(in.x, in.z) * 57.29578f;
    Object* o = Instantiate(*source, at, Quat::Euler(0, heading, 0));
    CarController* car = o ? o->GetComponent<CarController>() : nullptr;
    if (!car) {
      log::Error("[DerbyMatch] {0} is not a car; left out of the derby", path);
      if (o) Destroy(o);
      continue;
    }
    auto* driver = o->AddComponent<DerbyDriver>();
    // Each driver a little better or worse than the field's skill.
    driver->skill = std::clamp(skill + rng.Range(-0.15f, 0.15f), 0.0f, 1.0f);
    driver->Join(*this);
    Enter(*car, fmt::format("Car {0}", i + 1), false);
  }
}

void DerbyMatch::Enter(CarController& car, std::string name, bool player) {
  DerbyEntrant e;
  e.car = &car;
  e.name = std::move(name);
  e.player = player;
  entrants_.push_back(std::move(e));
  // The handler holds a Ref and not a bare pointer, so a collision raised after the match is gone
  // does nothing.
  Ref<DerbyMatch> self(this);
  const size_t id = car.CollisionAction.Add([self](VehicleController* v, const Collision& c) {
    if (DerbyMatch* m = self.Get()) m->OnHit(v, c);
  });
  // Stays parallel to entrants_: the same index is the same car, which OnDestroy relies on.
  hitHandlers_.push_back(id);
}

// Damages just the car whose action raised the contact, and credits the other car if there is one.
void DerbyMatch::OnHit(VehicleController* vehicle, const Collision& c) {
  if (!Running()) return;
  auto* car = dynamic_cast<CarController*>(vehicle);
  DerbyEntrant* me = nullptr;
  for (DerbyEntrant& e : entrants_)
    if (e.car.Get() == car) me = &e;
  if (!me || !me->Driving()) return;
  // Landing on what can be driven on (the floor, a ramp, the banking) does not wreck a car;
  // hitting things does.
  if (const Object* o = c.object.Get();
      o && (o->GetComponent<IGroundEntity>() || o->GetComponentInParent<IGroundEntity>()))
    return;
  const RigidBody* rb = car->RB();
  if (!rb || rb->Mass() <= 0) return;
  // Impulse over mass is the car's change of speed. An impulse of 12000 on a mass of 1200 is 10
  // m/s, or 36 km/h, which costs 32/180, about 0.18 damage.
  const float deltaKmh = c.impulse.Magnitude() / rb->Mass() * 3.6f;
  const float damage = DerbyHitDamage(deltaKmh);
  if (damage <= 0) return;
  me->damage = std::min(1.0f, me->damage + damage);
  me->lastHitTime = Elapsed();
  // The other car is credited with its share of the hit: how much of the closing speed was its
  // own driving into the contact. A car rammed while standing gets none; both get some when
  // they meet nose to nose.
  CarController* other = CarOf(c);
  // Hitting a wall leaves other null and hitting the car's own loose part makes it the car itself;
  // neither credits anyone.
  for (DerbyEntrant& them : entrants_) {
    CarController* theirCar = them.car.Get();
    if (!theirCar || theirCar != other || theirCar == car || !theirCar->RB()) continue;
    Vec3 dir = theirCar->transform().Position() - car->transform().Position();
    const float m = dir.Magnitude();
    if (m < 1e-3f) break;
    dir = dir / m;
    // Each car's speed towards the other, with driving away counted as 0. If this car closes at 5
    // m/s and the other at 15, the other's share is 0.75. When both are almost still the split is
    // even.
    const float mine = std::max(0.0f, Vec3::Dot(rb->Velocity(), dir));
    const float theirs = std::max(0.0f, Vec3::Dot(theirCar->RB()->Velocity(), dir * -1.0f));
    const float share = mine + theirs > 0.1f ? theirs / (mine + theirs) : 0.5f;
    them.damageDealt += damage * share;
    if (share >= 0.3f) ++them.hitsDealt;
    break;
  }
}

void DerbyMatch::UpdateConditions(float dt) {
  const float now = Elapsed();
  for (DerbyEntrant& e : entrants_) {
    if (!e.Driving()) continue;
    CarController* car = e.car.Get();
    // A car that was destroyed or switched off has nothing left to measure, so it is out as
    // wrecked.
    if (!car || !car->object().ActiveInHierarchy()) {
      TakeOut(e, DerbyOutReason::Wrecked);
      continue;
    }
    DerbyCarCondition c;
    c.damage = e.damage;
    c.wheelCount = static_cast<int>(car->Wheels.size());
    c.wheelsLeft = 0;
    for (const Ref<Wheel>& w : car->Wheels)
      if (w && !w->IsDead()) ++c.wheelsLeft;
    const RigidBody* rb = car->RB();
    const bool still = !rb || rb->Velocity().Magnitude() < kStillSpeed;
    // Must be continuous: a single step at or above kStillSpeed starts the count again. A car
    // without a body counts as standing still.
    e.stuckSeconds = still ? e.stuckSeconds + dt : 0.0f;
    c.stuckSeconds = e.stuckSeconds;
    if (const DerbyOutReason why = DerbyOutCheck(c); why != DerbyOutReason::None) TakeOut(e, why);
  }
  (void)now;
}

void DerbyMatch::TakeOut(DerbyEntrant& e, DerbyOutReason why) {
  e.out = why;
  e.outTime = Elapsed();
  // Counts down from the size of the field: of 6 cars the first out is 6th, the next 5th. Two cars
  // that go out in one step are placed in entrant order, the earlier entrant lower.
  e.place = static_cast<int>(entrants_.size()) - finishedCount_++;
  log::Info("[DerbyMatch] {0} is out ({1}) after {2:.1f} s", e.name, DerbyOutReasonName(why), e.outTime);
}

void DerbyMatch::FixedUpdate() {
  if (!Running()) return;
  UpdateConditions(engine().GetTime().DeltaTime());
  int driving = 0;
  for (const DerbyEntrant& e : entrants_) driving += e.Driving() ? 1 : 0;
  // Checked before the time limit, so a match settled in its last step is not marked as decided on
  // time. Zero is possible when the last cars go out together.
  if (driving <= 1)
    Finish(false);
  else if (Elapsed() >= kTimeLimit)
    Finish(true);
}

void DerbyMatch::Finish(bool onTime) {
  endTime_ = engine().GetTime().Now();
  over_ = true;
  decidedOnTime_ = onTime;
  // The cars still driving take the top places, the least damaged first.
  std::vector<DerbyEntrant*> left;
  for (DerbyEntrant& e : entrants_)
    if (e.Driving()) left.push_back(&e);
  std::stable_sort(left.begin(), left.end(),
                   [](const DerbyEntrant* a, const DerbyEntrant* b) { return a->damage < b->damage; });
  // These places meet those given by TakeOut without a gap or a duplicate: with 4 of 6 cars out,
  // places 6 to 3 are taken and the two left get 1 and 2.
  for (size_t i = 0; i < left.size(); ++i) left[i]->place = static_cast<int>(i) + 1;
  if (const DerbyEntrant* w = Winner())
    log::Info("[DerbyMatch] {0} {1} after {2:.1f} s", w->name, w->player ? "win" : "wins", Elapsed());
  // Raised last, so listeners see the final places and a frozen clock.
  OnMatchOver.Invoke();
}

// Can also be called before the end: cars without a place yet (0) sort after the placed ones, and
// the winner is null.
std::string DerbyMatch::ReportJson() const {
  nlohmann::json cars = nlohmann::json::array();
  std::vector<const DerbyEntrant*> order;
  for (const DerbyEntrant& e : entrants_) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](const DerbyEntrant* a, const DerbyEntrant* b) {
    return (a->place ? a->place : 1000) < (b->place ? b->place : 1000);
  });
  for (const DerbyEntrant* e : order) {
    nlohmann::json c = {{"name", e->name},
                        {"player", e->player},
                        {"place", e->place},
                        {"damage", e->damage},
                        {"damage_dealt", e->damageDealt},
                        {"hits_dealt", e->hitsDealt},
                        {"out", DerbyOutReasonName(e->out)}};
    c["time_out_s"] = e->outTime >= 0 ? nlohmann::json(e->outTime) : nlohmann::json(nullptr);
    cars.push_back(std::move(c));
  }
  const DerbyEntrant* w = Winner();
  nlohmann::json report = {{"over", over_},
                           {"decided_on_time", decidedOnTime_},
                           {"duration_s", Elapsed()},
                           {"winner", w ? nlohmann::json(w->name) : nlohmann::json(nullptr)},
                           {"cars", std::move(cars)}};
  return report.dump(2) + "\n";
}

void DerbyMatch::OnDestroy() {
  // The cars may outlive the match, so their handlers are taken off here.
  for (size_t i = 0; i < entrants_.size() && i < hitHandlers_.size(); ++i)
    if (CarController* car = entrants_[i].car.Get()) car->CollisionAction.Remove(hitHandlers_[i]);
}

}  // namespace wf
