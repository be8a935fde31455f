// Body deformation: which contacts count, how a point dents the meshes and charges, shifts and
// wears the parts near it, and what the rebuild after a report does.
#include <cmath>
#include <cstring>

#include "damage/glass_do.h"
#include "damage/moveable_do.h"
#include "damage/vehicle_damage_fixture.h"
#include "platform/geometry/hull_points.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/log/log.h"
#include "platform/math/random.h"

namespace wf::test {
namespace {

// The impact point used throughout: on the +z side of a body centred on the root's origin,
// so a force along -z points straight at the centre.
const Vec3 kP{0, 0, 5};
const Vec3 kToCentre{0, 0, -1};

/// Points on a sphere: `rings` latitudes of `perRing` points each (none at the poles).
std::vector<Vec3> SpherePoints(int rings, int perRing, float radius) {
  std::vector<Vec3> pts;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < perRing; ++j) {
      const float th = kPi * (i + 0.5f) / rings, ph = 2 * kPi * j / perRing;
      pts.push_back(Vec3(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)) * radius);
    }
  return pts;
}

class DeformTest : public VehicleDamageTest {
 protected:
  void SetUp() override {
    VehicleDamageTest::SetUp();
    car = MakeVehicle();
    // Vertex 0 at P, 2 at squared distance exactly 3 (R of a full-strength hit), 4 just inside
    // it, 6 at squared distance 0.25; their mirror images keep the centre at the origin.
    body = AddMeshObject(
        car.root, "Body",
        PointMesh(Mirrored({kP, kP + Vec3(1, 1, 1), kP + Vec3(1, 1, 0.9f), kP + Vec3(0, 0.5f, 0)})));
    car.damage->OnDamageAction.Add([this](const DamageData& d) { raised.push_back(d); });
  }
  /// Starts everything and moves game time past the first throttle window.
  void Begin() { RunUntil(0.2f); }
  const std::vector<Vec3>& Verts() { return car.damage->DamageableMeshes()[0].Vertices(); }
  Vec3 Moved(int i) { return Verts()[i] - body->GetComponent<MeshFilter>()->SharedMesh()->Vertices()[i]; }
  /// Expected move of a vertex at P: force × S × DeformMultiplier × c(0) (noise off).
  Vec3 MoveAtCentre(const Vec3& force, float k) const {
    const float S = car.damage->DamageFactor * k * 0.01f;
    const float w = car.damage->DeformMultiplier * car.damage->DamageDistanceCurve.Evaluate(0.0f);
    return force * S * w * 1.0f;
  }
  static DamageData Hit(const Vec3& force, const Vec3& normal, float massFactor = 1.0f) {
    return {kP, force, normal, massFactor};
  }

  TestVehicle car;
  Object* body = nullptr;
  std::vector<DamageData> raised;
};

TEST_F(DeformTest, SetUpFindsTheCentreAndTheFirstDentTakesAPerObjectCopy) {
  auto* filter = body->GetComponent<MeshFilter>();
  const std::shared_ptr<Mesh> asset = filter->SharedMesh();
  const std::vector<Vec3> original = asset->Vertices();
  Begin();
  ASSERT_EQ(car.damage->DamageableMeshes().size(), 1u);
  const DamageMeshData& r = car.damage->DamageableMeshes()[0];
  EXPECT_TRUE(car.damage->HasMeshCenter());
  EXPECT_EQ(car.damage->LocalCenterPoint(), Vec3(0, 0, 0));
  EXPECT_FALSE(filter->HasOwnCopy()) << "an undented mesh is shown as it is";
  EXPECT_FALSE(r.HasWorkingCopy());
  EXPECT_EQ(r.Vertices(), original);

  // A hit far from every vertex makes nothing.
  car.damage->SetDamage({Vec3(0, 40, 0), Vec3(0, -50, 0), Vec3(0, -1, 0), 1.0f});
  car.damage->FinalizeDamage();
  EXPECT_FALSE(r.HasWorkingCopy());
  EXPECT_EQ(filter->SharedMesh(), asset);

  car.damage->SetDamage(Hit(kToCentre * 50.0f, kToCentre));
  EXPECT_TRUE(r.HasWorkingCopy());
  EXPECT_EQ(filter->SharedMesh(), asset) << "the mesh shown changes only when finalising";
  car.damage->FinalizeDamage();
  EXPECT_TRUE(filter->HasOwnCopy());
  EXPECT_NE(filter->SharedMesh(), asset);
  EXPECT_EQ(r.Mesh, filter->SharedMesh());
  EXPECT_EQ(r.Mesh->Vertices(), r.Verts);
  EXPECT_NE(r.Verts, original);
  EXPECT_EQ(asset->Vertices(), original) << "the shared asset is never changed";
}

using DentSharingTest = VehicleDamageTest;

TEST_F(DentSharingTest, VehiclesShareUndentedMeshesAndHullsAndKeepTheirDentsApart) {
  // Two vehicles showing one mesh asset, a large one whose convex collider gets a hull point
  // set: until a dent they share the mesh and the hull; a dent gives the dented vehicle its
  // own and leaves the other and the asset as they were.
  const std::shared_ptr<Mesh> asset = PointMesh(SpherePoints(20, 30, 2.0f));
  TestVehicle a = MakeVehicle("A"), b = MakeVehicle("B");
  b.root->transform().SetPosition({20, 0, 0});
  Object* shellA = AddMeshObject(a.root, "Shell", asset);
  Object* shellB = AddMeshObject(b.root, "Shell", asset);
  shellA->AddComponent<MeshCollider>()->SetConvex(true);
  shellB->AddComponent<MeshCollider>()->SetConvex(true);
  RunUntil(0.2f);
  const DamageMeshData& ra = a.damage->DamageableMeshes()[0];
  const DamageMeshData& rb = b.damage->DamageableMeshes()[0];
  ASSERT_TRUE(ra.HullMesh && rb.HullMesh);
  EXPECT_EQ(ra.Mesh, asset);
  EXPECT_EQ(ra.HullMesh, rb.HullMesh);
  const std::vector<Vec3> hullBefore = rb.HullMesh->Vertices();
  const uint64_t assetVersion = asset->Version();

  const Vec3 p(0, 0, 2);
  a.damage->HandleContact(Contact({}, Vec3(0, 0, -50000), {p}));
  engine->RunFrame(0.02f);
  EXPECT_NE(ra.Mesh, asset);
  EXPECT_NE(ra.HullMesh, rb.HullMesh);
  EXPECT_NE(ra.HullMesh->Vertices(), hullBefore) << "the dented vehicle's hull follows its dent";
  EXPECT_EQ(rb.Mesh, asset);
  EXPECT_EQ(rb.HullMesh->Vertices(), hullBefore);
  EXPECT_EQ(asset->Version(), assetVersion);
  EXPECT_EQ(shellB->GetComponent<MeshFilter>()->SharedMesh(), asset);
  EXPECT_EQ(shellB->GetComponent<MeshCollider>()->SharedMesh(), rb.HullMesh);

  // The same hit on the second vehicle (in its own space) gives the same dent, and both use
  // one set of triangle lists for their normals.
  b.damage->HandleContact(Contact({}, Vec3(0, 0, -50000), {p + Vec3(20, 0, 0)}));
  engine->RunFrame(0.02f);
  EXPECT_EQ(rb.Verts, ra.Verts);
  EXPECT_EQ(rb.Mesh->Normals(), ra.Mesh->Normals());
  EXPECT_EQ(rb.HullMesh->Vertices(), ra.HullMesh->Vertices());
  ASSERT_TRUE(ra.Triangles);
  EXPECT_EQ(ra.Triangles, rb.Triangles);
  EXPECT_EQ(asset->Version(), assetVersion);
}

TEST_F(DentSharingTest, SetUpNumbersAMeshInItsTreesOrderOnceAndKeepsItsShape) {
  // Dents work on a mesh's positions in place when its vertices are numbered in its vertex
  // tree's order: the first vehicle's set-up renumbers the shared mesh, later ones find it so.
  const std::shared_ptr<Mesh> sphere = meshgen::Sphere(2.0f, 48, 32);
  const Mesh fresh = *sphere;
  auto cornerPositions = [](const Mesh& m) {
    std::vector<Vec3> out;
    for (uint32_t i : m.Indices(0)) out.push_back(m.Vertices()[i]);
    return out;
  };
  TestVehicle a = MakeVehicle("A");
  AddMeshObject(a.root, "Shell", sphere);
  RunUntil(0.1f);
  ASSERT_NE(sphere->Vertices(), fresh.Vertices()) << "a generated sphere is not in tree order";
  EXPECT_EQ(cornerPositions(*sphere), cornerPositions(fresh)) << "every triangle keeps its corners";
  EXPECT_EQ(DentIndex::TreeOrder(sphere->Vertices()), DentIndex::TreeOrder(sphere->Vertices()));
  const std::vector<uint32_t> order = DentIndex::TreeOrder(sphere->Vertices());
  for (uint32_t i = 0; i < order.size(); ++i)
    ASSERT_EQ(order[i], i) << "renumbered, the mesh is in its tree's order";
  const uint64_t version = sphere->Version();
  TestVehicle b = MakeVehicle("B");
  b.root->transform().SetPosition({20, 0, 0});
  AddMeshObject(b.root, "Shell", sphere);
  RunUntil(0.2f);
  EXPECT_EQ(sphere->Version(), version) << "the second vehicle finds the mesh in order";
  // The first dent's tree works in place.
  const Vec3 p = b.root->transform().Position() + Vec3(0, 0, 2);
  b.damage->HandleContact(Contact({}, Vec3(0, 0, -50000), {p}, Vec3(0, 0, -1)));
  engine->RunFrame(0.02f);
  const DamageMeshData& r = b.damage->DamageableMeshes()[0];
  ASSERT_TRUE(r.HasWorkingCopy() && r.Index);
  EXPECT_TRUE(r.Index->InPlace());
}

TEST_F(DentSharingTest, EveryRebuildMatchesAFullRecalculationOnEachCarSharingTheMesh) {
  // Grazes and crashes on two cars showing one sphere: after every rebuild the mesh holds the
  // working copy and the normals a full recalculation of it gives, bit for bit, whichever way
  // the rebuild went (the shared undented normals with the dent redone, the dented area
  // alone, or the whole mesh).
  const std::shared_ptr<Mesh> sphere = meshgen::Sphere(2.0f, 48, 32);
  TestVehicle a = MakeVehicle("A"), b = MakeVehicle("B");
  b.root->transform().SetPosition({20, 0, 0});
  AddMeshObject(a.root, "Shell", sphere);
  AddMeshObject(b.root, "Shell", sphere);
  RunUntil(0.2f);
  const std::vector<Vec3> shownAtSetUp = sphere->Vertices();
  auto sameBits = [](const std::vector<Vec3>& x, const std::vector<Vec3>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(Vec3)) == 0;
  };
  Random rnd(11);
  for (int i = 0; i < 16; ++i) {
    TestVehicle& v = i % 3 == 0 ? b : a;
    const Vec3 dir = rnd.OnUnitSphere();
    const Vec3 p = v.root->transform().Position() + dir * 2.0f;
    // The first hit on each car is a graze (E 1.5), the rest anything up to a full crash.
    const float impulse = i < 2 ? 1500.0f : rnd.Range(1500.0f, 60000.0f);
    v.damage->HandleContact(Contact({}, -dir * impulse, {p}, -dir));
    engine->RunFrame(0.12f);
    const DamageMeshData& r = v.damage->DamageableMeshes()[0];
    ASSERT_TRUE(r.HasWorkingCopy()) << "hit " << i;
    ASSERT_TRUE(sameBits(r.Mesh->Vertices(), r.Verts)) << "hit " << i;
    Mesh full = *r.Mesh;
    full.RecalculateNormals();
    ASSERT_TRUE(sameBits(r.Mesh->Normals(), full.Normals())) << "hit " << i;
  }
  EXPECT_EQ(sphere->Vertices(), shownAtSetUp) << "the shared mesh is untouched by the dents";
}

TEST_F(DeformTest, DirectionFactorDecidesDepth) {
  struct Case {
    const char* name;
    Vec3 force, normal;
    float k;  // 0: the point does nothing and raises nothing
  };
  const Case cases[] = {
      {"straight at the centre", kToCentre * 20.0f, kToCentre, 0.6f},
      {"sideways", Vec3(20, 0, 0), Vec3(1, 0, 0), 0.3f},
      {"straight away from the centre", -kToCentre * 20.0f, -kToCentre, 0.0f},
      {"at the centre but along the surface", kToCentre * 20.0f, Vec3(0, 1, 0), 0.0f},
  };
  Begin();
  for (const Case& c : cases) {
    const std::vector<Vec3> before = Verts();
    raised.clear();
    car.damage->SetDamage(Hit(c.force, c.normal));
    if (c.k == 0.0f) {
      EXPECT_TRUE(raised.empty()) << c.name;
      EXPECT_EQ(Verts(), before) << c.name;
      continue;
    }
    ASSERT_EQ(raised.size(), 1u) << c.name;
    // Earlier cases moved vertex 0 a little off P, so its falloff is a hair below 1.
    const Vec3 move = MoveAtCentre(c.force, c.k);
    EXPECT_NEAR((Verts()[0] - before[0] - move).Magnitude(), 0.0f, 2e-3f * move.Magnitude()) << c.name;
  }
}

TEST_F(DeformTest, RadiusBoundsSquaredDistanceAndExactRStaysPut) {
  // Parts at squared distance exactly R (3 for a full hit) and just inside it.
  Object* outer = CreateObject("AtR", car.root);
  outer->transform().SetLocalPosition(kP + Vec3(1, 1, 1));
  auto* atR = outer->AddComponent<DamageableObject>();
  Object* inner = CreateObject("InsideR", car.root);
  inner->transform().SetLocalPosition(kP + Vec3(1, 1, 0.9f));
  auto* inside = inner->AddComponent<DamageableObject>();
  Begin();
  car.damage->SetDamage(Hit(kToCentre * 50.0f, kToCentre));
  EXPECT_EQ(Moved(2), Vec3(0, 0, 0)) << "vertex at squared distance exactly R";
  EXPECT_LT(Moved(4).z, 0.0f) << "vertex just inside R";
  EXPECT_LT(Moved(6).z, Moved(4).z) << "the falloff: nearer vertices move more";
  EXPECT_EQ(Verts()[0], kP + MoveAtCentre(kToCentre * 50.0f, 0.6f));
  car.damage->FinalizeDamage();
  EXPECT_EQ(atR->Health, 100.0f);
  EXPECT_LT(inside->Health, 100.0f);
}

TEST_F(DeformTest, ForceIsClampedToMaxCollisionMagnitude) {
  Begin();
  car.damage->SetDamage(Hit(kToCentre * 80.0f, kToCentre));
  const std::vector<Vec3> after80 = Verts();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_FLOAT_EQ(raised[0].DamageForce.Magnitude(), 80.0f) << "raised as received";

  TestVehicle other = MakeVehicle("Other");
  AddMeshObject(other.root, "Body", body->GetComponent<MeshFilter>()->SharedMesh()->Clone());
  other.damage->UseNoise = false;
  Frames(1);
  other.damage->SetDamage(Hit(kToCentre * 50.0f, kToCentre));
  EXPECT_EQ(other.damage->DamageableMeshes()[0].Vertices(), after80);
}

TEST_F(DeformTest, ContactsAreThrottledAndStrengthTested) {
  const Collision strong = Contact({0, 0, 0}, kToCentre * 50000.0f, {kP});
  RunUntil(0.06f);
  car.damage->HandleContact(strong);
  EXPECT_TRUE(raised.empty()) << "within 0.1 s of the start (LastHitTime starts at 0)";
  RunUntil(0.12f);
  car.damage->HandleContact(strong);
  EXPECT_EQ(raised.size(), 1u);
  const float handledAt = car.damage->LastHitTime();
  EXPECT_NEAR(handledAt, 0.12f, 1e-5f);
  engine->RunFrame(0.05f);
  car.damage->HandleContact(strong);
  EXPECT_EQ(raised.size(), 1u) << "0.05 s after a handled report";
  engine->RunFrame(0.05f);
  car.damage->HandleContact(strong);
  EXPECT_EQ(raised.size(), 2u) << "0.1 s after it";

  struct Case {
    const char* name;
    Vec3 velocity, impulse;
    bool handled;
    Vec3 force, normal;
  };
  const Vec3 pointNormal(0, 0, -1);
  const Case cases[] = {
      {"v 0.9, impulse 800: too weak", {0, 0, -0.9f}, {0, 0, -800}, false, {}, {}},
      {"v 1, impulse 1500: impulse mode", {0, 0, -1}, {0, 0, -1500}, true, {0, 0, -1.5f}, {0, 0, -1}},
      {"v 6, impulse 100: velocity mode", {0.5f, 0, -6}, {0, 0, -100}, true, {0.5f, 0, -6}, pointNormal},
  };
  for (const Case& c : cases) {
    engine->RunFrame(0.2f);
    raised.clear();
    const float last = car.damage->LastHitTime();
    car.damage->HandleContact(Contact(c.velocity, c.impulse, {kP}, pointNormal));
    if (!c.handled) {
      EXPECT_TRUE(raised.empty()) << c.name;
      EXPECT_EQ(car.damage->LastHitTime(), last) << c.name << ": a weak report does not count";
      continue;
    }
    ASSERT_EQ(raised.size(), 1u) << c.name;
    EXPECT_NEAR((raised[0].DamageForce - c.force).Magnitude(), 0.0f, 1e-5f) << c.name;
    EXPECT_NEAR((raised[0].SurfaceNormal - c.normal).Magnitude(), 0.0f, 1e-5f) << c.name;
  }
}

TEST_F(DeformTest, ImpulseModeTurnsEachPointsForceTowardsTheCentre) {
  Begin();
  // An impulse pointing away from the body: flipped at the first point, and the flip carries.
  car.damage->HandleContact(Contact({}, -kToCentre * 20000.0f, {kP, kP + Vec3(0.1f, 0, 0)}));
  ASSERT_EQ(raised.size(), 2u);
  for (const DamageData& d : raised) {
    EXPECT_NEAR((d.DamageForce - kToCentre * 20.0f).Magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR((d.SurfaceNormal - kToCentre).Magnitude(), 0.0f, 1e-6f);
  }
}

TEST_F(DeformTest, OnlyTheFirstMaxContactPointsAreUsed) {
  Begin();
  std::vector<Vec3> five;
  for (int i = 0; i < 5; ++i) five.push_back(kP + Vec3(0.05f * i, 0, 0));
  car.damage->HandleContact(Contact({}, kToCentre * 20000.0f, five));
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[0].DamagePoint, five[0]);
  EXPECT_EQ(raised[1].DamagePoint, five[1]);

  // A report without points still counts as handled.
  engine->RunFrame(0.2f);
  car.damage->HandleContact(Contact({}, kToCentre * 20000.0f, {}));
  EXPECT_NEAR(car.damage->LastHitTime(), engine->GetTime().Now(), 1e-6f);
}

TEST_F(DeformTest, MassFactorShrinksEnergyAndRadiusOfLightBodies) {
  struct Case {
    const char* name;
    float otherMass;  // < 0: no body (static); 0: kinematic body
    float massFactor;
  };
  const Case cases[] = {{"4 % of the mass", 40.0f, 0.2f},
                        {"11 % of the mass", 110.0f, 1.0f},
                        {"static", -1.0f, 1.0f},
                        {"kinematic", 0.0f, 1.0f}};
  Begin();
  for (const Case& c : cases) {
    TestVehicle v = MakeVehicle(c.name);
    AddMeshObject(v.root, "Body", body->GetComponent<MeshFilter>()->SharedMesh()->Clone());
    std::vector<DamageData> got;
    v.damage->OnDamageAction.Add([&got](const DamageData& d) { got.push_back(d); });
    RigidBody* other = nullptr;
    if (c.otherMass >= 0.0f) {
      Object* o = CreateObject(std::string("Other ") + c.name);
      o->transform().SetPosition({50, 0, 0});
      other = o->AddComponent<RigidBody>();
      other->SetUseGravity(false);
      other->SetMass(c.otherMass > 0.0f ? c.otherMass : 5.0f);
      other->SetKinematic(c.otherMass == 0.0f);
    }
    engine->RunFrame(0.2f);
    const std::vector<Vec3> before = v.damage->DamageableMeshes()[0].Vertices();
    v.damage->HandleContact(Contact({}, kToCentre * 50000.0f, {kP}, kToCentre, other));
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_NEAR(got[0].MassFactor, c.massFactor, 1e-6f) << c.name;
    const std::vector<Vec3>& after = v.damage->DamageableMeshes()[0].Vertices();
    // The dent scale inside the radius does not depend on the mass factor ...
    EXPECT_EQ(after[0], before[0] + MoveAtCentre(kToCentre * 50.0f, 0.6f)) << c.name;
    EXPECT_LT(after[6].z, before[6].z) << c.name;
    // ... the radius does: R = 3 × 0.2 = 0.6 no longer reaches squared distance 2.81.
    EXPECT_EQ(after[4] == before[4], c.massFactor < 1.0f) << c.name;
  }
}

TEST_F(DeformTest, PartsTakeTheStrongestHitAndDeadPartsAreLeftAlone) {
  auto part = [&](const char* name, const Vec3& pos, float health, bool movable) -> DamageableObject* {
    Object* o = CreateObject(name, car.root);
    o->transform().SetLocalPosition(pos);
    DamageableObject* d = movable ? o->AddComponent<MoveableDO>() : o->AddComponent<DamageableObject>();
    d->Health = health;
    return d;
  };
  const Vec3 at(0, 0, 5.2f);
  DamageableObject* living = part("Living", at, 100, false);
  DamageableObject* dead = part("Dead", at, 0, false);
  auto* movable = static_cast<MoveableDO*>(part("Movable", at, 100, true));
  auto* deadMovable = static_cast<MoveableDO*>(part("DeadMovable", at, 0, true));
  int deadRaised = 0;
  dead->OnSetDamageAction.Add([&](float) { ++deadRaised; });
  std::vector<float> hits;
  living->OnSetDamageAction.Add([&](float d) { hits.push_back(d); });
  Begin();

  const Vec3 p1 = kP, p2(0, 0, 6);
  car.damage->HandleContact(Contact({}, kToCentre * 50000.0f, {p1, p2}));
  // Damage k × E × c(d²) with k 0.6, E 50, R 3 and the linear falloff.
  auto damageAt = [&](const Vec3& p) {
    const float d2 = (at - p).SqrMagnitude();
    return 0.6f * 50.0f * car.damage->DamageDistanceCurve.Evaluate(d2 / 3.0f);
  };
  const float strongest = std::fmax(damageAt(p1), damageAt(p2));
  ASSERT_EQ(hits.size(), 1u) << "one hit per report";
  EXPECT_FLOAT_EQ(hits[0], strongest);
  EXPECT_FLOAT_EQ(living->Health, 100.0f - strongest);
  EXPECT_EQ(dead->Health, 0.0f);
  EXPECT_EQ(deadRaised, 0);
  EXPECT_LT(movable->transform().LocalPosition().z, at.z) << "shifted along the force";
  EXPECT_EQ(deadMovable->transform().LocalPosition(), at);
}

TEST_F(DeformTest, DetachablePartsAreWornAtEveryCheckPointInRange) {
  Object* o = CreateObject("Bumper", car.root);
  o->transform().SetLocalPosition(kP);
  auto* bumper = o->AddComponent<DetachableObject>();
  bumper->LooseForce = 1000.0f;
  bumper->DamageCheckPoints = {{0, 0, 0}, {0.5f, 0, 0}, {3, 0, 0}};
  Begin();
  car.damage->SetDamage(Hit(kToCentre * 50.0f, kToCentre));
  const float c0 = car.damage->DamageDistanceCurve.Evaluate(0.0f);
  const float c1 = car.damage->DamageDistanceCurve.Evaluate(0.25f / 3.0f);
  EXPECT_NEAR(bumper->LooseHealth(), 1000.0f - 50.0f * 0.6f * (c0 + c1), 1e-3f)
      << "two of the three check points are in range";
}

TEST_F(DeformTest, FinalizeRebuildsOnlyTouchedMeshesAndTheirColliders) {
  // A second, far mesh that no hit reaches, and a collider on the dented one.
  Object* far = AddMeshObject(car.root, "Far", PointMesh({{0, 0, -40}, {1, 0, -40}, {0, 1, -40}}));
  body->AddComponent<MeshCollider>()->SetConvex(true);
  Begin();
  const auto& records = car.damage->DamageableMeshes();
  ASSERT_EQ(records.size(), 2u);
  auto* collider = body->GetComponent<MeshCollider>();
  EXPECT_EQ(collider->SharedMesh().get(), records[0].Mesh.get()) << "pointed at the copy at once";
  const uint64_t farVersion = far->GetComponent<MeshFilter>()->SharedMesh()->Version();

  car.damage->SetDamage(Hit(kToCentre * 50.0f, kToCentre));
  EXPECT_TRUE(records[0].Damaged);
  EXPECT_NE(records[0].Mesh->Vertices(), records[0].Verts) << "the mesh is written only when finalising";
  car.damage->FinalizeDamage();
  EXPECT_FALSE(records[0].Damaged);
  EXPECT_EQ(records[0].Mesh->Vertices(), records[0].Verts);
  Mesh expected;
  expected.SetVertices(records[0].Verts);
  expected.RecalculateBounds();
  EXPECT_EQ(records[0].Mesh->GetBounds().center, expected.GetBounds().center) << "bounds follow the dent";
  EXPECT_EQ(records[0].Mesh->GetBounds().extents, expected.GetBounds().extents);
  EXPECT_EQ(far->GetComponent<MeshFilter>()->SharedMesh()->Version(), farVersion);
  EXPECT_EQ(collider->SharedMesh().get(), records[0].Mesh.get());
}

TEST_F(DeformTest, HullOfALargeMeshIsItsExtremeVertices) {
  // A dense sphere on the moving body: its collider gets a small point set that is exactly
  // the extreme vertices along the hull directions, also after a dent.
  Object* shell = AddMeshObject(car.root, "Shell", PointMesh(SpherePoints(30, 40, 4.5f)));
  auto* collider = shell->AddComponent<MeshCollider>();
  Begin();
  const DamageMeshData& r = car.damage->DamageableMeshes()[1];
  ASSERT_TRUE(r.HullMesh);
  // The physics shape: where a ray from outside meets the front of the body.
  auto frontZ = [&] {
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 0, 10}, {0, 0, -1}, 20, hit));
    return hit.point.z;
  };
  const float before = frontZ();
  EXPECT_NEAR(before, 4.5f, 0.15f);  // a hull of lattice points lies a little inside the sphere
  car.damage->SetDamage(Hit(kToCentre * 50.0f, kToCentre));
  car.damage->FinalizeDamage();
  engine->RunFrame(0.02f);  // the world rebuilds the shape before its next step
  EXPECT_LT(frontZ(), before - 0.05f) << "the collider follows the dent";
  EXPECT_EQ(collider->SharedMesh().get(), r.HullMesh.get());
  const auto& hull = r.HullMesh->Vertices();
  EXPECT_LE(hull.size(), static_cast<size_t>(kMaxHullPoints));
  for (const Vec3& d : SphereDirections(kMaxHullPoints)) {
    float best = -1e30f, bestHull = -1e30f;
    for (const Vec3& v : r.Verts) best = std::fmax(best, Vec3::Dot(v, d));
    for (const Vec3& v : hull) bestHull = std::fmax(bestHull, Vec3::Dot(v, d));
    EXPECT_EQ(best, bestHull);
  }
}

TEST_F(DeformTest, AnOffCollidersHullCatchesUpWithTheDentsWhenSwitchedOn) {
  // Two dense shells with convex colliders that are off, one on a detachable part: a dent
  // leaves their colliders as they were; the part's gets the dented hull when the part comes
  // loose, the other when it is switched on, before the physics world next steps.
  auto shell = [&](const char* name, bool detachable) {
    Object* o = AddMeshObject(car.root, name, PointMesh(SpherePoints(30, 40, 4.5f)));
    if (detachable)
      o->AddComponent<DetachableObject>()->LooseForce = 1e6f;  // no check points: loosened by hand
    auto* mc = o->AddComponent<MeshCollider>();
    mc->SetConvex(true);
    mc->SetEnabled(false);
    return o;
  };
  Object* loose = shell("Loose", true);
  Object* plain = shell("Plain", false);
  Begin();
  auto record = [&](Object* o) -> const DamageMeshData& {
    for (const DamageMeshData& r : car.damage->DamageableMeshes())
      if (r.MeshObject.Get() == o) return r;
    ADD_FAILURE() << "no record";
    return car.damage->DamageableMeshes()[0];
  };
  // Whether the collider's points are the extreme vertices of the record's current ones.
  auto hullFollows = [&](Object* o) {
    const auto& hull = o->GetComponent<MeshCollider>()->SharedMesh()->Vertices();
    for (const Vec3& d : SphereDirections(kMaxHullPoints)) {
      float best = -1e30f, bestHull = -1e30f;
      for (const Vec3& v : record(o).Vertices()) best = std::fmax(best, Vec3::Dot(v, d));
      for (const Vec3& v : hull) bestHull = std::fmax(bestHull, Vec3::Dot(v, d));
      if (best != bestHull) return false;
    }
    return true;
  };
  ASSERT_TRUE(hullFollows(loose) && hullFollows(plain));

  car.damage->HandleContact(Contact({}, kToCentre * 50000.0f, {kP}));
  engine->RunFrame(0.02f);
  ASSERT_TRUE(record(loose).HasWorkingCopy() && record(plain).HasWorkingCopy());
  EXPECT_FALSE(hullFollows(loose)) << "no hull is searched for a collider that is off";
  EXPECT_FALSE(hullFollows(plain));

  plain->GetComponent<MeshCollider>()->SetEnabled(true);
  EXPECT_FALSE(hullFollows(plain));
  engine->RunFrame(0.02f);
  EXPECT_TRUE(hullFollows(plain)) << "made before the physics step";
  EXPECT_FALSE(hullFollows(loose)) << "still off";
  // Off again and dented twice more: it waits again, once, and catches up again.
  plain->GetComponent<MeshCollider>()->SetEnabled(false);
  for (int hit = 0; hit < 2; ++hit) {
    engine->RunFrame(0.5f);  // past the time between two reports
    car.damage->HandleContact(Contact({}, kToCentre * 50000.0f, {kP}));
  }
  engine->RunFrame(0.02f);
  EXPECT_FALSE(hullFollows(plain));
  plain->GetComponent<MeshCollider>()->SetEnabled(true);
  engine->RunFrame(0.02f);
  EXPECT_TRUE(hullFollows(plain)) << "caught up again when switched on again";
  loose->GetComponent<DetachableObject>()->SetDamageForce(2e6f);
  ASSERT_TRUE(loose->GetComponent<DetachableObject>()->IsLoose());
  EXPECT_TRUE(loose->GetComponent<MeshCollider>()->Enabled());
  EXPECT_TRUE(hullFollows(loose)) << "made as the part switches its collider on";
}

TEST_F(DeformTest, ShowroomVehiclesTakeNoDamage) {
  Destroy(GameController::Instance());
  Frames(1);
  TestVehicle v = MakeVehicle("Showroom");
  Frames(1);
  EXPECT_FALSE(v.damage->Enabled());
}

class CentreTest : public VehicleDamageTest {};

TEST_F(CentreTest, MeanOfVerticesPlacedByLocalPositionOrCentreOfMassWithoutMeshes) {
  TestVehicle v = MakeVehicle();
  // Rotation of the mesh object is not applied; its local position is.
  Object* o = AddMeshObject(v.root, "Body", PointMesh(Mirrored({{1, 2, 3}, {0, 0, 1}})), {0, 0, 1});
  o->transform().SetLocalRotation(Quat::Euler(0, 90, 0));
  TestVehicle bare = MakeVehicle("Bare");
  bare.body->SetCenterOfMass({0, 0.4f, 0.2f});
  Object* glassObject = CreateObject("Glass", bare.root);
  glassObject->transform().SetLocalPosition({0, 0.5f, 1.9f});
  auto* glass = glassObject->AddComponent<DamageableObject>();
  LogCapture logs;
  RunUntil(0.2f);
  EXPECT_EQ(v.damage->LocalCenterPoint(), Vec3(0, 0, 1));
  EXPECT_FALSE(bare.damage->HasMeshCenter());
  EXPECT_EQ(bare.damage->LocalCenterPoint(), Vec3(0, 0.4f, 0.2f));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "no deformable mesh"));
  // Hits still find their direction and charge the parts.
  bare.damage->HandleContact(Contact({}, {0, 0, -30000}, {{0, 0.5f, 2.0f}}));
  EXPECT_LT(glass->Health, 100.0f);
}

}  // namespace
}  // namespace wf::test
