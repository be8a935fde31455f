// Vehicle sound: the event tables, impacts (throttle, visibility, glancing contacts, unknown
// events), scrape emitters (pooling, start, refresh, fade), tyre emitters per surface, set-up
// failures, and the car's engine parameters.
#include "audio/vehicle_sfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/sfx_fixture.h"
#include "audio/sound_extentions.h"
#include "effects/vehicle_vfx.h"
#include "platform/log/log.h"
#include "support/test_engine.h"
#include "vehicle/car_track_fixture.h"

namespace wf {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kWallLayer = 9, kPropLayer = 12;

ColissionEvent Row(const char* event, uint32_t mask, float min, float max) {
  ColissionEvent r;
  r.Event = event;
  r.CollisionMask = LayerSet(mask);
  r.MinMagnitudeCollision = min;
  r.MaxMagnitudeCollision = max;
  return r;
}

float Param(const AudioEmitter* e, ParameterId id) {
  float v = NAN;
  e->Instance().GetParameterByID(id, v);
  return v;
}

TEST(VehicleSfxTables, RowsPickEventAndDividerByLayerAndBand) {
  VehicleSFX sfx;
  sfx.DefaultCollisionEvent = "default";
  sfx.CollisionEvents = {Row("light", 1u << kWallLayer, 0, 5), Row("medium", 1u << kWallLayer, 5, 10),
                         Row("finite", 1u << kPropLayer, 0, 100), Row("open", 1u << kWallLayer, 10, kInf)};
  struct Case {
    int layer;
    float magnitude;
    const char* event;
    float divider;
  } cases[] = {
      {kWallLayer, 0.0f, "light", 5},  // lower bound inclusive
      {kWallLayer, 4.999f, "light", 5},
      {kWallLayer, 5.0f, "medium", 10},  // upper bound exclusive: the next row takes it
      {kWallLayer, 10.0f, "open", 20},   // open band gives the default divider
      {kWallLayer, 1e9f, "open", 20},
      {kWallLayer + 32, 1.0f, "light", 5},  // layers are taken modulo 32
      {kPropLayer, 30.0f, "finite", 100},
      {kPropLayer, 100.0f, "default", 20},  // no row: the default event and divider
      {3, 1.0f, "default", 20},
      {kWallLayer, -1.0f, "default", 20},
  };
  for (const Case& c : cases) {
    float divider = -1;
    EXPECT_EQ(sfx.GetEventForCollision(c.layer, c.magnitude, divider), c.event)
        << c.layer << " " << c.magnitude;
    EXPECT_EQ(divider, c.divider) << c.layer << " " << c.magnitude;
  }
  // Scrape rows by the same rules; no match gives the default scrape event.
  sfx.DefaultFrictionEvent = "scrape";
  sfx.FrictionEvents = {Row("soft", 1u << kPropLayer, 0, kInf)};
  EXPECT_EQ(sfx.GetEventForFriction(kPropLayer, 3), "soft");
  EXPECT_EQ(sfx.GetEventForFriction(kWallLayer, 3), "scrape");
}

TEST(VehicleSfxTables, ImpactVolumeClampsDividerAndQuotient) {
  struct Case {
    float magnitude, divider, volume;
  } cases[] = {{30, 20, 1.0f}, {30, 100, 0.75f}, {10, 40, 0.25f},
               {10, 20, 0.5f}, {0, 20, 0.0f},    {-5, 20, 0.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(VehicleSFX::ImpactVolume(c.magnitude, c.divider), c.volume)
        << c.magnitude << "/" << c.divider;
}

class VehicleSfxTest : public test::VehicleRigFixture {
 protected:
  void SetUp() override {
    VehicleRigFixture::SetUp();
    audio = engine->Get<AudioSystem>();
    ASSERT_NE(audio, nullptr);
    MakeVehicle();
    Object* o = CreateObject("SFX", root);
    Object* t = CreateObject("Tyres", o);
    tyreRef = t->AddComponent<AudioEmitter>();
    tyreRef->Event = "event:/Tyres/Asphalt";
    Object* f = CreateObject("Friction", o);
    frictionRef = f->AddComponent<AudioEmitter>();
    frictionRef->Event = "event:/Collisions/Scrape";
    sfx = o->AddComponent<VehicleSFX>();
    sfx->WheelsEffectEmitterRef = tyreRef;
    sfx->FrictionEffectEmotterRef = frictionRef;
    sfx->DefaultCollisionEvent = "event:/Collisions/ImpactMedium";
    sfx->DefaultFrictionEvent = "event:/Collisions/Scrape";
    sfx->FrictionEvents = {Row("event:/Collisions/ScrapeSoft", 1u << kPropLayer, 0, kInf)};
    wall = MakeWall("Wall", kWallLayer);
    prop = MakeWall("Prop", kPropLayer);
    Activate();
  }
  int Instances() const { return audio->Core().LiveInstances(); }
  AudioEmitter* TyreEmitter(const std::string& path) {
    auto it = sfx->WheelSounds.find(path);
    return it == sfx->WheelSounds.end() ? nullptr : it->second.Emitter.Get();
  }
  AudioEmitter* ScrapeEmitter(const std::string& path) {
    auto it = sfx->FrictionSounds.find(path);
    return it == sfx->FrictionSounds.end() ? nullptr : it->second.Emitter.Get();
  }
  void Hit(const Vec3& v, const Vec3& n, Object* other) {
    vehicle->CollisionAction.Invoke(vehicle, Contact(v, n, other));
  }
  void Scrape(Object* other, float speed = 3) {
    vehicle->CollisionStayAction.Invoke(vehicle, Contact({speed, 0, 0}, {0, 0, -1}, other));
  }

  AudioSystem* audio = nullptr;
  AudioEmitter* tyreRef = nullptr;
  AudioEmitter* frictionRef = nullptr;
  VehicleSFX* sfx = nullptr;
  Object* wall = nullptr;
  Object* prop = nullptr;
};

TEST_F(VehicleSfxTest, StartRegistersReferenceEmittersAndLooksUpIds) {
  Frames(1);
  EXPECT_EQ(sfx->Vehicle.Get(), vehicle);
  EXPECT_EQ(TyreEmitter("event:/Tyres/Asphalt"), tyreRef);
  EXPECT_EQ(ScrapeEmitter("event:/Collisions/Scrape"), frictionRef);
  EXPECT_EQ(VehicleSFX::SlipID(), ParameterId::FromName("Slip"));
  EXPECT_EQ(VehicleSFX::SpeedID(), ParameterId::FromName("Speed"));
  EXPECT_EQ(VehicleSFX::FrictionTimeID(), ParameterId::FromName("Time"));
  EXPECT_FALSE(frictionRef->IsPlaying());
}

TEST_F(VehicleSfxTest, ImpactsAreThrottledAndSkippedWhileInvisible) {
  Frames(1);
  // Not visible yet (the vehicle's cache answers false for the first half second).
  const int before = Instances();
  Hit({0, 0, -8}, {0, 0, -1}, wall);
  EXPECT_EQ(Instances(), before);
  EXPECT_EQ(sfx->LastCollisionTime, 0.0f);

  BecomeVisible();
  SetSpeed(5);
  Frames(1);
  const int start = Instances();
  Hit({0, 0, -8}, {0, 0, -1}, wall);
  EXPECT_EQ(Instances(), start + 1);
  const float first = sfx->LastCollisionTime;
  EXPECT_GT(first, 0.0f);
  // 0.05 s later: neither an impact nor a scrape, and the time stamp stays.
  engine->RunFrame(0.05f);
  const int mid = Instances();
  Hit({0, 0, -8}, {0, 0, -1}, wall);
  Hit({8, 0, 0}, {0, 0, -1}, wall);
  EXPECT_EQ(Instances(), mid);
  EXPECT_EQ(sfx->LastCollisionTime, first);
  EXPECT_FALSE(frictionRef->IsPlaying());
  // After the minimum gap the next impact plays.
  engine->RunFrame(0.06f);
  Hit({0, 0, -8}, {0, 0, -1}, wall);
  EXPECT_EQ(Instances(), mid + 1);
}

TEST_F(VehicleSfxTest, GlancingAndStillContactsScrapeInsteadOfKnocking) {
  BecomeVisible();
  SetSpeed(5);
  Frames(1);
  const int before = Instances();
  // Dot of direction and normal 0.19 < 0.2: a scrape (and the impact time stamp is taken).
  const float s = 0.19f, c = std::sqrt(1 - s * s);
  Hit({c * 10, 0, -s * 10}, {0, 0, 1}, wall);
  EXPECT_TRUE(frictionRef->IsPlaying());
  EXPECT_GT(sfx->LastCollisionTime, 0.0f);
  EXPECT_EQ(sfx->CurrentFrictionEvent, "event:/Collisions/Scrape");
  frictionRef->Stop();
  Frames(10);
  // A contact moving away from the wall (negative dot) is a scrape too, not an impact.
  Hit({0, 0, -10}, {0, 0, 1}, wall);
  EXPECT_TRUE(frictionRef->IsPlaying());
  frictionRef->Stop();
  Frames(10);
  // Zero relative velocity: direction zero, dot 0: a scrape of magnitude 0 (the prop's row
  // starts at 0, so it picks the prop's scrape event).
  const int scraping = Instances();
  Hit({0, 0, 0}, {0, 0, -1}, prop);
  EXPECT_EQ(sfx->CurrentFrictionEvent, "event:/Collisions/ScrapeSoft");
  ASSERT_NE(ScrapeEmitter("event:/Collisions/ScrapeSoft"), nullptr);
  EXPECT_TRUE(ScrapeEmitter("event:/Collisions/ScrapeSoft")->IsPlaying());
  EXPECT_EQ(Instances(), scraping + 1);  // the new loop, no one-shot
  (void)before;
}

TEST_F(VehicleSfxTest, UnknownImpactEventIsReportedOnceAndPlaysNothing) {
  sfx->DefaultCollisionEvent = "event:/Collisions/Nope";
  BecomeVisible();
  LogCapture logs;
  const int before = Instances();
  for (int i = 0; i < 3; ++i) {
    Hit({0, 0, -8}, {0, 0, -1}, wall);
    Frames(10);
  }
  EXPECT_EQ(Instances(), before);
  EXPECT_EQ(logs.Count(LogLevel::Warning, "[Audio] Event not found: event:/Collisions/Nope"), 1);
  // A known event still plays through the same helper.
  EXPECT_EQ(SoundExtentions::PlayOneShot("event:/Collisions/ImpactLight", 0.5f, {0, 0, 0}), AudioResult::Ok);
  EXPECT_EQ(Instances(), before + 1);
}

TEST_F(VehicleSfxTest, ScrapeEmittersArePooledAndFadeAfterTheLastContact) {
  constexpr float dt = 0.125f;  // game time stays exact in binary, so the fade edge is exact
  Frames(6, dt);
  ASSERT_TRUE(vehicle->VehicleIsVisible());
  // Below 1 m/s nothing starts.
  SetSpeed(0.99f);
  engine->RunFrame(dt);
  ASSERT_NEAR(vehicle->CurrentSpeed(), 0.99f, 1e-3f);
  Scrape(wall);
  EXPECT_FALSE(frictionRef->IsPlaying());
  SetSpeed(5);
  engine->RunFrame(dt);
  Scrape(wall);
  Scrape(prop);
  Scrape(prop);
  ASSERT_EQ(sfx->FrictionSounds.size(), 2u);  // the reference one and one for the prop's event
  AudioEmitter* soft = ScrapeEmitter("event:/Collisions/ScrapeSoft");
  ASSERT_NE(soft, nullptr);
  EXPECT_EQ(&soft->object(), &frictionRef->object());
  EXPECT_EQ(soft->Event, "event:/Collisions/ScrapeSoft");
  EXPECT_TRUE(frictionRef->IsPlaying());
  EXPECT_TRUE(soft->IsPlaying());
  const float last = sfx->FrictionSounds["event:/Collisions/ScrapeSoft"].LastFrictionTime;
  EXPECT_FLOAT_EQ(last, engine->GetTime().Now());

  // While it plays, the frame update feeds speed and elapsed time; 0.5 s after the last
  // contact it still plays, one frame later it gets Time = 0.5 and Speed = 0 and stops.
  engine->RunFrame(dt);
  EXPECT_NEAR(Param(soft, VehicleSFX::SpeedID()), vehicle->CurrentSpeed(), 1e-4f);
  EXPECT_FLOAT_EQ(Param(soft, VehicleSFX::FrictionTimeID()), dt);
  // Slowing below 1 m/s refreshes nothing, but what plays keeps fading out.
  SetSpeed(0.5f);
  engine->RunFrame(dt);
  Scrape(prop);
  EXPECT_FLOAT_EQ(sfx->FrictionSounds["event:/Collisions/ScrapeSoft"].LastFrictionTime, last);
  engine->RunFrame(dt);
  engine->RunFrame(dt);
  EXPECT_TRUE(soft->IsPlaying());
  EXPECT_FLOAT_EQ(Param(soft, VehicleSFX::FrictionTimeID()), 0.5f);
  engine->RunFrame(dt);
  EXPECT_FALSE(soft->IsPlaying());
  EXPECT_FLOAT_EQ(Param(soft, VehicleSFX::FrictionTimeID()), 0.5f);
  EXPECT_FLOAT_EQ(Param(soft, VehicleSFX::SpeedID()), 0.0f);
  // The pool keeps it and the next scrape reuses it.
  SetSpeed(5);
  engine->RunFrame(dt);
  Scrape(prop);
  EXPECT_EQ(ScrapeEmitter("event:/Collisions/ScrapeSoft"), soft);
  EXPECT_TRUE(soft->IsPlaying());
  EXPECT_EQ(frictionRef->object().GetComponents<AudioEmitter>().size(), 2u);
}

TEST_F(VehicleSfxTest, OneTyreEmitterPerSurfaceWithItsOwnWheelsSlip) {
  Frames(2);  // started; the wheels stepped in the air, on the default surface
  SetSpeed(12);
  Frames(1);
  const float slips[] = {0.3f, 1.2f, 0.6f, 0.1f};
  ObjectGroundEntity* on[] = {asphalt, asphalt, grass, grass};
  for (int i = 0; i < 4; ++i) StepWheel(i, on[i], slips[i], 0.0f);
  sfx->Update();
  AudioEmitter* a = TyreEmitter("event:/Tyres/Asphalt");
  AudioEmitter* g = TyreEmitter("event:/Tyres/Grass");
  AudioEmitter* d = TyreEmitter("event:/Tyres/Dirt");  // the default surface, met in the air
  ASSERT_TRUE(a && g && d);
  EXPECT_EQ(a, tyreRef);  // the surface whose event is the reference's uses the reference
  EXPECT_EQ(&g->object(), &tyreRef->object());
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_TRUE(g->IsPlaying());
  EXPECT_FALSE(d->IsPlaying());
  EXPECT_FLOAT_EQ(Param(a, VehicleSFX::SlipID()),
                  std::max(wheels[0]->SlipNormalized(), wheels[1]->SlipNormalized()));
  EXPECT_FLOAT_EQ(Param(g, VehicleSFX::SlipID()),
                  std::max(wheels[2]->SlipNormalized(), wheels[3]->SlipNormalized()));
  EXPECT_GT(wheels[1]->SlipNormalized(), wheels[0]->SlipNormalized());
  EXPECT_NEAR(Param(a, VehicleSFX::SpeedID()), 12.0f, 1e-3f);
  EXPECT_NEAR(Param(g, VehicleSFX::SpeedID()), 12.0f, 1e-3f);
  // Counts and maxima start again every update.
  for (const auto& [path, data] : sfx->WheelSounds) {
    EXPECT_EQ(data.WheelsCount, 0) << path;
    EXPECT_EQ(data.Slip, 0.0f) << path;
  }
  EXPECT_EQ(sfx->WheelSounds.size(), 3u);

  // All on asphalt: the grass loop stops. A second round makes no new emitters.
  for (int i = 0; i < 4; ++i) StepWheel(i, asphalt, 0.0f, 0.0f);
  sfx->Update();
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_FALSE(g->IsPlaying());
  EXPECT_EQ(tyreRef->object().GetComponents<AudioEmitter>().size(), 3u);

  // All wheels dead: every tyre emitter stops.
  for (Wheel* w : wheels) w->Health = 0;
  sfx->Update();
  for (const auto& [path, data] : sfx->WheelSounds) EXPECT_FALSE(data.Emitter->IsPlaying()) << path;
}

TEST_F(VehicleSfxTest, WheelWithoutSurfaceEndsTheUpdateAndGatheredCountsCarryOver) {
  Frames(2);
  // Wheel 0 on asphalt with slip, wheel 1 has no surface at all: the update ends at wheel 1.
  StepWheel(0, asphalt, 1.2f, 0.0f);
  wheels[1]->SetCurrentGroundConfig(nullptr, nullptr);
  sfx->Update();
  EXPECT_EQ(sfx->WheelSounds["event:/Tyres/Asphalt"].WheelsCount, 1);
  const float slip0 = wheels[0]->SlipNormalized();
  EXPECT_FLOAT_EQ(sfx->WheelSounds["event:/Tyres/Asphalt"].Slip, slip0);
  // Next complete update: wheel 0 again, now barely slipping, and the rest on asphalt: the
  // carried slip maximum still wins.
  for (int i = 0; i < 4; ++i) StepWheel(i, asphalt, 0.0f, 0.0f);
  ASSERT_LT(wheels[0]->SlipNormalized(), slip0);
  sfx->Update();
  EXPECT_FLOAT_EQ(Param(tyreRef, VehicleSFX::SlipID()), slip0);
}

TEST_F(VehicleSfxTest, DestroyStopsEveryPooledEmitter) {
  BecomeVisible();
  SetSpeed(5);
  Frames(1);
  for (int i = 0; i < 4; ++i) StepWheel(i, i < 2 ? asphalt : grass, 0.5f, 0.0f);
  sfx->Update();
  Scrape(wall);
  ASSERT_TRUE(tyreRef->IsPlaying());
  ASSERT_TRUE(frictionRef->IsPlaying());
  Destroy(sfx);
  Frames(1);
  for (AudioEmitter* e : tyreRef->object().GetComponents<AudioEmitter>()) EXPECT_FALSE(e->IsPlaying());
  EXPECT_FALSE(frictionRef->IsPlaying());
}

class SfxSetupTest : public test::EngineTest {};

TEST_F(SfxSetupTest, SoundComponentsWithoutTheirVehicleReportAndDisable) {
  struct Case {
    bool car;
    bool withVehicle;
    const char* error;
  } cases[] = {
      {false, false, "[Lonely] VehicleSFX without VehicleController in parent"},
      {true, false, "[Lonely] CarSFX without CarController in parent"},
      {true, true, "[Lonely] CarSFX without CarController in parent"},  // a body that is not a car
  };
  for (const Case& c : cases) {
    LogCapture logs;
    Object* parent = CreateObject("Trailer");
    if (c.withVehicle) {
      parent->SetActive(false);
      parent->AddComponent<VehicleController>();
    }
    Object* o = CreateObject("Lonely", parent);
    VehicleSFX* s = c.car ? o->AddComponent<CarSFX>() : o->AddComponent<VehicleSFX>();
    parent->SetActive(true);
    Frames(1);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, c.error)) << c.error;
    EXPECT_FALSE(s->Enabled()) << c.error;
  }
}

// ---- the car's engine ----------------------------------------------------------------------

class CarSfxTest : public test::TrackTest {};

TEST_F(CarSfxTest, EngineStartsAtIdleFullLoadAndFollowsTheCar) {
  CarController* car = SpawnSedan();
  ASSERT_NE(car, nullptr);
  auto* sfx = car->object().GetComponentInChildren<CarSFX>();
  ASSERT_NE(sfx, nullptr);
  AudioEmitter* engineEmitter = sfx->EngineEmitter.Get();
  ASSERT_NE(engineEmitter, nullptr);
  Steps(1);
  EXPECT_EQ(sfx->Car.Get(), car);
  EXPECT_EQ(CarSFX::RPMID(), ParameterId::FromName("RPM"));
  EXPECT_EQ(CarSFX::LoadID(), ParameterId::FromName("Load"));
  ASSERT_TRUE(engineEmitter->IsPlaying());  // its own trigger starts it with the object
  control.accel = 1;
  Seconds(2);
  EXPECT_GT(car->EngineRPM(), car->MinRPM() + 500);
  EXPECT_FLOAT_EQ(Param(engineEmitter, CarSFX::RPMID()), car->EngineRPM());
  EXPECT_FLOAT_EQ(Param(engineEmitter, CarSFX::LoadID()),
                  std::fmin(1.0f, std::fmax(-1.0f, car->EngineLoad())));
}

TEST_F(CarSfxTest, ShippedCarsCarryWorkingSoundAndEffects) {
  for (const char* path : {"templates/vehicles/sedan.json", "templates/vehicles/truck.json"}) {
    LogCapture logs;
    CarController* car = SpawnCar(path, {0, 0.1f, -150}, 0);
    ASSERT_NE(car, nullptr) << path;
    Steps(2);
    auto* sfx = car->object().GetComponentInChildren<CarSFX>();
    auto* vfx = car->object().GetComponentInChildren<CarVFX>();
    ASSERT_TRUE(sfx && vfx) << path;
    EXPECT_TRUE(sfx->Enabled() && vfx->Enabled()) << path;
    EXPECT_EQ(sfx->Car.Get(), car) << path;
    EXPECT_EQ(vfx->Car.Get(), car) << path;
    EXPECT_TRUE(sfx->EngineEmitter && sfx->EngineEmitter->IsPlaying()) << path;
    EXPECT_TRUE(vfx->TrailRef && vfx->DefaultCollisionParticles && !vfx->ExhaustParticles.empty()) << path;
    EXPECT_FALSE(logs.Contains(LogLevel::Warning, "Event not found")) << path;
    EXPECT_FALSE(logs.Contains(LogLevel::Error, "")) << path;
    Destroy(&car->object());
    Steps(1);
  }
}

TEST_F(CarSfxTest, EngineLoadIsClampedBeforeTheEventSeesIt) {
  // An engine event whose load range is wider than the car's, so the event does not clamp.
  auto* audio = engine->Get<AudioSystem>();
  ASSERT_TRUE(audio->Core().LoadBankText(R"({ "bank": "Wide", "events": [ { "path": "event:/Test/WideEngine",
      "parameters": [ { "name": "RPM", "min": 0, "max": 20000, "default": 0, "glide": 0 },
                      { "name": "Load", "min": -5, "max": 5, "default": 0, "glide": 0 } ],
      "voice": { "kind": "engine" } } ] })",
                                         "wide"));
  CarController* car = SpawnSedan();
  ASSERT_NE(car, nullptr);
  auto* sfx = car->object().GetComponentInChildren<CarSFX>();
  ASSERT_NE(sfx, nullptr);
  Object* o = CreateObject("WideEngine", &car->object());
  auto* e = o->AddComponent<AudioEmitter>();
  e->Event = "event:/Test/WideEngine";
  e->Play();
  sfx->EngineEmitter = e;
  Steps(1);
  struct Case {
    float load, sent;
  } cases[] = {{1.7f, 1.0f}, {-3.0f, -1.0f}, {0.4f, 0.4f}, {-1.0f, -1.0f}};
  for (const Case& c : cases) {
    sfx->SetEngineParameters(3000, c.load);
    EXPECT_FLOAT_EQ(Param(e, CarSFX::LoadID()), c.sent) << c.load;
    EXPECT_FLOAT_EQ(Param(e, CarSFX::RPMID()), 3000.0f);
  }
}

}  // namespace
}  // namespace wf
