// Damageable parts: hits, kill, initialisation, pending damage, the glass break and the
// cached mesh centre.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "damage/damageable_object.h"
#include "damage/damageable_object_data.h"
#include "damage/glass_do.h"
#include "damage/moveable_do.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "support/test_engine.h"

namespace wf {
namespace {

/// Records what a part raises and when its death operation runs.
class RecordingPart : public MoveableDO {
 public:
  // Points at the fixture's log and isn't owned here. It must be set before the part can die,
  // because DoDeath dereferences it unchecked.
  std::vector<std::string>* events = nullptr;
  // Writes Health as it stands when death runs, so the expected strings pin down both the order of
  // events and the value at that moment.
  void DoDeath() override { events->push_back("DoDeath health=" + std::to_string(static_cast<int>(Health))); }
};

class DamageTest : public test::EngineTest {
 protected:
  RecordingPart* MakePart(float health, float maxDamage = std::numeric_limits<float>::infinity()) {
    Object* o = CreateObject("Part");
    // The part stays inactive until its fields are set, so initialisation on activation sees the
    // Health given here: MakePart(80) ends with InitHealth() at 80.
    o->SetActive(false);
    auto* p = o->AddComponent<RecordingPart>();
    p->Health = health;
    p->MaxDamage = maxDamage;
    p->events = &events;
    o->SetActive(true);
    // The listener reads Health during the raise instead of afterwards, which shows whether the
    // reduction came before or after the event.
    p->OnSetDamageAction.Add([this, p](float d) {
      events.push_back("damage " + std::to_string(static_cast<int>(d)) +
                       " health=" + std::to_string(static_cast<int>(p->Health)));
    });
    p->OnDeathAction.Add([this] { events.push_back("death"); });
    return p;
  }
  std::vector<std::string> events;
};

TEST_F(DamageTest, HitsAreClampedAndRaiseWithHealthAlreadyReduced) {
  // A hit of 50 against a limit of 30 costs 30 and leaves 70, while -5 is raised as 0 and heals
  // nothing. Health isn't clamped at zero: 150 against 100 leaves -50. Exactly 0 already counts as
  // dead.
  struct Case {
    float health, maxDamage, hit, healthAfter;
    std::vector<std::string> events;
  } cases[] = {
      {100, 30, 50, 70, {"damage 30 health=70"}},
      {100, 30, -5, 100, {"damage 0 health=100"}},
      {100,
       std::numeric_limits<float>::infinity(),
       150,
       -50,
       {"damage 150 health=-50", "death", "DoDeath health=-50"}},
      {10, 30, 10, 0, {"damage 10 health=0", "death", "DoDeath health=0"}},
  };
  for (const Case& c : cases) {
    // All parts log into the same vector, so the previous case's entries have to go first.
    events.clear();
    RecordingPart* p = MakePart(c.health, c.maxDamage);
    p->SetDamage(c.hit);
    EXPECT_FLOAT_EQ(p->Health, c.healthAfter) << c.hit;
    EXPECT_EQ(events, c.events) << c.hit;
    EXPECT_EQ(p->IsDead(), c.healthAfter <= 0);
  }
}

TEST_F(DamageTest, DeadPartTakesNothingAndKillRunsDeathOnce) {
  RecordingPart* p = MakePart(100);
  p->SetDamage(150);
  // Drops the events of the fatal hit, so an empty log below means that neither the later hit nor
  // Kill raised anything.
  events.clear();
  p->SetDamage(10);
  p->Kill();
  EXPECT_TRUE(events.empty());
  EXPECT_FLOAT_EQ(p->Health, -50);

  RecordingPart* q = MakePart(30, 5);
  events.clear();
  q->Kill();  // neither MaxDamage nor the health limit the raise
  // Unlike SetDamage, Kill raises the damage while Health is still 30. It is 0 by the time DoDeath
  // runs.
  EXPECT_EQ(events, (std::vector<std::string>{"damage 30 health=30", "death", "DoDeath health=0"}));
  EXPECT_FLOAT_EQ(q->Health, 0);
  q->Kill();
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(DamageTest, InitialisesOnceAtCreation) {
  RecordingPart* p = MakePart(80);
  EXPECT_TRUE(p->IsInited());
  EXPECT_FLOAT_EQ(p->InitHealth(), 80);
  // Moves Health away from its starting value, so a second initialisation would show up as an
  // InitHealth of 20.
  p->Health = 20;
  p->InitDamageObject();
  EXPECT_FLOAT_EQ(p->InitHealth(), 80);
}

TEST_F(DamageTest, PendingDamageKeepsTheStrongestHitUntilApplied) {
  RecordingPart* p = MakePart(100);
  DamageableObjectData data(p);
  data.TrySetMaxDamage(5);
  // The weaker hit neither replaces the pending 5 nor adds to it to make 8.
  data.TrySetMaxDamage(3);
  EXPECT_FLOAT_EQ(data.PendingDamage(), 5);
  events.clear();
  data.ApplyDamage();
  EXPECT_EQ(events, (std::vector<std::string>{"damage 5 health=95"}));
  EXPECT_FLOAT_EQ(data.PendingDamage(), 0);
  // Nothing is pending any more, so this call raises no event, not even one with zero damage.
  data.ApplyDamage();
  EXPECT_EQ(events.size(), 1u);
  // A part destroyed meanwhile is skipped and the record still returns to idle.
  data.TrySetMaxDamage(7);
  Destroy(&p->object());
  Frames(1);
  data.ApplyDamage();
  EXPECT_FLOAT_EQ(data.PendingDamage(), 0);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(DamageTest, MoveObjectShiftsTheLocalPosition) {
  RecordingPart* p = MakePart(100);
  Object* parent = CreateObject("Door");
  parent->transform().SetPosition({5, 0, 0});
  p->transform().SetParent(&parent->transform(), false);
  p->transform().SetLocalPosition({1, 1, 1});
  // The offset is added to the local position: y goes from 1 to 0.8 and z from 1 to 1.1.
  p->MoveObject({0, -0.2f, 0.1f});
  EXPECT_NEAR(p->transform().LocalPosition().y, 0.8f, 1e-6f);
  EXPECT_NEAR(p->transform().LocalPosition().z, 1.1f, 1e-6f);
}

TEST_F(DamageTest, LocalCenterPointWaitsForAMeshHolderThenCaches) {
  RecordingPart* p = MakePart(100);
  // The zero returned while there is no mesh must not be cached, or the centre would stay zero
  // after the filter is added below.
  EXPECT_EQ(p->LocalCenterPoint(), Vec3::Zero());
  EXPECT_EQ(p->MeshHolder(), nullptr);
  auto mesh = meshgen::Box({2, 2, 2});
  std::vector<Vec3> v = mesh->Vertices();
  // Shifts the box, built around the origin, so that its centre is at (1, 2, 3).
  for (Vec3& x : v) x += Vec3{1, 2, 3};
  mesh->SetVertices(v);
  auto* filter = p->object().AddComponent<MeshFilter>();
  filter->SetSharedMesh(mesh);
  EXPECT_EQ(p->MeshHolder(), filter);
  const Vec3 c = p->LocalCenterPoint();
  EXPECT_NEAR(c.x, 1, 1e-5f);
  EXPECT_NEAR(c.y, 2, 1e-5f);
  EXPECT_NEAR(c.z, 3, 1e-5f);
  // Cached for the part's lifetime: later changes to the mesh do not move it.
  for (Vec3& x : v) x += Vec3{5, 0, 0};
  // A centre computed afresh would now have x = 6.
  mesh->SetVertices(v);
  EXPECT_NEAR(p->LocalCenterPoint().x, 1, 1e-5f);
}

class GlassTest : public test::EngineTest {
 protected:
  // Without a renderer or a broken material the matching fixture members stay null, so a test may
  // only use what it asked for.
  GlassDO* MakeGlass(bool withBroken, bool withRenderer = true) {
    Object* o = CreateObject("Windscreen");
    o->SetActive(false);
    if (withRenderer) {
      o->AddComponent<MeshFilter>()->SetSharedMesh(meshgen::Box({1, 1, 0.1f}));
      renderer = o->AddComponent<MeshRenderer>();
      frame = std::make_shared<Material>();
      glass = std::make_shared<Material>();
      // Slot 0 is the frame and slot 1 the glass, which GlassMaterialIndex below must match.
      renderer->SetSharedMaterials({frame, glass});
    }
    Object* fx = CreateObject("Shards", o);
    shards = fx->AddComponent<ParticleSystem>();
    auto* g = o->AddComponent<GlassDO>();
    g->GlassMaterialIndex = 1;
    g->ShardsParticles = shards;
    g->SoundEvent = "event:/Collisions/Glass";
    if (withBroken) {
      broken = std::make_shared<Material>();
      g->BrokenGlassMaterial = broken;
    }
    o->SetActive(true);
    return g;
  }
  MeshRenderer* renderer = nullptr;
  ParticleSystem* shards = nullptr;
  AssetRef<Material> frame, glass, broken;
};

TEST_F(GlassTest, BrokenMaterialTakesTheGlassSlotOnly) {
  GlassDO* g = MakeGlass(true);
  EXPECT_FALSE(shards->object().ActiveSelf());  // kept inactive until it breaks
  g->SetDamage(1000);
  ASSERT_TRUE(g->IsDead());
  EXPECT_TRUE(renderer->Enabled());
  const auto& mats = renderer->SharedMaterials();
  ASSERT_EQ(mats.size(), 2u);
  EXPECT_EQ(mats[1], broken);
  EXPECT_NE(mats[0], broken);
  EXPECT_NE(mats[0], nullptr);
  EXPECT_TRUE(shards->object().ActiveSelf());
  EXPECT_TRUE(shards->IsPlaying());
}

// With no replacement material the whole renderer is switched off, so the frame disappears along
// with the glass.
TEST_F(GlassTest, WithoutBrokenMaterialTheRendererIsHidden) {
  GlassDO* g = MakeGlass(false);
  g->Kill();
  EXPECT_FALSE(renderer->Enabled());
  EXPECT_TRUE(shards->IsPlaying());
}

TEST_F(GlassTest, WithoutRendererStillShattersAndSounds) {
  GlassDO* g = MakeGlass(true, false);
  EXPECT_TRUE(g->IsInited());
  // MakeGlass sets no Health, so 100 is the part's default, recorded even though there is no mesh
  // or renderer.
  EXPECT_FLOAT_EQ(g->InitHealth(), 100);
  g->Kill();
  EXPECT_TRUE(shards->IsPlaying());
}

}  // namespace
}  // namespace wf
