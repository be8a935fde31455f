// The replay director as a player meets it: a hard crash replays itself and leaves the world
// as it was, holding the rewind key undoes the crash, photo mode stops time with the interface
// hidden and keeps its camera near the car.
#include "replay/replay_director.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "audio/vehicle_sfx.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "replay_fixture.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_controller.h"

namespace wf::test {
namespace {

/// Watches the director from the frame's start: shots of the world after every step, the
/// shot at the start of each replay and the world as it was given back.
class ReplayWatch : public Subsystem {
 public:
  ReplayWatch(Engine& e, ReplayDirector& d) : engine_(e), director_(d) {}
  void AfterFixedStep() override { last = WorldShot::Take(); }
  void BeginFrame() override {
    const ReplayMode mode = director_.Mode();
    if (mode == ReplayMode::Replaying && was_ != ReplayMode::Replaying) {
      ++replays;
      atStart = last;
      timeAtStart = engine_.GetTime().TimeD();
    }
    if (mode == ReplayMode::Replaying) {
      shots.insert(director_.Shot());
      if (!engine_.GetTime().Paused() || engine_.GetTime().TimeD() != timeAtStart) timeMoved = true;
    }
    was_ = mode;
  }
  /// After the director's frame: the world as a replay that just ended gave it back (before
  /// the next frame's display interpolation moves the transforms).
  void LateFrame() override {
    if (director_.Mode() == ReplayMode::Live && was_ == ReplayMode::Replaying && replays == 1)
      givenBack = WorldShot::Take();
  }
  int replays = 0;
  bool timeMoved = false;
  double timeAtStart = 0;
  std::set<ReplayShot> shots;
  WorldShot last, atStart, givenBack;

 private:
  Engine& engine_;
  ReplayDirector& director_;
  ReplayMode was_ = ReplayMode::Live;
};

class ReplayDirectorTest : public CrashRecordTest {
 protected:
  void SetUp() override {
    CrashRecordTest::SetUp();
    director = &engine->AddSubsystem<ReplayDirector>(*engine, *recorder);
    director->SetPlayerVehicle([] {
      for (VehicleController* v : FindObjectsOfType<VehicleController>()) return v;
      return static_cast<VehicleController*>(nullptr);
    });
  }
  /// The crash run's pedals are gone with it: the cars coast from here.
  void Coast() {
    for (VehicleController* v : FindObjectsOfType<VehicleController>()) v->SetCarControl(nullptr);
  }
  void Key(const char* path, bool down) {
    InputSystem::Current()->WriteVirtualControl(path, down ? 1.0f : 0.0f);
  }
  ReplayDirector* director = nullptr;
};

TEST_F(ReplayDirectorTest, AHardCrashReplaysItselfThroughTheCutsAndGivesTheWorldBack) {
  auto& watch = engine->AddSubsystem<ReplayWatch>(*engine, *director);
  // Long enough after the impact for the whole replay to play inside the run.
  CrashTestOptions o;
  o.target = CrashTestOptions::Target::Wall;
  o.speedKmh = 64;
  o.afterImpact = 9.0f;
  o.runUp = 50.0f;  // seconds of it before the impact, for the chase camera
  ASSERT_TRUE(RunCrashScenario(*engine, o).ok);
  ASSERT_EQ(watch.replays, 1) << "one hard crash, one replay";
  EXPECT_FALSE(watch.timeMoved) << "game time stands still while replaying";
  EXPECT_EQ(watch.shots, (std::set<ReplayShot>{ReplayShot::Chase, ReplayShot::Bumper, ReplayShot::Trackside,
                                               ReplayShot::Orbit}));
  const std::vector<std::string> left = Differences(watch.atStart, watch.givenBack);
  EXPECT_TRUE(left.empty()) << left.size() << " differences, the first: " << First(left);
  EXPECT_EQ(director->Mode(), ReplayMode::Live);
  EXPECT_FALSE(engine->GetTime().Paused());
}

TEST_F(ReplayDirectorTest, ReplaySpeedsPauseAndStepMoveThroughTheRecordAtTheirRates) {
  director->SetCrashReplays(false);
  ASSERT_TRUE(Crash(CrashTestOptions::Target::Wall, 64).ok);
  Coast();
  ASSERT_TRUE(director->StartReplayOfLast(4.0f));
  const uint64_t start = director->ShownStep();
  struct Case {
    int speed;
    int frames;
    uint64_t steps;  ///< 0.02 s frames: steps moved at that speed
  };
  uint64_t at = start;
  for (const Case c : {Case{0, 10, 10}, Case{1, 10, 5}, Case{2, 20, 5}, Case{3, 50, 5}}) {
    director->SetSpeedIndex(c.speed);
    for (int i = 0; i < c.frames; ++i) engine->RunFrame(0.02f);
    EXPECT_NEAR(double(director->ShownStep()), double(at + c.steps), 1.0) << "speed " << director->Speed();
    at = director->ShownStep();
  }
  director->SetPaused(true);
  for (int i = 0; i < 10; ++i) engine->RunFrame(0.02f);
  EXPECT_EQ(director->ShownStep(), at) << "paused";
  director->StepForward();
  engine->RunFrame(0.02f);
  EXPECT_EQ(director->ShownStep(), at + 1) << "one step";
  // A phone has no keys: a tap anywhere leaves.
  InputContext& ctx = InputSystem::Current()->context();
  auto& screen = static_cast<Touchscreen&>(ctx.PrimaryDevice(DeviceKind::Touchscreen));
  ctx.QueueEvent([&] { ctx.TouchEvent(screen, 7, TouchPhase::Began, {300, 300}); });
  engine->RunFrame(0.02f);
  EXPECT_EQ(director->Mode(), ReplayMode::Live);
  EXPECT_EQ(director->ViewCamera(), nullptr);
}

TEST_F(ReplayDirectorTest, HoldingTheRewindKeyUndoesTheCrashAndPlayGoesOn) {
  director->SetCrashReplays(false);
  // Into the wall: dents, broken lamps and glass, the bumper torn off.
  const CrashReport r = Crash(CrashTestOptions::Target::Wall, 64);
  ASSERT_TRUE(r.ok);
  ASSERT_FALSE(r.car.lampsBroken.empty());
  Coast();
  ASSERT_GT(Losses::Count().fallen, 0);
  std::vector<DamageableObject*> broken;
  for (DamageableObject* d : FindObjectsOfType<DamageableObject>(true))
    if (d->IsDead()) broken.push_back(d);
  ASSERT_FALSE(broken.empty());
  const uint64_t newest = recorder->NewestStep();

  Key("<Keyboard>/backspace", true);
  for (int i = 0; i < 60; ++i) engine->RunFrame(0.02f);
  EXPECT_EQ(director->Mode(), ReplayMode::Rewinding);
  EXPECT_TRUE(engine->GetTime().Paused());
  // Held far enough back to be before the crash (as far as the record reaches).
  for (int i = 0; i < 400; ++i) engine->RunFrame(0.02f);
  Key("<Keyboard>/backspace", false);
  engine->RunFrame(0.02f);
  EXPECT_EQ(director->Mode(), ReplayMode::Live);
  EXPECT_FALSE(engine->GetTime().Paused());
  EXPECT_LT(recorder->NewestStep(), newest - 100);
  for (DamageableObject* d : broken) EXPECT_FALSE(d->IsDead()) << d->object().Name() << " is whole again";
  EXPECT_EQ(Losses::Count(), Losses{}) << "the bumper is back on";
  // Play goes on, recorded from where the rewind stopped.
  const uint64_t from = recorder->NewestStep();
  for (int i = 0; i < 5; ++i) engine->RunFrame(0.02f);
  EXPECT_EQ(recorder->NewestStep(), from + 5);
}

TEST_F(ReplayDirectorTest, PhotoModeStopsTimeHidesTheInterfaceAndKeepsNearTheCar) {
  director->SetCrashReplays(false);
  ASSERT_TRUE(Crash(CrashTestOptions::Target::Wall, 15).ok);
  Coast();
  Canvas* hud = CreateObject("HUD")->AddComponent<Canvas>();
  Camera* before = Camera::Main();
  ASSERT_TRUE(before);
  Key("<Keyboard>/f6", true);
  engine->RunFrame(0.02f);
  Key("<Keyboard>/f6", false);
  engine->RunFrame(0.02f);
  ASSERT_EQ(director->Mode(), ReplayMode::Photo);
  const double t = engine->GetTime().TimeD();
  EXPECT_FALSE(hud->Enabled()) << "the interface is hidden";
  EXPECT_EQ(Camera::Main(), director->ViewCamera());
  for (int i = 0; i < 5; ++i) engine->RunFrame(0.02f);
  EXPECT_EQ(engine->GetTime().TimeD(), t) << "time stands still";

  VehicleController* car = FindObjectsOfType<VehicleController>().front();
  director->MovePhotoCamera({500, 80, 0});
  EXPECT_LE((director->PhotoCameraPosition() - car->transform().Position()).Magnitude(),
            ReplayDirector::kPhotoRange + 1e-3f);
  director->OrbitPhotoCamera(0, -90);
  EXPECT_GE(director->PhotoCameraPosition().y, car->transform().Position().y - 0.31f)
      << "not under the ground";

  Key("<Keyboard>/f6", true);
  engine->RunFrame(0.02f);
  Key("<Keyboard>/f6", false);
  EXPECT_EQ(director->Mode(), ReplayMode::Live);
  EXPECT_TRUE(hud->Enabled());
  EXPECT_TRUE(before->Enabled());
  EXPECT_FALSE(engine->GetTime().Paused());
}

TEST_F(ReplayDirectorTest, PhotoModeOnAPhoneOrbitsWithOneFingerAndPinchesAndMovesWithTwo) {
  director->SetCrashReplays(false);
  ASSERT_TRUE(Crash(CrashTestOptions::Target::Wall, 15).ok);
  Coast();
  InputContext& ctx = InputSystem::Current()->context();
  auto& screen = static_cast<Touchscreen&>(ctx.PrimaryDevice(DeviceKind::Touchscreen));
  // A finger's path: one touch event a frame.
  struct Finger {
    int id;
    Vec2 from, to;
  };
  auto gesture = [&](std::vector<Finger> fingers, int frames) {
    for (int f = 0; f <= frames; ++f) {
      const float u = float(f) / float(frames);
      for (const Finger& fi : fingers) {
        const TouchPhase phase = f == 0 ? TouchPhase::Began : TouchPhase::Moved;
        const Vec2 at = fi.from + (fi.to - fi.from) * u;
        ctx.QueueEvent([&ctx, &screen, id = fi.id, phase, at] { ctx.TouchEvent(screen, id, phase, at); });
      }
      engine->RunFrame(0.02f);
    }
    for (const Finger& fi : fingers)
      ctx.QueueEvent(
          [&ctx, &screen, id = fi.id, at = fi.to] { ctx.TouchEvent(screen, id, TouchPhase::Ended, at); });
    engine->RunFrame(0.02f);
    engine->RunFrame(0.02f);
  };
  VehicleController* car = FindObjectsOfType<VehicleController>().front();
  director->EnterPhoto();
  ASSERT_EQ(director->Mode(), ReplayMode::Photo);
  const Vec3 pivot = car->transform().Position() + Vec3::Up() * 0.7f;
  auto distance = [&] { return (director->PhotoCameraPosition() - pivot).Magnitude(); };
  // The view's right.
  auto right = [&] { return director->ViewCamera()->transform().Rotation() * Vec3::Right(); };

  // Without a window a photo saved says so in the log.
  LogCapture logs;
  auto saved = [&] { return logs.Count(LogLevel::Warning, "[Photo] No window to take"); };
  int id = 20;
  {
    SCOPED_TRACE("one finger across the screen orbits round the car, as far from it");
    const Vec3 at = director->PhotoCameraPosition();
    const float d = distance();
    gesture({{id++, {300, 400}, {600, 400}}}, 10);
    EXPECT_GT((director->PhotoCameraPosition() - at).Magnitude(), 1.0f);
    EXPECT_NEAR(distance(), d, 1e-3f);
  }
  {
    SCOPED_TRACE("fingers spread apart come nearer");
    const float d = distance();
    gesture({{id++, {500, 400}, {400, 400}}, {id++, {600, 400}, {700, 400}}}, 10);
    EXPECT_LT(distance(), d * 0.8f);
  }
  {
    SCOPED_TRACE("fingers pinched together go farther");
    const float d = distance();
    gesture({{id++, {400, 400}, {480, 400}}, {id++, {700, 400}, {620, 400}}}, 10);
    EXPECT_GT(distance(), d * 1.2f);
  }
  {
    SCOPED_TRACE("two fingers moving together move the view, not turn it");
    const Vec3 at = director->PhotoCameraPosition();
    const Vec3 side = right();
    const float d = distance();
    gesture({{id++, {400, 400}, {600, 400}}, {id++, {500, 400}, {700, 400}}}, 10);
    const Vec3 moved = director->PhotoCameraPosition() - at;
    EXPECT_GT(moved.Magnitude(), 0.3f);
    EXPECT_LT(Vec3::Dot(moved.Normalized(), side), -0.9f)
        << "the view follows the fingers: the left comes into view";
    EXPECT_NEAR((director->PhotoCameraPosition() - (pivot + moved)).Magnitude(), d, 0.05f * d);
  }
  EXPECT_EQ(director->Mode(), ReplayMode::Photo) << "no two-finger lift counts as a long press";
  EXPECT_EQ(saved(), 0) << "nor as a tap";
  {
    SCOPED_TRACE("a tap saves the view");
    gesture({{id++, {400, 400}, {400, 400}}}, 2);
    EXPECT_EQ(saved(), 1);
    EXPECT_EQ(director->Mode(), ReplayMode::Photo);
  }
  {
    SCOPED_TRACE("a long press leaves");
    gesture({{id++, {400, 400}, {402, 400}}}, 50);
    EXPECT_EQ(director->Mode(), ReplayMode::Live);
  }
}

/// The impacts a car's sound played (the times it took them at) and what its engine sound was
/// fed, live after every step and in a replay after every frame.
class SoundWatch : public Subsystem {
 public:
  SoundWatch(ReplayDirector& d, WorldRecorder& r, VehicleSFX& sfx, CarController& car)
      : director_(d), recorder_(r), sfx_(sfx), car_(car) {}
  // After the recorder's (added first): the step it has just recorded.
  void AfterFixedStep() override {
    Note(live);
    rpm[recorder_.NewestStep()] = car_.EngineRPM();
  }
  void LateFrame() override {
    if (director_.Mode() != ReplayMode::Replaying) return;
    Note(replayed);
    if (const SoundMoment* m = sfx_.Moment()) moments.push_back({director_.ShownStep(), m->rpm});
  }
  std::vector<float> live, replayed;
  std::map<uint64_t, float> rpm;  ///< live, by recorded step
  std::vector<std::pair<uint64_t, float>> moments;

 private:
  void Note(std::vector<float>& into) {
    if (sfx_.LastCollisionTime != last_) into.push_back(last_ = sfx_.LastCollisionTime);
  }
  ReplayDirector& director_;
  WorldRecorder& recorder_;
  VehicleSFX& sfx_;
  CarController& car_;
  float last_ = 0.0f;
};

class ReplaySoundTest : public ReplayDirectorTest, public testing::WithParamInterface<int> {};

TEST_P(ReplaySoundTest, EveryImpactSoundsAgainAtItsMomentAndTheEngineSoundsAsItDid) {
  // Into the wall and the car bounces back into it: several impacts, each heard live once the
  // gap between impacts has passed. The replay (at 1x and at 0.1x) must play the same ones at
  // the same moments of its own time, although game time stands still.
  director->SetCrashReplays(false);
  CarController* car = nullptr;
  VehicleSFX* sfx = nullptr;
  SoundWatch* watch = nullptr;
  // The sound starts with the car the scenario makes: watch it from its first step.
  struct Attach : Subsystem {
    std::function<void()> f;
    void AfterFixedStep() override {
      if (f) f();
    }
  };
  auto& attach = engine->AddSubsystem<Attach>();
  attach.f = [&] {
    if (watch) return;
    for (CarController* c : FindObjectsOfType<CarController>())
      if (VehicleSFX* s = c->object().GetComponentInChildren<VehicleSFX>()) {
        car = c;
        sfx = s;
        watch = &engine->AddSubsystem<SoundWatch>(*director, *recorder, *s, *c);
      }
  };
  ASSERT_TRUE(Crash(CrashTestOptions::Target::Wall, 64).ok);
  ASSERT_NE(watch, nullptr) << "the car has no sound";
  Coast();
  ASSERT_GE(watch->live.size(), 2u) << "a crash of at least two impacts";
  AudioSystem* audio = engine->Get<AudioSystem>();
  ASSERT_NE(audio, nullptr);

  director->SetSpeedIndex(GetParam());
  ASSERT_TRUE(director->StartReplay(recorder->OldestStep()));
  bool heard = true;
  for (int i = 0; i < 20000 && director->Mode() == ReplayMode::Replaying; ++i) {
    engine->RunFrame(0.02f);
    heard = heard && (director->Mode() != ReplayMode::Replaying || audio->HeardWhilePaused());
  }
  ASSERT_EQ(director->Mode(), ReplayMode::Live);
  EXPECT_TRUE(heard) << "the replay's mix stood still with game time";
  EXPECT_FALSE(audio->HeardWhilePaused()) << "the paused game is silent again";
  ASSERT_EQ(watch->replayed.size(), watch->live.size());
  for (size_t i = 0; i < watch->live.size(); ++i)
    EXPECT_NEAR(watch->replayed[i], watch->live[i], 1e-4f) << "impact " << i;
  // The engine as it was at the step shown, not as the stopped game has it.
  ASSERT_FALSE(watch->moments.empty());
  for (auto [step, rpm] : watch->moments) {
    if (!watch->rpm.count(step)) continue;  // before the car's sound was watched
    const float a = watch->rpm[step], b = watch->rpm.count(step + 1) ? watch->rpm[step + 1] : a;
    EXPECT_GE(rpm, std::min(a, b) - 1e-2f) << "step " << step;
    EXPECT_LE(rpm, std::max(a, b) + 1e-2f) << "step " << step;
  }
  EXPECT_EQ(sfx->Moment(), nullptr) << "live again after the replay";
  EXPECT_EQ(car->EngineRPM(), watch->rpm.rbegin()->second);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ReplaySoundTest, testing::Values(0, 3),
                         [](const testing::TestParamInfo<int>& i) {
                           return i.param == 0 ? "Normal" : "Slow";
                         });

}  // namespace
}  // namespace wf::test
