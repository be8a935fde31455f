// A demolition derby on a level that marks itself as derby-ready by carrying this component
// (on its game controller's object). It stays idle unless the run asks for a derby
// (DerbyMatch::Options: `--derby N` or the showroom's level list). Then, once the player's car
// is on the floor, it puts N opponents on a ring round the arena's centre, each with a
// DerbyDriver, keeps every car's damage, hits dealt and condition, takes out the cars that can
// no longer drive, and ends when one car is left driving (or at the time limit, when the least
// damaged car still driving wins). The results list the cars in the order they finished.
#pragma once

#include <string>
#include <vector>

#include "core/action_extentions.h"
#include "core/derby_options.h"
#include "core/singleton.h"
#include "platform/scene/ref.h"
#include "session/derby_rules.h"

namespace wf {

class CarController;
class Engine;
class VehicleController;
struct Collision;

/// One car in the derby and what it did.
struct DerbyEntrant {
  Ref<CarController> car;
  std::string name;
  bool player = false;
  /// Damage taken, 0..1.
  float damage = 0;
  /// Damage this car's hits did to others: each hit's damage times this car's share of the
  /// closing speed (0..1 per hit).
  float damageDealt = 0;
  /// Hits this car landed on other cars: those in which it drove at least 30 % of the closing
  /// speed.
  int hitsDealt = 0;
  /// Match time of the last hit it took, or -1.
  float lastHitTime = -1;
  /// Seconds it has stood still in a row.
  float stuckSeconds = 0;
  DerbyOutReason out = DerbyOutReason::None;
  /// Game seconds from the start at which it went out (or -1).
  float outTime = -1;
  /// 1 = winner; set when the match ends.
  int place = 0;
  bool Driving() const { return out == DerbyOutReason::None; }
};

class DerbyMatch : public Singleton<DerbyMatch> {
 public:
  /// At most this many opponents, whatever the options ask (the command line and the front
  /// end offer up to 20; benchmarks fill the ring further).
  static constexpr int kMaxOpponents = 40;
  /// Game seconds after which the match is decided on damage.
  static constexpr float kTimeLimit = 300.0f;

  // Authored.
  /// The floor's centre and the radius drivers keep within.
  Vec3 ArenaCentre;
  float SafeRadius = 48.0f;
  /// Radius of the starting ring.
  float GridRadius = 51.0f;
  /// Vehicle templates the opponents are drawn from, in turn.
  std::vector<std::string> OpponentVehicles = {"templates/vehicles/sedan.json"};
  /// The on-screen meters and results.
  std::string Hud = "templates/ui/derby_hud.json";

  static DerbyOptions& Options(Engine& engine);

  bool Running() const { return started_ && !over_; }
  bool Over() const { return over_; }
  /// Game seconds since the start (until the end, once it is over).
  float Elapsed() const;
  const std::vector<DerbyEntrant>& Entrants() const { return entrants_; }
  const DerbyEntrant* EntrantOf(const CarController* car) const;
  /// The winner once the match is over, else nullptr.
  const DerbyEntrant* Winner() const;
  /// True when the match ended at the time limit rather than with one car left.
  bool DecidedOnTime() const { return decidedOnTime_; }
  DerbyArena Arena() const { return {ArenaCentre, SafeRadius}; }
  /// Raised once when the match ends.
  CallbackList<> OnMatchOver;

  /// The results as JSON: the winner, and per car its place, damage, damage dealt, hits dealt,
  /// when and why it went out.
  std::string ReportJson() const;

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void SpawnOpponents(int count, float skill);
  void Enter(CarController& car, std::string name, bool player);
  void OnHit(VehicleController* vehicle, const Collision& c);
  void UpdateConditions(float dt);
  void TakeOut(DerbyEntrant& e, DerbyOutReason why);
  void Finish(bool onTime);

  std::vector<DerbyEntrant> entrants_;
  std::vector<size_t> hitHandlers_;
  bool started_ = false, over_ = false, decidedOnTime_ = false;
  float startTime_ = 0, endTime_ = 0;
  int finishedCount_ = 0;
};

}  // namespace wf
