// Vehicle effects: the collision table and bursts (throttle, visibility, scraping speed),
// surface particles per wheel from its ground record, the skid-trail pool (start height,
// fading in place, reuse, reset, dead wheels), set-up failures and the car's exhaust smoke.
#include "effects/vehicle_vfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/sfx_fixture.h"
#include "platform/log/log.h"
#include "platform/render/particle_system.h"
#include "platform/render/trail_renderer.h"
#include "vehicle/car_track_fixture.h"

namespace wf {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kWallLayer = 9;

class VehicleVfxTest : public test::VehicleRigFixture {
 protected:
  void SetUp() override {
    VehicleRigFixture::SetUp();
    MakeVehicle();
    Object* o = CreateObject("VFX", root);
    trailRef = CreateObject("Trail", o)->AddComponent<TrailRenderer>();
    trailRef->time = 1.0f;
    dust = MakeBurst("Dust", o);
    sparks = MakeBurst("Sparks", o);
    vfx = o->AddComponent<VehicleVFX>();
    vfx->TrailRef = trailRef;
    vfx->DefaultCollisionParticles = dust;
    CollissionParticles row;
    row.Particles = sparks;
    row.CollisionLayer = LayerSet::Of(kWallLayer);
    row.MinMagnitudeCollision = 5;
    row.MaxMagnitudeCollision = kInf;
    vfx->CollisionParticlesList = {row};
    wall = MakeWall("Wall", kWallLayer);
    Activate();
  }
  static ParticleSystem* MakeBurst(const std::string& name, Object* parent) {
    auto* p = CreateObject(name, parent)->AddComponent<ParticleSystem>();
    p->playOnAwake = false;
    p->looping = false;
    p->rateOverTime = 0;
    p->duration = 0.05f;
    return p;
  }
  void Hit(const Vec3& v, const Vec3& n, const std::vector<Vec3>& points = {{0, 0.5f, 2}}) {
    Collision c = Contact(v, n, wall);
    c.contacts.clear();
    for (const Vec3& p : points) c.contacts.push_back({p, n, 0, 0});
    vehicle->CollisionAction.Invoke(vehicle, c);
  }
  /// The bottom of wheel i's model plus the trail offset.
  Vec3 TrailStart(int i) const {
    return wheels[i]->WheelView->transform().Position() + Vec3{0, 0.05f - 0.3f, 0};
  }

  TrailRenderer* trailRef = nullptr;
  ParticleSystem* dust = nullptr;
  ParticleSystem* sparks = nullptr;
  VehicleVFX* vfx = nullptr;
  Object* wall = nullptr;
};

TEST_F(VehicleVfxTest, SetUpHidesTheTemplateTrailAndMakesARootForTrails) {
  EXPECT_FALSE(trailRef->object().ActiveSelf());
  ASSERT_TRUE(vfx->ParentForEffects);
  EXPECT_EQ(vfx->ParentForEffects->Name(), "Effects for Car");
  EXPECT_EQ(vfx->ParentForEffects->transform().Parent(), nullptr);
  EXPECT_EQ(vfx->ActiveTrails.size(), 4u);
  for (Wheel* w : wheels) EXPECT_EQ(vfx->ActiveTrail(*w), nullptr);
}

TEST_F(VehicleVfxTest, CollisionTableBandsAndDefault) {
  vfx->CollisionParticlesList.insert(vfx->CollisionParticlesList.begin(),
                                     CollissionParticles{dust, LayerSet::Of(kWallLayer), 2, 5});
  struct Case {
    int layer;
    float magnitude;
    ParticleSystem* expected;
  } cases[] = {{kWallLayer, 2.0f, dust},   {kWallLayer, 4.99f, dust}, {kWallLayer, 5.0f, sparks},
               {kWallLayer, 1e6f, sparks}, {kWallLayer, 1.0f, dust},  {3, 50.0f, dust}};
  vfx->DefaultCollisionParticles = nullptr;
  EXPECT_EQ(vfx->GetParticlesForCollision(kWallLayer, 1.0f), nullptr);  // no row, no default
  vfx->DefaultCollisionParticles = dust;
  for (const Case& c : cases)
    EXPECT_EQ(vfx->GetParticlesForCollision(c.layer, c.magnitude), c.expected)
        << c.layer << " " << c.magnitude;
}

TEST_F(VehicleVfxTest, BurstsUseStrengthAlongTheNormalAndAreThrottled) {
  Frames(1);
  Hit({0, 0, -10}, {0, 0, 1});
  EXPECT_FALSE(sparks->IsPlaying());  // not visible yet
  BecomeVisible();
  // 10 m/s, 0.6 of it along the normal: strength 6, the sparks row; played at each point,
  // so it ends at the last.
  Hit({0, 8, -6}, {0, 0, 1}, {{1, 0.5f, 2}, {-1, 0.7f, 2}});
  EXPECT_TRUE(sparks->IsPlaying());
  EXPECT_FALSE(dust->IsPlaying());
  EXPECT_EQ(sparks->transform().Position(), (Vec3{-1, 0.7f, 2}));
  // 0.05 s later nothing plays; after 0.1 s the next one does.
  engine->RunFrame(0.05f);
  Hit({0, 0, -3}, {0, 0, 1});
  EXPECT_FALSE(dust->IsPlaying());
  engine->RunFrame(0.06f);
  Hit({0, 0, -3}, {0, 0, 1});
  EXPECT_TRUE(dust->IsPlaying());
  // A contact without points plays nothing.
  dust->Stop(true, true);
  engine->RunFrame(0.2f);
  Hit({0, 0, -3}, {0, 0, 1}, {});
  EXPECT_FALSE(dust->IsPlaying());
}

TEST_F(VehicleVfxTest, ScrapingThrowsBurstsOnlyAtSpeedAndAtMostEveryMinimumGap) {
  BecomeVisible();
  auto scrapeFor = [&](float speed) {
    SetSpeed(speed);
    Frames(1);
    int bursts = 0;
    float last = vfx->LastCollisionTime;
    for (int i = 0; i < 50; ++i) {  // one second of contact reports
      vehicle->CollisionStayAction.Invoke(vehicle, Contact({speed, 0, -1}, {0, 0, 1}, wall));
      if (vfx->LastCollisionTime != last) ++bursts;
      last = vfx->LastCollisionTime;
      Frames(1);
    }
    return bursts;
  };
  EXPECT_EQ(scrapeFor(0.5f), 0);
  const int n = scrapeFor(5.0f);
  EXPECT_GE(n, 8);
  EXPECT_LE(n, 10);
}

TEST(VehicleVfxSurface, StrengthScalesWithSpeedAndTemperature) {
  GroundConfig g;
  struct Case {
    bool speedDependent, temperatureDependent, slipping;
    float temperature, speed, expected;
  } cases[] = {
      {true, false, false, 0.3f, 15.0f, 0.5f},
      {true, false, false, 0.3f, 30.0f, 1.0f},
      {true, false, false, 0.3f, 60.0f, 1.0f},
      {true, false, true, 0.3f, 15.0f, 1.0f},  // slipping: no speed factor
      {false, false, false, 0.3f, 0.0f, 1.0f},
      {false, true, false, 0.0f, 15.0f, 0.0f},
      {true, true, false, 0.5f, 15.0f, 0.25f},
  };
  for (const Case& c : cases) {
    g.SpeedDependent = c.speedDependent;
    g.TemperatureDependent = c.temperatureDependent;
    EXPECT_FLOAT_EQ(VehicleVFX::SurfaceStrength(g, 0.8f, c.slipping, c.temperature, c.speed),
                    0.8f * c.expected)
        << c.speedDependent << c.temperatureDependent << c.slipping << " " << c.speed;
  }
}

TEST_F(VehicleVfxTest, WheelsThrowTheirSurfacesParticlesFromTheContact) {
  ParticleSystem* rolling = MakeBurst("GrassRoll", nullptr);
  ParticleSystem* sliding = MakeBurst("GrassSlide", nullptr);
  rolling->startSize = 3;
  rolling->startLifetime = 2;
  rolling->startColor = {0.5f, 0.6f, 0.2f, 0.7f};
  grass->GroundConfig.IdleParticles = rolling;
  grass->GroundConfig.SlipParticles = sliding;
  grass->GroundConfig.TemperatureDependent = true;  // cold tyres: lifetime 0, size 1
  BecomeVisible();
  SetSpeed(10);
  Frames(1);
  StepWheel(0, grass, 0.0f, 0.0f);  // rolling
  StepWheel(1, grass, 0.0f, 3.0f);  // sliding sideways
  for (int i = 0; i < 20; ++i) StepWheel(1, grass, 0.0f, 3.0f);
  ASSERT_TRUE(wheels[1]->HasSideSlip());
  ASSERT_FALSE(wheels[0]->HasSideSlip() || wheels[0]->HasForwardSlip());
  StepWheel(2, nullptr);  // in the air: nothing
  StepWheel(3, asphalt);  // no particles authored on this surface
  rolling->Clear();
  sliding->Clear();
  vfx->Update();
  ASSERT_EQ(rolling->ParticleCount(), 1);
  ASSERT_EQ(sliding->ParticleCount(), 1);
  const Particle& p = rolling->Particles()[0];
  const Vec3 w = wheels[0]->transform().Position();
  EXPECT_FLOAT_EQ(p.position.x, w.x);
  EXPECT_FLOAT_EQ(p.position.z, w.z);
  EXPECT_FLOAT_EQ(p.position.y, wheels[0]->GetHit().point.y);
  EXPECT_FLOAT_EQ(p.lifetime, 0.0f);  // k = r × temperature 0
  EXPECT_FLOAT_EQ(p.startSize, 1.0f);
  EXPECT_NEAR(p.startColor.g, 153.0f / 255.0f, 1e-6f);  // carried as 8-bit colour
  // The sliding wheel throws sideways with its signed contact slip.
  const WheelHit hit = wheels[1]->GetHit();
  EXPECT_NEAR(sliding->Particles()[0].velocity.x, hit.sidewaysSlip, 1e-5f);

  // A dead wheel throws nothing.
  wheels[0]->Health = 0;
  rolling->Clear();
  vfx->Update();
  EXPECT_EQ(rolling->ParticleCount(), 0);
}

TEST_F(VehicleVfxTest, SkidTrailFadesWhereItLiesThenIsReused) {
  constexpr float dt = 0.125f;
  Frames(1, dt);
  // Trails driven by hand: the frame update would see wheels in the air and end them. The
  // release routine still runs for a disabled component.
  vfx->SetEnabled(false);
  vfx->UpdateTrail(*wheels[0], true);
  TrailRenderer* t = vfx->ActiveTrail(*wheels[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(vfx->TrailsCreated(), 1);
  EXPECT_TRUE(t->object().ActiveSelf());
  EXPECT_EQ(t->transform().Parent(), &wheels[0]->transform());
  const Vec3 start = TrailStart(0);
  EXPECT_NEAR(Vec3::Distance(t->transform().Position(), start), 0.0f, 1e-5f);
  // It follows the wheel while the slip lasts.
  root->transform().SetPosition({0, 0, 3});
  vfx->UpdateTrail(*wheels[0], true);
  EXPECT_EQ(vfx->ActiveTrail(*wheels[0]), t);
  const Vec3 end = TrailStart(0);
  EXPECT_NEAR(Vec3::Distance(t->transform().Position(), end), 0.0f, 1e-5f);
  Frames(1, dt);
  ASSERT_TRUE(t->IsActiveAndEnabled());
  ASSERT_GE(t->PositionCount(), 1);

  // Slip over: handed to the effects root and left where it was drawn for its lifetime.
  vfx->UpdateTrail(*wheels[0], false);
  EXPECT_EQ(vfx->ActiveTrail(*wheels[0]), nullptr);
  EXPECT_EQ(t->transform().Parent(), &vfx->ParentForEffects->transform());
  root->transform().SetPosition({0, 0, 20});
  Frames(7, dt);  // 0.875 s of the 1 s lifetime
  EXPECT_NEAR(Vec3::Distance(t->transform().Position(), end), 0.0f, 1e-5f);
  EXPECT_TRUE(t->object().ActiveSelf());
  EXPECT_TRUE(vfx->FreeTrails.empty());
  // A wheel that starts meanwhile gets a new trail.
  vfx->UpdateTrail(*wheels[1], true);
  EXPECT_EQ(vfx->TrailsCreated(), 2);
  vfx->UpdateTrail(*wheels[1], false);
  Frames(1, dt);
  ASSERT_EQ(vfx->FreeTrails.size(), 1u);
  EXPECT_EQ(vfx->FreeTrails.front().Get(), t);
  EXPECT_FALSE(t->object().ActiveSelf());
  EXPECT_EQ(t->PositionCount(), 0);
  // The free one is the next handed out, placed at its new start with no old points.
  vfx->UpdateTrail(*wheels[2], true);
  EXPECT_EQ(vfx->ActiveTrail(*wheels[2]), t);
  EXPECT_EQ(vfx->TrailsCreated(), 2);
  EXPECT_NEAR(Vec3::Distance(t->transform().Position(), TrailStart(2)), 0.0f, 1e-5f);
  EXPECT_TRUE(t->object().ActiveSelf());
  EXPECT_TRUE(vfx->FreeTrails.empty());
}

TEST_F(VehicleVfxTest, ResetAndDeadWheelsReleaseTrailsThatOutliveTheVehicle) {
  constexpr float dt = 0.125f;
  Frames(1, dt);
  for (int i = 0; i < 3; ++i) vfx->UpdateTrail(*wheels[i], true);
  vehicle->ResetVehicle();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vfx->ActiveTrail(*wheels[i]), nullptr);
  Frames(9, dt);
  EXPECT_EQ(vfx->FreeTrails.size(), 3u);

  // The frame update releases the trail of a dead wheel.
  for (int i = 0; i < 20; ++i) StepWheel(3, asphalt, 3.0f, 3.0f);
  vfx->UpdateTrail(*wheels[3], true);
  ASSERT_NE(vfx->ActiveTrail(*wheels[3]), nullptr);
  wheels[3]->Health = 0;
  vfx->Update();
  EXPECT_EQ(vfx->ActiveTrail(*wheels[3]), nullptr);

  // The root of the trails stays when the vehicle goes.
  Ref<Object> effects = vfx->ParentForEffects;
  Destroy(root);
  Frames(1, dt);
  EXPECT_TRUE(effects);
  EXPECT_EQ(effects->transform().ChildCount(), 3);
}

class VfxSetupTest : public test::EngineTest {};

TEST_F(VfxSetupTest, EffectsWithoutTheirVehicleReportAndDisable) {
  for (bool car : {false, true}) {
    LogCapture logs;
    Object* parent = CreateObject("Trailer");
    parent->SetActive(false);
    if (car) parent->AddComponent<VehicleController>();
    Object* o = CreateObject("Lonely", parent);
    VehicleVFX* v = car ? o->AddComponent<CarVFX>() : o->AddComponent<VehicleVFX>();
    parent->SetActive(true);
    EXPECT_EQ(logs.Count(LogLevel::Error, "[Lonely] VehicleVFX without VehicleController in parent"), 1)
        << car;
    EXPECT_FALSE(v->Enabled()) << car;
  }
}

class CarVfxTest : public test::TrackTest {};

TEST_F(CarVfxTest, ExhaustSmokeOnlyUnderLoadOneParticlePerFrame) {
  CarController* car = SpawnSedan();
  ASSERT_NE(car, nullptr);
  auto* vfx = car->object().GetComponentInChildren<CarVFX>();
  ASSERT_NE(vfx, nullptr);
  ASSERT_EQ(vfx->ExhaustParticles.size(), 1u);
  ParticleSystem* smoke = vfx->ExhaustParticles[0].Get();
  ASSERT_NE(smoke, nullptr);
  Seconds(2);  // settle at idle
  ASSERT_LT(car->EngineLoad(), 0.1f);
  const int idle = smoke->ParticleCount();
  Steps(10);
  EXPECT_EQ(smoke->ParticleCount(), idle);
  // Under throttle: one particle in every frame whose load is at least 0.1 (the load dips
  // during gear changes), none in the others.
  control.accel = 1;
  ASSERT_GT(RunUntil([&] { return car->EngineLoad() >= 0.1f; }, 3.0f), 0.0f);
  smoke->Clear();
  int loaded = 0;
  for (int i = 0; i < 25; ++i) {  // well inside the particles' lifetime
    Steps(1);
    loaded += car->EngineLoad() >= 0.1f ? 1 : 0;
  }
  EXPECT_GT(loaded, 5);
  EXPECT_EQ(smoke->ParticleCount(), loaded);
}

}  // namespace
}  // namespace wf
