// Particle systems simulate on the CPU in every run, headless included: emission, motion,
// over-life changes, bursts, simulation space and the particle budget.
#include "platform/render/particle_system.h"

#include <cmath>
#include <functional>

#include "platform/math/quat.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

// Tests that build small particle systems, advance them by hand and compare counts, positions and
// velocities with figures worked out beforehand. A test gets a quiet system from MakeSystem, sets
// the fields it is about, then either calls Emit, which works on a stopped system too, or calls
// Play so that rates, distance and bursts can emit. Time moves through Simulate, directly or
// through Run, except in the last test, where engine frames drive it. The long default lifetime
// matters to the count checks: unless a test shortens it, nothing expires, so the live count
// equals the number emitted so far.
class Particles : public EngineTest {
 protected:
  /// A stopped, empty system with no random spread and no automatic emission; tests turn on
  /// what they look at.
  ParticleSystem* MakeSystem(const Vec3& pos = {}, Object* parent = nullptr) {
    Object* o = CreateObject("Particles", parent);
    o->transform().SetPosition(pos);
    ParticleSystem* ps = o->AddComponent<ParticleSystem>();
    // The component plays on awake, so it is already running here. Stopping with clear, for this
    // system alone, gives the test an empty start, and setting the rate to 0 below keeps a later
    // Play from adding stray particles.
    ps->Stop(false, true);
    ps->rateOverTime = 0;
    ps->startSizeRandom = 0;
    ps->startSpeedRandom = 0;
    ps->startLifetime = 100;
    ps->duration = 100;
    return ps;
  }
  /// Advances the system alone in `steps` equal steps over `seconds`.
  static void Run(ParticleSystem& ps, float seconds, int steps) {
    // Simulate moves this one system, so no other object or engine frame affects the result. The
    // step length is seconds / steps: 1 s in 50 steps is 0.02 s each.
    for (int i = 0; i < steps; ++i) ps.Simulate(seconds / steps);
  }
};

// The tolerance applies to each axis separately, not to the distance between the points. The label
// tells apart several checks made in one test.
void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Uses a chain of three systems, so that reaching the grandchild shows the calls travel down the
// whole tree and not just one level.
TEST_F(Particles, PlayStopAndClearReachChildSystems) {
  ParticleSystem* parent = MakeSystem();
  ParticleSystem* child = MakeSystem({}, &parent->object());
  ParticleSystem* grandchild = MakeSystem({}, &child->object());
  parent->Play();
  EXPECT_TRUE(parent->IsPlaying());
  EXPECT_TRUE(child->IsPlaying());
  EXPECT_TRUE(grandchild->IsPlaying());

  for (ParticleSystem* p : {parent, child, grandchild}) p->Emit(3);
  // Stopping ends emission but keeps what was emitted alive until it expires.
  parent->Stop();
  for (ParticleSystem* p : {parent, child, grandchild}) {
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(p->ParticleCount(), 3);
    EXPECT_TRUE(p->IsAlive());
  }
  // With false the call stays on the parent, so the child keeps its 3 particles; the plain Clear()
  // further down reaches all descendants.
  parent->Clear(false);
  EXPECT_EQ(parent->ParticleCount(), 0);
  EXPECT_FALSE(parent->IsAlive());
  EXPECT_EQ(child->ParticleCount(), 3);
  parent->Clear();
  EXPECT_EQ(child->ParticleCount(), 0);
  EXPECT_EQ(grandchild->ParticleCount(), 0);

  // Play(false) and a parent that does not play its children leave them stopped.
  parent->Play(false);
  EXPECT_FALSE(child->IsPlaying());
  parent->Stop(false);
  // The flag overrides Play's default of including children, so the same call that started the
  // whole tree above now starts the parent alone.
  parent->playChildren = false;
  parent->Play();
  EXPECT_TRUE(parent->IsPlaying());
  EXPECT_FALSE(child->IsPlaying());

  // Stop with clear empties the whole tree at once.
  child->Play();
  for (ParticleSystem* p : {parent, child, grandchild}) p->Emit(2);
  // playChildren is still false on the parent here, yet the child and grandchild must stop and
  // empty: the flag limits Play, not Stop.
  parent->Stop(true, true);
  for (ParticleSystem* p : {parent, child, grandchild}) {
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_FALSE(p->IsAlive());
  }
}

TEST_F(Particles, EmitOverridesTakePrecedenceOverStartValues) {
  ParticleSystem* ps = MakeSystem({10, 2, -4});
  ps->startSize = 0.7f;
  ps->startLifetime = 3;
  ps->startSpeed = 4;
  ps->startColor = {0.2f, 0.4f, 0.6f, 1};
  ps->shapeRadius = 0.1f;
  ps->shapeAngle = 20;
  // One row of the table: set fills in the overrides for an emission, and check runs on every
  // particle it produced. A row also checks some values it did not override, to show that they
  // still come from the system.
  struct Case {
    const char* name;
    std::function<void(EmitParams&)> set;
    std::function<void(const Particle&)> check;
  };
  const Case cases[] = {
      {"nothing overridden", [](EmitParams&) {},
       [&](const Particle& p) {
         EXPECT_NEAR(p.startSize, 0.7f, 1e-6f);
         EXPECT_NEAR(p.lifetime, 3, 1e-6f);
         EXPECT_EQ(p.startColor, ps->startColor);
         // Only the length is compared, because the direction varies inside the 20 degree cone.
         // MakeSystem removed the random speed spread, so the length must equal startSpeed.
         EXPECT_NEAR(p.velocity.Magnitude(), 4, 1e-4f);
         EXPECT_LE(Vec3::Distance(p.position, {10, 2, -4}), 0.1f + 1e-4f);
       }},
      {"position",
       [](EmitParams& e) {
         e.position = Vec3{1, 2, 3};
       },
       [&](const Particle& p) {
         ExpectNear(p.position, {1, 2, 3}, 1e-6f, "position");
         EXPECT_NEAR(p.velocity.Magnitude(), 4, 1e-4f);
         EXPECT_NEAR(p.startSize, 0.7f, 1e-6f);
       }},
      {"velocity",
       [](EmitParams& e) {
         e.velocity = Vec3{0, 5, 0};
       },
       [&](const Particle& p) {
         ExpectNear(p.velocity, {0, 5, 0}, 1e-6f, "velocity");
         EXPECT_LE(Vec3::Distance(p.position, {10, 2, -4}), 0.1f + 1e-4f);
       }},
      {"size", [](EmitParams& e) { e.startSize = 2.5f; },
       [&](const Particle& p) {
         EXPECT_EQ(p.startSize, 2.5f);
         EXPECT_NEAR(p.lifetime, 3, 1e-6f);
       }},
      {"lifetime", [](EmitParams& e) { e.startLifetime = 0.25f; },
       [&](const Particle& p) {
         EXPECT_EQ(p.lifetime, 0.25f);
         EXPECT_NEAR(p.startSize, 0.7f, 1e-6f);
       }},
      {"colour", [](EmitParams& e) { e.startColor = Color::Red(); },
       [&](const Particle& p) {
         EXPECT_EQ(p.startColor, Color::Red());
         EXPECT_NEAR(p.lifetime, 3, 1e-6f);
       }},
      {"everything",
       [](EmitParams& e) {
         // An explicit zero position still counts as an override. The emitter stands at (10, 2,
         // -4), so treating zero as "not set" would put the particles near there and fail the
         // check.
         e.position = Vec3{0, 0, 0};
         e.velocity = Vec3{1, 0, 0};
         e.startSize = 0.1f;
         e.startLifetime = 9;
         e.startColor = Color::Blue();
       },
       [&](const Particle& p) {
         ExpectNear(p.position, {}, 1e-6f, "position");
         ExpectNear(p.velocity, {1, 0, 0}, 1e-6f, "velocity");
         EXPECT_EQ(p.startSize, 0.1f);
         EXPECT_EQ(p.lifetime, 9);
         EXPECT_EQ(p.startColor, Color::Blue());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous row's particles; otherwise the count would not be 4 and check would see
    // particles emitted with other overrides.
    ps->Clear();
    EmitParams e;
    c.set(e);
    ps->Emit(e, 4);
    ASSERT_EQ(ps->ParticleCount(), 4);
    for (const Particle& p : ps->Particles()) {
      // Emitting must not advance time: a new particle has age 0 until the next Simulate.
      EXPECT_EQ(p.age, 0);
      c.check(p);
    }
  }
}

TEST_F(Particles, StartVelocityLeavesAlongTheObjectsForwardWithinTheCone) {
  // Turned to face +x: particles head right, no further than the cone's half angle off it.
  ParticleSystem* ps = MakeSystem();
  ps->transform().SetEulerAngles({0, 90, 0});
  ps->shapeAngle = 15;
  ps->Emit(200);
  float widest = 0;
  for (const Particle& p : ps->Particles()) {
    // The dot product of two unit vectors is the cosine of the angle between them. Rounding can
    // push it slightly above 1, where acos returns NaN, hence the clamp on the next line.
    const float cosAngle = Vec3::Dot(p.velocity.Normalized(), Vec3::Right());
    widest = std::max(widest, std::acos(std::min(1.0f, cosAngle)) * kRad2Deg);
  }
  EXPECT_LE(widest, 15.0f + 0.01f);
  EXPECT_GT(widest, 5.0f);  // they do spread
}

TEST_F(Particles, GravityAndDragDoNotDependOnTheStepSize) {
  struct Case {
    const char* name;
    float gravity, drag;
    Vec3 v0;
    Vec3 expectedV;
  };
  // Drag of 1 for 1 s must leave v0 * e^-1, about 3.68 of 10. Simply subtracting drag * dt at each
  // of 10 steps would give 10 * 0.9^10, about 3.49, which is outside the 0.02 tolerance, so the
  // decay has to be exponential in the step.
  const float e = std::exp(-1.0f);
  const Case cases[] = {
      {"gravity alone", 1, 0, {}, {0, -9.81f, 0}},
      {"half gravity", 0.5f, 0, {2, 0, 0}, {2, -4.905f, 0}},
      {"drag alone", 0, 1, {10, 0, 0}, {10 * e, 0, 0}},
      {"neither", 0, 0, {0, 3, 0}, {0, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int steps : {10, 50, 200}) {
      ParticleSystem* ps = MakeSystem();
      ps->gravityModifier = c.gravity;
      ps->drag = c.drag;
      EmitParams p;
      p.position = Vec3{};
      p.velocity = c.v0;
      ps->Emit(p, 1);
      Run(*ps, 1.0f, steps);
      ASSERT_EQ(ps->ParticleCount(), 1);
      const Particle& q = ps->Particles()[0];
      ExpectNear(q.velocity, c.expectedV, 0.02f, "velocity after 1 s");
      EXPECT_NEAR(q.age, 1.0f, 1e-4f);
      if (c.gravity > 0) {
        // Falls about g t^2 / 2; the explicit step overshoots by at most g t dt / 2.
        const float fall = -q.position.y;
        // Rejects a step that moves the particle before updating its velocity: with 10 steps that
        // falls only 4.905 * 0.9, about 4.41 m, below the 4.81 m limit.
        EXPECT_GT(fall, 4.905f * c.gravity * 0.98f);
        // Updating velocity first falls 4.905 * (1 + 1 / steps): about 5.40 m in 10 steps and 4.93
        // m in 200. The extra 0.01 absorbs rounding.
        EXPECT_LT(fall, 4.905f * c.gravity * (1 + 1.0f / steps) + 0.01f);
      }
      Destroy(&ps->object());
    }
  }
}

TEST_F(Particles, ColourAndSizeChangeOverLife) {
  ParticleSystem* ps = MakeSystem();
  // The end values are factors on the start values, not targets. Red shows it: it starts at 0.5
  // and the end value is 1, yet it stays at 0.5 throughout instead of rising towards 1.
  ps->colorOverLifetimeEnd = {1, 0, 0.5f, 0};
  ps->sizeOverLifetimeEnd = 3;
  EmitParams e;
  e.startColor = Color{0.5f, 1, 1, 1};
  e.startSize = 2;
  e.startLifetime = 2;
  ps->Emit(e, 1);
  struct Case {
    float age;
    Color color;
    float size;
  };
  // With a 2 s lifetime, age 0.5 is a quarter of the way. The size factor is then 1 + 0.25 * (3 -
  // 1) = 1.5, giving 2 * 1.5 = 3, and the green factor is 1 - 0.25 = 0.75.
  const Case cases[] = {
      {0.0f, {0.5f, 1, 1, 1}, 2},
      {0.5f, {0.5f, 0.75f, 0.875f, 0.75f}, 3},
      {1.0f, {0.5f, 0.5f, 0.75f, 0.5f}, 4},
      {1.5f, {0.5f, 0.25f, 0.625f, 0.25f}, 5},
  };
  float age = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    // Advances by the difference to the previous row. The first row is a step of zero length,
    // which must leave the particle as emitted.
    ps->Simulate(c.age - age);
    age = c.age;
    ASSERT_EQ(ps->ParticleCount(), 1);
    const Particle& p = ps->Particles()[0];
    const Color col = ps->CurrentColor(p);
    EXPECT_NEAR(col.r, c.color.r, 1e-4f);
    EXPECT_NEAR(col.g, c.color.g, 1e-4f);
    EXPECT_NEAR(col.b, c.color.b, 1e-4f);
    EXPECT_NEAR(col.a, c.color.a, 1e-4f);
    EXPECT_NEAR(ps->CurrentSize(p), c.size, 1e-4f);
  }
}

TEST_F(Particles, LifetimeExpiryRemovesEachParticleAtItsOwnAge) {
  ParticleSystem* ps = MakeSystem();
  for (float life : {0.3f, 1.0f, 2.0f}) {
    EmitParams e;
    e.startLifetime = life;
    ps->Emit(e, 1);
  }
  struct Case {
    float at;
    int alive;
  };
  // Each sample lies at least 0.1 s from the lifetimes 0.3, 1 and 2, so rounding in the summed
  // steps cannot decide whether a particle counts as expired.
  const Case cases[] = {{0.2f, 3}, {0.4f, 2}, {0.9f, 2}, {1.1f, 1}, {2.1f, 0}};
  float t = 0;
  for (const Case& c : cases) {
    Run(*ps, c.at - t, 10);
    t = c.at;
    EXPECT_EQ(ps->ParticleCount(), c.alive) << "at " << c.at << " s";
  }
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(Particles, RateOverTimeEmitsThatManyPerSecondWhilePlaying) {
  struct Case {
    float rate;
    float seconds;
    int steps;
    int expected;
  };
  // The 2.5 per second row gains only 0.125 of a particle in each 0.05 s step, so dropping the
  // remainder would emit nothing at all. Carried over, 2.5 * 2.05 = 5.125 gives 5.
  const Case cases[] = {
      {10, 1.0f, 10, 10},  {10, 1.0f, 100, 10},
      {50, 0.5f, 25, 25},  {2.5f, 2.05f, 41, 5},  // fractions carry over from frame to frame
      {0.5f, 1.0f, 60, 0}, {0, 3.0f, 30, 0},
  };
  for (const Case& c : cases) {
    ParticleSystem* ps = MakeSystem();
    ps->rateOverTime = c.rate;
    ps->Play();
    Run(*ps, c.seconds, c.steps);
    // Allows one particle either way, since rounding in the accumulated fraction can move a whole
    // particle into the next step.
    EXPECT_NEAR(ps->ParticleCount(), c.expected, 1)
        << c.rate << "/s for " << c.seconds << " s in " << c.steps << " steps";
    // Stopped systems emit nothing more.
    ps->Stop();
    const int before = ps->ParticleCount();
    Run(*ps, 1.0f, 10);
    EXPECT_EQ(ps->ParticleCount(), before);
    Destroy(&ps->object());
  }
}

TEST_F(Particles, TheQualityLevelThinsEveryEmissionAndTheBudget) {
  // A level that lets out 60% of each effect's particles (a phone's).
  std::vector<QualityLevel> levels(2);
  levels[0].name = "Thin";
  levels[0].particleScale = 0.6f;
  levels[1].name = "Full";
  QualitySettings::SetLevels(levels, 0);
  ParticleSystem* ps = MakeSystem();
  ps->maxParticles = 1000;
  // Single particles (sparks, one per contact) thin out evenly instead of stopping.
  for (int i = 0; i < 100; ++i) ps->Emit(1);
  // 100 calls at 0.6 give 60 only if the fraction is kept between calls; rounding each call on its
  // own would give 0 or 100.
  EXPECT_EQ(ps->ParticleCount(), 60);
  ps->Clear(false);
  // Bursts and streams alike.
  ps->Emit(50);
  ps->rateOverTime = 100;
  ps->Play();
  Run(*ps, 1.0f, 50);
  // 50 * 0.6 = 30 from the burst, plus 100 per second * 1 s * 0.6 = 60 from the stream.
  EXPECT_NEAR(ps->ParticleCount(), 30 + 60, 1);
  // The budget shrinks with it.
  ps->Stop();
  ps->Clear(false);
  ps->maxParticles = 20;
  ps->Emit(100);
  // The cap becomes 20 * 0.6 = 12, which is below the 60 that the thinned request would still ask
  // for.
  EXPECT_EQ(ps->ParticleCount(), 12);
  // At the full level nothing is held back.
  QualitySettings::SetQualityLevel(1);
  ps->Clear(false);
  ps->Emit(7);
  EXPECT_EQ(ps->ParticleCount(), 7);
}

TEST_F(Particles, RateOverDistanceFollowsHowFarTheObjectMoved) {
  struct Case {
    const char* name;
    float rate;
    Vec3 stepMove;
    int steps;
    int expected;
  };
  // Distance is the length of the movement in space: a step of (0.3, 0, 0.4) is 0.5 m, so 6 steps
  // make 3 m and 4 per metre gives 12.
  const Case cases[] = {
      {"2 per metre over 5 m", 2, {0.5f, 0, 0}, 10, 10},
      {"4 per metre over 3 m diagonally", 4, {0.3f, 0, 0.4f}, 6, 12},
      {"standing still", 5, {}, 20, 0},
      {"no distance rate", 0, {1, 0, 0}, 10, 0},
  };
  for (const Case& c : cases) {
    ParticleSystem* ps = MakeSystem({100, 0, 0});
    ps->rateOverDistance = c.rate;
    ps->Play();
    // This first step must set the reference position without emitting. The system stands at x =
    // 100, so measuring from the origin would add hundreds of particles.
    ps->Simulate(0.02f);  // where it starts from
    for (int i = 0; i < c.steps; ++i) {
      ps->transform().SetPosition(ps->transform().Position() + c.stepMove);
      ps->Simulate(0.02f);
    }
    EXPECT_NEAR(ps->ParticleCount(), c.expected, 1) << c.name;
    Destroy(&ps->object());
  }
  // Moving while stopped, then playing again, does not count the jump.
  ParticleSystem* ps = MakeSystem();
  ps->rateOverDistance = 1;
  ps->Play();
  ps->Simulate(0.02f);
  ps->Stop();
  // At 1 per metre, counting this jump would emit 50 particles, so playing again has to take the
  // new position as its reference.
  ps->transform().SetPosition({50, 0, 0});
  ps->Play();
  ps->Simulate(0.02f);
  EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(Particles, BurstsFireAtTheirTimesAndCycles) {
  ParticleSystem* ps = MakeSystem();
  // Not looping, and longer than the 3 s tested, so no burst can fire again through a new cycle.
  ps->duration = 10;
  ps->looping = false;
  // Each burst lists its time, particle count, number of cycles and the interval between them. The
  // second one adds 7 three times, taking the total from 4 to 11, 18 and 25.
  ps->bursts = {{0.0f, 4, 1, 0.1f}, {0.5f, 7, 3, 0.25f}};
  ps->Play();
  struct Case {
    float at;
    int count;
  };
  // The burst at 0 fires on the first step; the other at 0.5, 0.75 and 1.0.
  const Case cases[] = {{0.02f, 4},  {0.48f, 4},  {0.52f, 11}, {0.74f, 11},
                        {0.76f, 18}, {1.02f, 25}, {3.0f, 25}};
  float t = 0;
  for (const Case& c : cases) {
    // Keeps steps near 0.02 s whatever the gap between rows, with at least one so that time always
    // moves on.
    const int steps = std::max(1, static_cast<int>(std::round((c.at - t) / 0.02f)));
    Run(*ps, c.at - t, steps);
    t = c.at;
    EXPECT_EQ(ps->ParticleCount(), c.count) << "at " << c.at << " s";
  }
}

TEST_F(Particles, LoopingRepeatsBurstsAndOneShotSystemsEnd) {
  // Looping: a burst inside a 1 s cycle fires once per cycle.
  ParticleSystem* loop = MakeSystem();
  loop->duration = 1;
  loop->looping = true;
  loop->bursts = {{0.3f, 5, 1, 0}};
  loop->Play();
  Run(*loop, 3.1f, 155);
  EXPECT_EQ(loop->ParticleCount(), 15);  // bursts at 0.3, 1.3 and 2.3; 3.3 not yet
  EXPECT_TRUE(loop->IsPlaying());

  // One shot: plays for its duration, then stops emitting; alive until its particles expire.
  ParticleSystem* once = MakeSystem();
  once->duration = 1;
  once->looping = false;
  once->rateOverTime = 10;
  once->startLifetime = 0.5f;
  once->Play();
  // Runs one 0.02 s step past the 1 s duration, so the end has been reached despite rounding.
  // Particles from the last half second are still within their lifetime.
  Run(*once, 1.02f, 51);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_TRUE(once->IsAlive());
  const int left = once->ParticleCount();
  EXPECT_GT(left, 0);
  // 0.6 s is longer than the 0.5 s lifetime, so even the youngest particle has expired by the end.
  Run(*once, 0.6f, 30);
  EXPECT_EQ(once->ParticleCount(), 0);
  EXPECT_FALSE(once->IsAlive());
}

TEST_F(Particles, LocalSpaceFollowsTheEmitterAndWorldSpaceStaysBehind) {
  struct Case {
    const char* name;
    SimulationSpace space;
    bool follows;
  };
  const Case cases[] = {{"world", SimulationSpace::World, false}, {"local", SimulationSpace::Local, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleSystem* ps = MakeSystem({2, 0, 0});
    ps->simulationSpace = c.space;
    EmitParams e;
    // With no velocity of its own, the particle can be displaced only by the emitter's movement.
    e.velocity = Vec3{};
    ps->Emit(e, 1);
    const Vec3 start = ps->WorldPosition(ps->Particles()[0]);
    EXPECT_LE(Vec3::Distance(start, {2, 0, 0}), ps->shapeRadius + 1e-4f);
    // The emitter drives off 5 m along x and turns about y.
    ps->transform().SetPosition({7, 0, 0});
    ps->transform().SetEulerAngles({0, 90, 0});
    ps->Simulate(0.1f);
    const Vec3 now = ps->WorldPosition(ps->Particles()[0]);
    if (c.follows) {
      // The turn swings the particle around the emitter, so its offset changes direction but not
      // length; only the distance can be compared.
      EXPECT_NEAR(Vec3::Distance(now, {7, 0, 0}), Vec3::Distance(start, {2, 0, 0}), 1e-4f);
    } else {
      ExpectNear(now, start, 1e-5f, "stays where it was emitted");
    }
    Destroy(&ps->object());
  }
}

TEST_F(Particles, OverridePositionsAreInTheSimulationSpace) {
  ParticleSystem* local = MakeSystem({0, 10, 0});
  local->simulationSpace = SimulationSpace::Local;
  local->transform().SetEulerAngles({0, 90, 0});
  EmitParams e;
  e.position = Vec3{0, 0, 1};  // one metre ahead of the emitter
  local->Emit(e, 1);
  // A quarter turn about y takes the local point (0, 0, 1) to (1, 0, 0), and the emitter's height
  // adds 10. The world-space system below takes the same override as it stands, ignoring its
  // position and rotation.
  ExpectNear(local->WorldPosition(local->Particles()[0]), {1, 10, 0}, 1e-5f, "local");

  ParticleSystem* world = MakeSystem({0, 10, 0});
  world->transform().SetEulerAngles({0, 90, 0});
  world->Emit(e, 1);
  ExpectNear(world->WorldPosition(world->Particles()[0]), {0, 0, 1}, 1e-6f, "world");
}

TEST_F(Particles, GravityPullsWorldDownwardsInATiltedLocalSystem) {
  ParticleSystem* ps = MakeSystem({0, 20, 0});
  ps->simulationSpace = SimulationSpace::Local;
  ps->transform().SetEulerAngles({0, 0, 90});  // rolled on its side
  ps->gravityModifier = 1;
  EmitParams e;
  e.position = Vec3{};
  e.velocity = Vec3{};
  ps->Emit(e, 1);
  // Gravity has to be turned into the tilted local frame; applied along local y it would pull the
  // particle sideways in the world and break the x check. In 100 steps the fall is about 4.905 *
  // 1.01 = 4.95 m, between the limits of 4.8 and 5.0.
  Run(*ps, 1.0f, 100);
  const Vec3 p = ps->WorldPosition(ps->Particles()[0]);
  EXPECT_NEAR(p.x, 0, 1e-3f);
  EXPECT_NEAR(p.z, 0, 1e-3f);
  EXPECT_LT(p.y, 20 - 4.8f);
  EXPECT_GT(p.y, 20 - 5.0f);
}

TEST_F(Particles, MaxParticlesCapsEveryWayOfEmitting) {
  ParticleSystem* ps = MakeSystem();
  ps->maxParticles = 5;
  ps->Emit(10);
  EXPECT_EQ(ps->ParticleCount(), 5);
  ps->Emit(EmitParams{}, 3);
  EXPECT_EQ(ps->ParticleCount(), 5);
  // Rate emission resumes only as room frees up.
  ps->Clear();
  ps->startLifetime = 0.5f;
  ps->rateOverTime = 100;
  ps->bursts = {{0.1f, 50, 1, 0}};
  ps->Play();
  // Four lifetimes pass, so the particles alive at the end are replacements: the system has to
  // refill freed room and still stop at 5, although rate and burst ask for far more.
  Run(*ps, 2.0f, 100);
  EXPECT_EQ(ps->ParticleCount(), 5);
  for (const Particle& p : ps->Particles()) EXPECT_LT(p.age, 0.5f);

  // A zero or negative cap means no particles at all, not an unlimited number.
  for (int cap : {0, -3}) {
    ps->Clear();
    ps->maxParticles = cap;
    ps->Emit(4);
    EXPECT_EQ(ps->ParticleCount(), 0) << cap;
  }
}

TEST_F(Particles, FramesDriveSystemsOnActiveObjectsOnly) {
  Object* o = CreateObject("Smoke");
  ParticleSystem* ps = o->AddComponent<ParticleSystem>();  // plays on awake
  ps->rateOverTime = 20;
  ps->startLifetime = 10;
  ps->startSpeedRandom = 0;
  EXPECT_TRUE(ps->IsPlaying());
  Frames(50, 0.02f);  // one second
  EXPECT_NEAR(ps->ParticleCount(), 20, 1);
  for (const Particle& p : ps->Particles()) {
    EXPECT_GT(p.age, 0);
    EXPECT_LE(p.age, 1.0f + 1e-4f);
  }
  // An inactive object neither emits nor ages its particles.
  o->SetActive(false);
  // Count and age are compared exactly afterwards, because an inactive object's system must not be
  // stepped at all, not even by a tiny amount.
  const int n = ps->ParticleCount();
  const float oldest = ps->Particles()[0].age;
  Frames(25, 0.02f);
  EXPECT_EQ(ps->ParticleCount(), n);
  EXPECT_EQ(ps->Particles()[0].age, oldest);

  // A system that does not play on awake stays quiet until played.
  Object* q = CreateObject("Quiet");
  // Deactivated before the component is added, so that playOnAwake can be cleared before the
  // system wakes. On an active object it would start playing as soon as it was added.
  q->SetActive(false);
  ParticleSystem* quiet = q->AddComponent<ParticleSystem>();
  quiet->playOnAwake = false;
  q->SetActive(true);
  Frames(10);
  EXPECT_FALSE(quiet->IsPlaying());
  EXPECT_EQ(quiet->ParticleCount(), 0);
}

}  // namespace
}  // namespace wf::test
