// The yardstick for the many-car figures: what the physics library alone costs for the same
// number of cars. Each car is one box body on four wheel rays with spring, damper, drive and
// grip forces of our own, driven at random inside a walled pad so that the cars bump into one
// another and into the walls, stepped at 50 Hz. No game code runs: no engine, no components, no
// damage, sound or effects. The game's random-cars run is then stated as a share of this figure,
// measured in the same process, so that the figure does not move with the machine's speed.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/math/random.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "random_cars.h"
#include "session/derby_match.h"
#include "session/game_types.h"

namespace {

constexpr float kStep = 0.02f;  // s, the game's fixed step
constexpr int kSeconds = 30;    // simulated seconds per run, as in the game's run

/// One bare car: a sedan-sized box (4.6 m x 1.2 m x 1.8 m, 1,400 kg) on four rays.
struct BareCar {
  btRigidBody* body = nullptr;
  float throttle = 0;  // -1..1
  float steer = 0;     // -1..1
  int holdSteps = 0;   // steps left before the random driver picks new inputs
};

class YardstickWorld {
 public:
  explicit YardstickWorld(int cars, uint64_t seed) : random_(seed) {
    world_ = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, &broadphase_, &solver_, &config_);
    world_->setGravity(btVector3(0, -9.81f, 0));
    // The floor and four walls round a 120 m pad.
    AddStaticBox(btVector3(0, -0.5f, 0), btVector3(100, 0.5f, 100));
    AddStaticBox(btVector3(60, 1, 0), btVector3(0.5f, 1.5f, 60));
    AddStaticBox(btVector3(-60, 1, 0), btVector3(0.5f, 1.5f, 60));
    AddStaticBox(btVector3(0, 1, 60), btVector3(60, 1.5f, 0.5f));
    AddStaticBox(btVector3(0, 1, -60), btVector3(60, 1.5f, 0.5f));
    carShape_ = std::make_unique<btBoxShape>(btVector3(0.9f, 0.6f, 2.3f));
    for (int i = 0; i < cars; ++i) {
      // The game's grid: 12 m apart, eight to a row, each turned by 37 degrees from the last.
      const btVector3 at(-40.0f + 12.0f * static_cast<float>(i % 8), 1.0f,
                         -40.0f + 12.0f * static_cast<float>(i / 8));
      const btQuaternion turn(btVector3(0, 1, 0), btRadians(37.0f * static_cast<float>(i)));
      cars_.push_back(BareCar{AddCar(btTransform(turn, at))});
    }
  }

  ~YardstickWorld() {
    for (int i = world_->getNumCollisionObjects() - 1; i >= 0; --i) {
      btCollisionObject* object = world_->getCollisionObjectArray()[i];
      world_->removeCollisionObject(object);
      if (btRigidBody* body = btRigidBody::upcast(object)) delete body->getMotionState();
      delete object;
    }
  }

  /// One fixed step: the random drivers, the wheel rays and their forces, the library's step.
  void Step() {
    for (BareCar& car : cars_) {
      Drive(car);
      WheelForces(car);
    }
    world_->stepSimulation(kStep, 1, kStep);
  }

  /// Touching pairs of cars now, and the cars' mean speed (m/s): that the scene drives and bumps.
  int CarPairsTouching() const {
    int pairs = 0;
    btDispatcher* dispatcher = world_->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      const bool cars = m->getBody0()->getCollisionShape() == carShape_.get() &&
                        m->getBody1()->getCollisionShape() == carShape_.get();
      if (cars && m->getNumContacts() > 0) ++pairs;
    }
    return pairs;
  }
  float MeanSpeed() const {
    float sum = 0;
    for (const BareCar& car : cars_) sum += car.body->getLinearVelocity().length();
    return cars_.empty() ? 0 : sum / static_cast<float>(cars_.size());
  }

 private:
  void AddStaticBox(const btVector3& centre, const btVector3& halfExtents) {
    statics_.push_back(std::make_unique<btBoxShape>(halfExtents));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, statics_.back().get());
    info.m_startWorldTransform.setOrigin(centre);
    info.m_friction = 0.8f;
    world_->addRigidBody(new btRigidBody(info));
  }

  btRigidBody* AddCar(const btTransform& at) {
    constexpr float kMass = 1400;
    btVector3 inertia;
    carShape_->calculateLocalInertia(kMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kMass, new btDefaultMotionState(at), carShape_.get(),
                                                  inertia);
    info.m_friction = 0.5f;
    auto* body = new btRigidBody(info);
    body->setActivationState(DISABLE_DEACTIVATION);
    world_->addRigidBody(body);
    return body;
  }

  /// New throttle and steering every one to three seconds, as the game's random driver does.
  void Drive(BareCar& car) {
    if (--car.holdSteps > 0) return;
    car.throttle = random_.Range(-0.4f, 1.0f);
    car.steer = random_.Range(-1.0f, 1.0f);
    car.holdSteps = static_cast<int>(random_.Range(50.0f, 150.0f));
  }

  /// Four rays down from the wheel mounts; a spring and damper on each grounded wheel, with
  /// drive and sideways grip forces at its contact, and steering as a turning force at the front.
  void WheelForces(BareCar& car) {
    static constexpr std::array<std::array<float, 2>, 4> kMounts{
        {{-0.8f, 1.4f}, {0.8f, 1.4f}, {-0.8f, -1.4f}, {0.8f, -1.4f}}};
    constexpr float kRest = 0.7f, kStiffness = 35000, kDamping = 4000, kDrive = 2500, kGrip = 9000;
    const btTransform& pose = car.body->getWorldTransform();
    const btMatrix3x3& basis = pose.getBasis();
    const btVector3 up = basis.getColumn(1), forward = basis.getColumn(2);
    for (size_t w = 0; w < kMounts.size(); ++w) {
      const btVector3 mount = pose * btVector3(kMounts[w][0], -0.3f, kMounts[w][1]);
      const btVector3 end = mount - up * kRest;
      btCollisionWorld::ClosestRayResultCallback hit(mount, end);
      hit.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
      world_->rayTest(mount, end, hit);
      if (!hit.hasHit() || hit.m_collisionObject == car.body) continue;
      const btVector3 arm = mount - car.body->getCenterOfMassPosition();
      const btVector3 velocity = car.body->getVelocityInLocalPoint(arm);
      const float compression = kRest * (1.0f - hit.m_closestHitFraction);
      const float load = std::max(0.0f, kStiffness * compression - kDamping * velocity.dot(up));
      const bool front = w < 2;
      const btVector3 heading = front ? forward.rotate(up, 0.5f * car.steer) : forward;
      const btVector3 heel = heading.cross(up);
      btVector3 force = up * load + heading * (kDrive * car.throttle);
      force -= heel * std::clamp(velocity.dot(heel) * kGrip / 10.0f, -load, load);
      car.body->applyForce(force, arm);
    }
  }

  wf::Random random_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<std::unique_ptr<btBoxShape>> statics_;
  std::unique_ptr<btBoxShape> carShape_;
  std::vector<BareCar> cars_;
};

struct YardstickRun {
  double cpu = 0;       // CPU seconds of the simulated seconds after two to settle
  double touching = 0;  // mean touching car pairs, sampled once a second
  double speed = 0;     // mean speed, m/s, sampled once a second
};

YardstickRun RunYardstick(int cars, uint64_t seed) {
  YardstickWorld world(cars, seed);
  for (int i = 0; i < 100; ++i) world.Step();
  YardstickRun run;
  for (int s = 0; s < kSeconds; ++s) {
    const std::clock_t c0 = std::clock();
    for (int i = 0; i < 50; ++i) world.Step();
    run.cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    run.touching += world.CarPairsTouching() / double(kSeconds);
    run.speed += world.MeanSpeed() / double(kSeconds);
  }
  return run;
}

// The bare library's figure alone: simulated vehicle-seconds per CPU-second.
void BM_BulletYardstick(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  double cpu = 0;
  YardstickRun last;
  for (auto _ : state) {
    last = RunYardstick(cars, 11);
    cpu += last.cpu;
  }
  const double steps = static_cast<double>(state.iterations()) * kSeconds * 50;
  state.counters["car_pairs_touching"] = last.touching;
  state.counters["mean_speed_m_s"] = last.speed;
  state.counters["veh_s_per_cpu_s"] = steps * kStep * cars / cpu;
  state.counters["us_per_car_step"] = cpu / steps / cars * 1e6;
}
BENCHMARK(BM_BulletYardstick)->Arg(20)->Arg(30)->Iterations(3)->Unit(benchmark::kMillisecond);

// The game's random-cars run (four seeds of the drivers, as BM_TestTrackRandomCarsSeeds) and the
// yardstick, in the same run: "share_of_yardstick" is the game's throughput over the bare
// library's (1.0 would be a whole game for the price of the library alone), the figure the
// house targets hold at 0.6 or more for 20 and 30 cars.
void BM_RandomCarsShareOfYardstick(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  double gameCpu = 0, gameSteps = 0, bareCpu = 0, bareSteps = 0;
  for (auto _ : state) {
    for (uint64_t seed : {11u, 22u, 33u, 44u}) {
      const double c = wf::bench::DriveRandomCars(state, cars, kSeconds, seed);
      if (c < 0) return;
      gameCpu += c;
      gameSteps += kSeconds * 50;
      bareCpu += RunYardstick(cars, seed).cpu;
      bareSteps += kSeconds * 50;
    }
  }
  const double game = gameSteps * kStep * cars / gameCpu, bare = bareSteps * kStep * cars / bareCpu;
  state.counters["game_veh_s_per_cpu_s"] = game;
  state.counters["bare_veh_s_per_cpu_s"] = bare;
  state.counters["game_us_per_car_step"] = gameCpu / gameSteps / cars * 1e6;
  state.counters["bare_us_per_car_step"] = bareCpu / bareSteps / cars * 1e6;
  state.counters["share_of_yardstick"] = game / bare;
}
BENCHMARK(BM_RandomCarsShareOfYardstick)->Arg(20)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

/// CPU seconds of `kSeconds` simulated seconds of a derby of `cars` cars (the player's car on
/// autopilot among them) in the arena, after two seconds under way; negative when the level
/// did not load or holds no derby.
double DriveDerby(benchmark::State& state, int cars, uint64_t seed) {
  wf::EngineOptions options;
  options.contentDir = WF_CONTENT_DIR;
  options.fixedDelta = kStep;
  options.seed = seed;
  auto engine = wf::CreateEngine(options);
  wf::RegisterGameTypes(engine->Types());
  wf::DerbyOptions& derby = wf::DerbyMatch::Options(*engine);
  derby.opponents = cars - 1;
  derby.autopilotPlayer = true;
  if (!engine->Scenes().LoadSceneNow("arena") || (engine->RunFor(2.0f, kStep), !wf::DerbyMatch::Instance())) {
    state.SkipWithError("the arena holds no derby");
    return -1;
  }
  const std::clock_t c0 = std::clock();
  for (int i = 0; i < kSeconds * 50; ++i) engine->RunFrame(kStep);
  return static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
}

// The derby (every car hunting, crashing and shedding parts in the arena) as a share of the
// bare library's figure for as many cars, in the same run, over two seeds of the drivers.
void BM_DerbyShareOfYardstick(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  double gameCpu = 0, bareCpu = 0, steps = 0;
  for (auto _ : state) {
    for (uint64_t seed : {11u, 22u}) {
      const double c = DriveDerby(state, cars, seed);
      if (c < 0) return;
      gameCpu += c;
      bareCpu += RunYardstick(cars, seed).cpu;
      steps += kSeconds * 50;
    }
  }
  const double game = steps * kStep * cars / gameCpu, bare = steps * kStep * cars / bareCpu;
  state.counters["game_us_per_car_step"] = gameCpu / steps / cars * 1e6;
  state.counters["bare_us_per_car_step"] = bareCpu / steps / cars * 1e6;
  state.counters["share_of_yardstick"] = game / bare;
}
BENCHMARK(BM_DerbyShareOfYardstick)->Arg(20)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
