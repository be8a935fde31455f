/*
 * Checks how a CarLighting groups the lamps of its vehicle, switches them on command or with the
 * car's state, announces the switching and passes it on to a coupled trailer. Build assembles the
 * vehicle while its root is inactive and records announcements in heard; a frame must run before
 * the groups are filled. From there a test sets the pedals or the gear, or calls the lighting, and
 * compares lamps and announcements. Brake lamps follow when a frame runs, while gear changes and
 * signal commands take effect within the call. The trailer tests link a second lighting through
 * the engine's hooks.
 */
#include "lights/car_lighting.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "light_test_fixture.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/i_car_control.h"
#include "vehicle/trailer_controller.h"

namespace wf::test {
namespace {

using LT = CarLighting::LightType;
using Announcement = std::pair<LT, bool>;

// The car's control source with everything but the brake at rest, so a test moves the car's state
// with that one value.
struct Pedals : ICarControl {
  float brake = 0.0f;
  float Acceleration() const override { return 0.0f; }
  float BrakeReverse() const override { return brake; }
  float Horizontal() const override { return 0.0f; }
  bool HandBrake() const override { return false; }
};

// Non-owning handles to the parts of one built vehicle. Build fills either car or trailer and
// leaves the other null.
struct Vehicle {
  Object* root = nullptr;
  CarLighting* lighting = nullptr;
  CarController* car = nullptr;
  TrailerController* trailer = nullptr;
  LightObject *head = nullptr, *head2 = nullptr, *brake = nullptr, *reverse = nullptr, *left = nullptr,
              *right = nullptr;
  std::vector<Announcement> heard;
};

class CarLightingTest : public LampFixture {
 protected:
  /// A car (or a trailer) with two headlamps and one lamp of every other kind, and an extra
  /// lamp of a kind outside the five groups.
  void Build(Vehicle& v, const char* name, bool isCar, bool lightOn = false) {
    v.root = CreateObject(name);
    // Held inactive until the lamps, the lightOn flag and the handler are in place: the lighting
    // can announce as it starts, and that announcement has to be heard.
    v.root->SetActive(false);
    if (isCar)
      v.car = v.root->AddComponent<CarController>();
    else {
      v.trailer = v.root->AddComponent<TrailerController>();
      v.trailer->TrailerSupportObject = CreateObject("Leg", v.root);
    }
    v.lighting = v.root->AddComponent<CarLighting>();
    v.lighting->lightOn = lightOn;
    Object* body = CreateObject("Body", v.root);
    v.head = MakeLamp("HeadL", {CarLightType::Main}, body);
    v.head2 = MakeLamp("HeadR", {.type = CarLightType::Main, .soft = true}, body);
    v.brake = MakeLamp("Brake", {CarLightType::Brake}, body);
    v.reverse = MakeLamp("Reverse", {CarLightType::Reverse}, body);
    v.left = MakeLamp("Left", {CarLightType::TurnLeft}, body);
    v.right = MakeLamp("Right", {CarLightType::TurnRight}, body);
    MakeLamp("Odd", {static_cast<CarLightType>(9)}, body);
    // The handler keeps a reference to v, so the Vehicle must stay at its address for as long as
    // its lighting may announce.
    v.lighting->OnSetActiveLight.Add([&v](LT t, bool on) { v.heard.emplace_back(t, on); });
    v.root->SetActive(true);
    if (v.car) v.car->SetCarControl(&pedals);
  }
  static bool On(LightObject* l) { return l->LightIsOn(); }

  Pedals pedals;
  Vehicle car, trailer;
};

TEST_F(CarLightingTest, StartCollectsTheGroupsByTheLampsKind) {
  Build(car, "Car", true);
  Frames(1);
  CarLighting& l = *car.lighting;
  ASSERT_EQ(l.MainLights.size(), 2u);
  // The order of creation is kept, and it matters: the first headlamp decides which way
  // SwitchMainLights goes.
  EXPECT_EQ(l.MainLights[0].Get(), car.head);
  EXPECT_EQ(l.MainLights[1].Get(), car.head2);
  ASSERT_EQ(l.BrakeLights.size(), 1u);
  EXPECT_EQ(l.BrakeLights[0].Get(), car.brake);
  ASSERT_EQ(l.ReverseLights.size(), 1u);
  EXPECT_EQ(l.ReverseLights[0].Get(), car.reverse);
  ASSERT_EQ(l.LeftTurnLights.size(), 1u);
  ASSERT_EQ(l.RightTurnLights.size(), 1u);
  EXPECT_EQ(l.Car(), car.car);
  EXPECT_EQ(GlassSlot(car.head2), litMat.get()) << "the soft headlamp was prepared";
  l.SwithOnAllLights();
  // Build makes seven lamps, and the groups hold 2 + 1 + 1 + 1 + 1 = 6 of them.
  EXPECT_EQ(l.MainLights.size() + l.BrakeLights.size() + l.ReverseLights.size() + l.LeftTurnLights.size() +
                l.RightTurnLights.size(),
            6u)
      << "the lamp of an unknown kind is in no group";
}

// The announcements name the group in its own numbering, apart from the lamps' kinds.
TEST_F(CarLightingTest, AnnouncementsUseTheirOwnNumbering) {
  // Casting one enum to the other gives the wrong group: lamp kind Reverse is 4, which as an
  // announcement would read TurnRight.
  EXPECT_EQ(static_cast<int>(LT::Reverse), 2);
  EXPECT_EQ(static_cast<int>(CarLightType::Reverse), 4);
  EXPECT_EQ(static_cast<int>(LT::TurnLeft), 3);
  EXPECT_EQ(static_cast<int>(CarLightType::TurnLeft), 2);
  EXPECT_EQ(static_cast<int>(LT::TurnRight), 4);
  EXPECT_EQ(static_cast<int>(CarLightType::TurnRight), 3);
  EXPECT_EQ(static_cast<int>(LT::Alarm), 5);
  Build(car, "Car", true);
  Frames(1);
  car.car->SetCurrentGear(-1);
  ASSERT_EQ(car.heard.size(), 1u);
  EXPECT_EQ(static_cast<int>(car.heard[0].first), 2) << "Reverse is 2 in announcements";
  EXPECT_TRUE(car.heard[0].second);
}

TEST_F(CarLightingTest, HeadlampsToggleByTheFirstHeadlamp) {
  Build(car, "Car", true, /*lightOn=*/true);
  Frames(1);
  EXPECT_EQ(car.heard, (std::vector<Announcement>{{LT::Main, true}})) << "announced once at start";
  EXPECT_FALSE(On(car.head)) << "the groups were still empty when start asked for the headlamps";

  car.lighting->SwitchMainLights();
  EXPECT_TRUE(On(car.head));
  EXPECT_TRUE(On(car.head2));
  EXPECT_TRUE(LightShines(car.head));

  car.head2->Switch(false, false);  // out of step: the first one decides
  // The first headlamp is on, so both go off; if each lamp flipped its own state, the second would
  // come on here.
  car.lighting->SwitchMainLights();
  EXPECT_FALSE(On(car.head));
  EXPECT_FALSE(On(car.head2));
  car.lighting->SwitchMainLights();
  EXPECT_TRUE(On(car.head));
  EXPECT_TRUE(On(car.head2));
  EXPECT_FALSE(On(car.brake));
}

// The car decides what braking is (at a standstill the brake pedal engages reverse and then
// drives): the lamps follow its CurrentBrake, in the same frame, switched only on a change.
TEST_F(CarLightingTest, BrakeLampsFollowTheCarsBrakeFrameByFrame) {
  Build(car, "Car", true);
  Frames(3);
  EXPECT_FALSE(On(car.brake));
  const float pattern[] = {0, 0.6f, 0.6f, 1, 0, 0, 0.3f, 0, 1, 1, 1, 0};
  int onFrames = 0, changes = 0;
  bool last = false;
  for (float pedal : pattern) {
    pedals.brake = pedal;
    Frames(1);
    const bool braking = car.car->CurrentBrake > 0.0f;
    EXPECT_EQ(On(car.brake), braking) << "pedal " << pedal;
    EXPECT_EQ(car.lighting->InBrake, braking);
    onFrames += braking;
    changes += braking != last;
    last = braking;
  }
  // Without this the test would pass on a car that never braked, since dark lamps and no changes
  // would agree too.
  EXPECT_GE(onFrames, 3);
  int announced = 0;
  for (const Announcement& a : car.heard) announced += a.first == LT::Brake;
  // Holds only if no braking was announced in the three idle frames either, because heard is
  // counted from the start.
  EXPECT_EQ(announced, changes) << "announced only on changes";
}

// Rear lamps with a tail function glow dimly with the headlamps (their light too, at the same
// share) and fully while the car brakes; without the headlamps they are dark until it brakes.
TEST_F(CarLightingTest, TailLampsGlowWithTheHeadlampsAndBrightenWhenBraking) {
  Build(car, "Car", true);
  car.brake->TailShare = 0.25f;
  Light* light = car.brake->LightGO.Get();
  ASSERT_NE(light, nullptr);
  // Set before the first frame, as the full brightness the dimmed light is measured against: 2.0 ×
  // 0.25 = 0.5 as a tail lamp.
  light->intensity = 2.0f;
  Frames(1);
  struct Step {
    bool headlamps;
    float pedal;
    float glow;  // share of the lit glow
  } const steps[] = {{false, 0, 0},    {true, 0, 0.25f}, {true, 1, 1},
                     {true, 0, 0.25f}, {false, 0, 0},    {false, 1, 1}};
  for (const Step& s : steps) {
    // SwitchMainLights is a toggle, so it is called only when the headlamps differ from what the
    // step wants.
    if (On(car.head) != s.headlamps) car.lighting->SwitchMainLights();
    pedals.brake = s.pedal;
    Frames(1);
    SCOPED_TRACE(testing::Message() << "headlamps " << s.headlamps << ", pedal " << s.pedal);
    EXPECT_FLOAT_EQ(car.brake->GlowShare(), s.glow);
    if (s.glow > 0) {
      EXPECT_EQ(GlassSlot(car.brake), litMat.get());
    } else {
      EXPECT_EQ(GlassSlot(car.brake)->Name(), "glass (Instance)") << "its own glass";
    }
    // The dimmed tail shows the lit glass's emission at its share; lit or dark, as authored.
    const Color e = Emission(car.brake);
    if (s.glow > 0 && s.glow < 1) {
      // With a share of 0.25 the red emission is 3.0 × 0.25 = 0.75; a fully lit lamp needs no
      // override, because the lit glass itself glows.
      EXPECT_FLOAT_EQ(e.r, 3.0f * s.glow);
    } else {
      EXPECT_EQ(e, Color::Clear()) << "no override";
    }
    EXPECT_EQ(LightShines(car.brake), s.glow > 0);
    if (s.glow > 0) {
      EXPECT_FLOAT_EQ(light->intensity, 2.0f * s.glow);
    }
  }
  // A broken lamp stays dark with the headlamps on.
  car.lighting->SwitchMainLights();
  Frames(1);
  ASSERT_TRUE(On(car.head));
  // The last step left the pedal down too, so a broken lamp has to ignore both reasons to glow.
  car.brake->SetDamage(1e6f);
  Frames(1);
  EXPECT_FALSE(LightShines(car.brake));
}

TEST_F(CarLightingTest, ReversingLampsFollowTheGearChanges) {
  Build(car, "Car", true);
  Frames(1);
  car.car->SetCurrentGear(-1);
  EXPECT_TRUE(On(car.reverse));
  car.car->SetCurrentGear(0);
  EXPECT_FALSE(On(car.reverse));
  car.car->SetCurrentGear(1);
  EXPECT_FALSE(On(car.reverse));
  EXPECT_EQ(car.heard,
            (std::vector<Announcement>{{LT::Reverse, true}, {LT::Reverse, false}, {LT::Reverse, false}}))
      << "each change is announced, also when no lamp changes";

  // Another car takes over: the old one's reversing lamps go off and its gears no longer count.
  car.car->SetCurrentGear(-1);
  Vehicle other;
  Build(other, "Other", true);
  Frames(1);
  car.lighting->SetCar(other.car);
  EXPECT_FALSE(On(car.reverse));
  // Going through 0 makes -1 a real gear change, which a handler still attached to the old car
  // would pass on.
  car.car->SetCurrentGear(0);
  car.car->SetCurrentGear(-1);
  EXPECT_FALSE(On(car.reverse));
  other.car->SetCurrentGear(-1);
  EXPECT_TRUE(On(car.reverse));
}

// Records the lamps' state at every frame for `seconds` and returns the times each one turned.
std::vector<float> Edges(Engine& engine, LightObject* lamp, float seconds, float dt,
                         std::vector<bool>* states = nullptr) {
  std::vector<float> edges;
  // Taken before the first frame, so a lamp that is already on does not count as an edge.
  bool last = lamp->LightIsOn();
  const double t0 = engine.GetTime().TimeD();
  while (engine.GetTime().TimeD() - t0 < seconds - 1e-4) {
    engine.RunFrame(dt);
    const bool now = lamp->LightIsOn();
    if (states) states->push_back(now);
    // An edge carries the time at the end of its frame, so it can lie up to one dt after the true
    // switch.
    if (now != last) edges.push_back(static_cast<float>(engine.GetTime().TimeD() - t0));
    last = now;
  }
  return edges;
}

TEST_F(CarLightingTest, BlinkIsOnForHalfThePeriodThenOffOverSeveralPeriods) {
  for (float half : {0.5f, 0.3f}) {
    Build(car, "Car", true);
    car.lighting->TurnsSwitchHalfRepeatTime = half;
    Frames(1);
    const float dt = 0.01f;
    car.lighting->TurnsEnable(TurnsStates::Left);
    EXPECT_TRUE(On(car.left)) << "every blink starts with the lamps on";
    EXPECT_EQ(car.lighting->CurrentTurnsState, TurnsStates::Left);
    // Seven and a half halves end between two edges: with 0.5 s the window is 3.75 s and the edges
    // fall at 0.5 to 3.5 s, so rounding can neither lose the seventh nor add an eighth.
    const std::vector<float> edges = Edges(*engine, car.left, 7.5f * half, dt);
    ASSERT_EQ(edges.size(), 7u) << "off, on, off, on, off, on, off within four periods";
    for (size_t i = 0; i < edges.size(); ++i)
      EXPECT_NEAR(edges[i], (i + 1) * half, dt + 1e-3f) << "edge " << i << " half " << half;
    EXPECT_FALSE(On(car.right));
    EXPECT_FALSE(On(car.head));
    Destroy(car.root);
    Frames(1);
  }
}

TEST_F(CarLightingTest, HazardBlinksBothSidesInPhase) {
  Build(car, "Car", true);
  Frames(1);
  car.lighting->TurnsEnable(TurnsStates::Alarm);
  std::vector<bool> left, right;
  for (int i = 0; i < 250; ++i) {
    engine->RunFrame(0.01f);
    left.push_back(On(car.left));
    right.push_back(On(car.right));
  }
  EXPECT_EQ(left, right);
  // The samples lie at about 0.11, 0.61 and 1.11 s, inside an on, an off and an on half of the
  // default period.
  EXPECT_TRUE(left[10]);
  EXPECT_FALSE(left[60]);
  EXPECT_TRUE(left[110]);
  car.lighting->TurnsEnable(TurnsStates::Alarm);
  EXPECT_FALSE(On(car.left));
  EXPECT_FALSE(On(car.right));
  // Only the command is announced: 2.5 s of blinking adds no entries.
  EXPECT_EQ(car.heard, (std::vector<Announcement>{{LT::Alarm, true}, {LT::Alarm, false}}));
  Frames(100, 0.01f);
  EXPECT_FALSE(On(car.left)) << "the blink stopped";
}

TEST_F(CarLightingTest, TurnSignalCommandsFollowTheStateTable) {
  Build(car, "Car", true);
  Frames(1);
  CarLighting& l = *car.lighting;
  l.TurnsEnable(TurnsStates::Left);
  // 0.2 s is still within the first on half, so it is the second command that puts the lamps out.
  Frames(20, 0.01f);
  l.TurnsEnable(TurnsStates::Left);
  EXPECT_FALSE(On(car.left));
  EXPECT_EQ(l.CurrentTurnsState, TurnsStates::Off);
  EXPECT_EQ(car.heard, (std::vector<Announcement>{{LT::TurnLeft, true}, {LT::TurnLeft, false}}));

  car.heard.clear();
  l.TurnsEnable(TurnsStates::Left);
  Frames(70, 0.01f);  // in the off half
  l.TurnsEnable(TurnsStates::Right);
  EXPECT_FALSE(On(car.left)) << "left off at once";
  EXPECT_TRUE(On(car.right)) << "right starts with its on phase";
  // Changing sides directly announces the new side only; no entry for the left side going off
  // comes in between.
  EXPECT_EQ(car.heard, (std::vector<Announcement>{{LT::TurnLeft, true}, {LT::TurnRight, true}}));
  Frames(200, 0.01f);
  EXPECT_FALSE(On(car.left)) << "the old blink no longer runs";

  car.heard.clear();
  l.TurnsEnable(TurnsStates::Off);
  EXPECT_FALSE(On(car.right));
  EXPECT_EQ(l.CurrentTurnsState, TurnsStates::Off);
  EXPECT_TRUE(car.heard.empty()) << "Off announces nothing";
  Frames(120, 0.01f);
  EXPECT_FALSE(On(car.right));
}

class CarWithTrailerTest : public CarLightingTest {
 protected:
  void SetUp() override {
    CarLightingTest::SetUp();
    Build(car, "Car", true);
    Build(trailer, "Trailer", false);
    Frames(1);
  }
  /// The coupling's own path: the trailer asks the lamp module to link the lightings.
  void Couple(bool on) {
    TrailerLightingHooks& hooks = engine->Statics<TrailerLightingHooks>();
    ASSERT_TRUE(hooks.setAdditionalLighting && hooks.switchOffAllLights) << "installed by the lightings";
    if (on) {
      hooks.setAdditionalLighting(*car.car, trailer.trailer);
    } else {
      // Null unlinks the trailer from the car; its lamps are then put out by a separate call on
      // the trailer itself.
      hooks.setAdditionalLighting(*car.car, nullptr);
      hooks.switchOffAllLights(*trailer.trailer);
    }
  }
};

TEST_F(CarWithTrailerTest, TrailerMirrorsTheCarWhileCoupledAndGoesDarkWhenReleased) {
  Couple(true);
  EXPECT_EQ(car.lighting->AdditionalLighting(), trailer.lighting);
  EXPECT_FALSE(On(trailer.head)) << "coupling copies no state";

  car.lighting->SwitchMainLights();
  EXPECT_TRUE(On(car.head));
  EXPECT_TRUE(On(trailer.head));
  EXPECT_TRUE(On(trailer.head2));

  trailer.head->Switch(true, false);
  car.head->Switch(true, false);
  car.lighting->SwitchMainLights();  // the car's first headlamp decides for the trailer too
  EXPECT_FALSE(On(trailer.head));
  // On again, so that the release below has lit headlamps to put out.
  car.lighting->SwitchMainLights();

  pedals.brake = 1.0f;
  Frames(1);
  ASSERT_GT(car.car->CurrentBrake, 0.0f);
  EXPECT_TRUE(On(trailer.brake));
  pedals.brake = 0.0f;
  Frames(1);
  EXPECT_FALSE(On(trailer.brake));
  // The pressed brake may already have engaged reverse, so the detour through gear 1 makes -1 a
  // change in either case.
  car.car->SetCurrentGear(1);
  car.car->SetCurrentGear(-1);
  EXPECT_TRUE(On(trailer.reverse));
  EXPECT_EQ(trailer.heard.back(), Announcement(LT::Reverse, true)) << "the trailer's lighting announces too";
  car.lighting->TurnsEnable(TurnsStates::Alarm);
  EXPECT_TRUE(On(trailer.left));
  EXPECT_TRUE(On(trailer.right));
  Frames(10);

  Couple(false);
  EXPECT_EQ(car.lighting->AdditionalLighting(), nullptr);
  for (LightObject* l :
       {trailer.head, trailer.head2, trailer.brake, trailer.reverse, trailer.left, trailer.right})
    EXPECT_FALSE(On(l)) << l->object().Name();
  EXPECT_TRUE(On(car.head));
  Frames(100);
  EXPECT_FALSE(On(trailer.left)) << "the trailer's blink stopped";
  car.lighting->SwitchMainLights();
  EXPECT_FALSE(On(car.head));
  // Off and on again: a link left behind would light the trailer's headlamps with the car's.
  car.lighting->SwitchMainLights();
  EXPECT_FALSE(On(trailer.head)) << "no longer reached";
}

TEST_F(CarWithTrailerTest, EachLightingOfTheChainKeepsItsOwnSignalState) {
  car.lighting->TurnsEnable(TurnsStates::Left);
  Couple(true);
  Frames(150, 0.01f);  // lamps of the car in their on half again
  EXPECT_FALSE(On(trailer.left)) << "the trailer stays dark";
  // One command, two results: each lighting toggles against its own state, so Left turns the car
  // from Left to Off and the trailer from Off to Left.
  car.lighting->TurnsEnable(TurnsStates::Left);
  EXPECT_FALSE(On(car.left)) << "the car's signal goes off";
  EXPECT_TRUE(On(trailer.left)) << "the trailer's starts";
  EXPECT_EQ(car.lighting->CurrentTurnsState, TurnsStates::Off);
  EXPECT_EQ(trailer.lighting->CurrentTurnsState, TurnsStates::Left);
}

TEST_F(CarWithTrailerTest, AChainThatLoopsBackIsRefused) {
  LogCapture logs;
  car.lighting->SetAdditionalLighting(trailer.lighting);
  trailer.lighting->SetAdditionalLighting(car.lighting);
  // Only the closing link is refused; the link from car to trailer stays, as the lit trailer
  // headlamp below shows.
  EXPECT_EQ(trailer.lighting->AdditionalLighting(), nullptr);
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "back to this one"));
  car.lighting->SwitchMainLights();  // would never end with a loop
  EXPECT_TRUE(On(trailer.head));
}

}  // namespace
}  // namespace wf::test
