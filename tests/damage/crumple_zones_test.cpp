// Crumple zones on a bare body: a box the size of a car (no wheels, no gravity, so nothing
// but the hit acts on it) driven into a wall or a pole, front first or side first.
#include "damage/crumple_zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "vehicle_damage_fixture.h"

namespace wf::test {
namespace {

constexpr float kDt = 0.02f;
constexpr float kG = 9.81f;

struct CrashRun {
  float crush[CrumpleZones::kZoneCount] = {};
  float peakG = 0;     ///< largest slowing in one step
  int pulseSteps = 0;  ///< steps in which it slowed by more than 1 g
  float boxFront = 0;  ///< the body box's front face afterwards, root-local
  std::vector<Vec3> verts;
};

class CrumpleZonesTest : public VehicleDamageTest {
 protected:
  EngineSetup Setup() const override {
    EngineSetup s;
    s.fixedDelta = kDt;
    return s;
  }

  enum class Target { Wall, Pole };

  /// A 1400 kg body 1.8 × 1.0 × 4.5 m, drawn by a lattice of points, at `kmh` into the target
  /// (its near face at z = 0), turned by `heading` (90: its left side first).
  CrashRun Crash(Target target, float kmh, float heading, bool vertexIndex = true) {
    if (target == Target::Wall) {
      Object* wall = CreateObject("Wall");
      wall->transform().SetPosition({0, 1, 0.5f});
      wall->AddComponent<BoxCollider>()->SetSize({8, 2, 1});
    } else {
      Object* pole = CreateObject("Pole");
      pole->transform().SetPosition({0, 1, 0.15f});
      auto* c = pole->AddComponent<CapsuleCollider>();
      c->SetRadius(0.15f);
      c->SetHeight(4.0f);
    }
    TestVehicle v = MakeVehicle("Car", 1400);
    v.damage->UseVertexIndex = vertexIndex;
    std::vector<Vec3> lattice;
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 2; ++j)
        for (int k = 0; k <= 18; ++k)
          lattice.push_back({-0.9f + 0.3f * i, -0.5f + 0.5f * j, -2.25f + 0.25f * k});
    AddMeshObject(v.root, "Shell", PointMesh(lattice));
    auto* box = v.root->AddComponent<BoxCollider>();
    box->SetSize({1.8f, 1.0f, 4.5f});
    auto* zones = v.root->AddComponent<CrumpleZones>();
    const float reach = heading == 0 ? 2.25f : 0.9f;
    v.root->transform().SetPosition({0, 1, -reach - 0.6f});
    v.root->transform().SetRotation(Quat::Euler(0, heading, 0));
    RunUntil(0.2f);
    const float speed = kmh / 3.6f;
    v.body->SetVelocity({0, 0, speed});
    std::vector<float> speeds{speed};
    for (int i = 0; i < 60; ++i) {
      engine->RunFrame(kDt);
      speeds.push_back(v.body->Velocity().z);
    }
    CrashRun r;
    for (int z = 0; z < CrumpleZones::kZoneCount; ++z)
      r.crush[z] = zones->Crush(static_cast<CrumpleZones::Zone>(z));
    for (size_t i = 1; i < speeds.size(); ++i) {
      const float g = (speeds[i - 1] - speeds[i]) / kDt / kG;
      r.peakG = std::max(r.peakG, g);
      r.pulseSteps += g > 1.0f ? 1 : 0;
    }
    r.boxFront = box->Center().z + box->Size().z * 0.5f;
    for (const DamageMeshData& m : v.damage->DamageableMeshes())
      r.verts.insert(r.verts.end(), m.Vertices().begin(), m.Vertices().end());
    std::printf("%s %.0f km/h heading %.0f: crush front %.3f left %.3f, peak %.1f g, %d steps\n",
                target == Target::Wall ? "wall" : "pole", kmh, heading, r.crush[CrumpleZones::Front],
                r.crush[CrumpleZones::Left], r.peakG, r.pulseSteps);
    return r;
  }
};

TEST_F(CrumpleZonesTest, AFrontalHitIsTakenUpOverSeveralStepsAndTheColliderFollowsTheCrush) {
  const CrashRun r = Crash(Target::Wall, 64, 0);
  EXPECT_GE(r.pulseSteps, 3);
  EXPECT_LT(r.peakG, 60.0f);
  // The energy (221 kJ) against the default front: about half a metre.
  EXPECT_GT(r.crush[CrumpleZones::Front], 0.35f);
  EXPECT_LT(r.crush[CrumpleZones::Front], 0.8f);
  EXPECT_EQ(r.crush[CrumpleZones::Rear], 0.0f);
  EXPECT_NEAR(r.boxFront, 2.25f - r.crush[CrumpleZones::Front], 1e-4f);
  // The drawn front went back with it (less the part that springs back).
  float front = -1e9f;
  for (const Vec3& p : r.verts) front = std::max(front, p.z);
  EXPECT_NEAR(front, 2.25f - (r.crush[CrumpleZones::Front] - CrumpleZones().ElasticDepth), 0.02f);
}

TEST_F(CrumpleZonesTest, CrushGrowsWithSpeedAndASlowKnockOnlySpringsTheBumper) {
  float last = -1;
  for (float kmh : {8.0f, 30.0f, 50.0f, 64.0f, 80.0f}) {
    const CrashRun r = Crash(Target::Wall, kmh, 0);
    EXPECT_GT(r.crush[CrumpleZones::Front], last) << kmh;
    last = r.crush[CrumpleZones::Front];
    if (kmh == 8.0f) {
      EXPECT_LT(last, CrumpleZones().ElasticDepth) << "nothing stays dented";
    }
    TearDown();
    SetUp();
  }
}

TEST_F(CrumpleZonesTest, APoleCutsDeeperThanAWallAndASideHitDeeperThanAFrontalOne) {
  const float wall = Crash(Target::Wall, 40, 0).crush[CrumpleZones::Front];
  TearDown();
  SetUp();
  const float pole = Crash(Target::Pole, 40, 0).crush[CrumpleZones::Front];
  TearDown();
  SetUp();
  const float side = Crash(Target::Wall, 40, 90).crush[CrumpleZones::Left];
  EXPECT_GT(pole, wall * 1.3f);
  EXPECT_GT(side, wall * 1.3f);
}

TEST_F(CrumpleZonesTest, TheCrushIsTheSameRunAfterRunAndWithOrWithoutTheVertexTree) {
  const CrashRun a = Crash(Target::Pole, 64, 0, true);
  TearDown();
  SetUp();
  const CrashRun b = Crash(Target::Pole, 64, 0, false);
  EXPECT_EQ(a.crush[CrumpleZones::Front], b.crush[CrumpleZones::Front]);
  ASSERT_EQ(a.verts.size(), b.verts.size());
  size_t differ = 0;
  for (size_t i = 0; i < a.verts.size(); ++i) differ += a.verts[i] == b.verts[i] ? 0 : 1;
  EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace wf::test
