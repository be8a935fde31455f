// The vertex tree gives exactly the plain loop's dents, hit after hit (with vertices moved from
// outside it in between), and stays valid.
#include "damage/dent_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "damage/vehicle_damage_fixture.h"
#include "platform/geometry/hull_points.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/math/random.h"

namespace wf::test {
namespace {

bool SameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
}

/// A bumpy closed surface with a dense and a sparse region, like a body panel set.
std::vector<Vec3> BodyLikeCloud(Random& rnd, int n) {
  std::vector<Vec3> v;
  for (int i = 0; i < n; ++i) {
    Vec3 d = rnd.OnUnitSphere();
    if (i % 3 == 0) d.z = std::fabs(d.z);  // denser at the front
    v.push_back(Vec3::Scale(d, {0.9f, 0.7f, 2.2f}) + rnd.InsideUnitSphere() * 0.01f);
  }
  return v;
}

TEST(DentIndexTest, TreeEqualsPlainLoopBitForBitOverRandomHits) {
  const Curve linear = Curve::Linear(0, 1, 1, 0);
  const Curve threeKeys({{0, 1, 0, 0}, {0.4f, 0.8f, -1, -1}, {1, 0, 0, 0}});
  // A body's falloff: four keys, with tangents (the kernel looks its segments up lane by lane).
  const Curve fourKeys(
      {{0, 1, 0, -0.5f}, {0.35f, 0.82f, -1, -1.2f}, {0.7f, 0.35f, -1.4f, -1}, {1, 0, -1, 0}});
  // Two keys at one time (a step, a segment of no length) and keys past the ends of 0..1.
  const Curve stepped(
      {{-0.2f, 1.2f, 0, 0}, {0.3f, 1, 0, 0}, {0.3f, 0.5f, 0, 0}, {0.8f, 0.2f, -1, -1}, {1.3f, 0, 0, 0}});
  // More keys than the kernel's tables hold: the curve is called for each vertex.
  std::vector<CurveKey> many;
  for (int i = 0; i <= 10; ++i) many.push_back({i / 10.0f, 1.0f - i * i / 100.0f, -0.2f * i, -0.2f * i});
  const Curve manyKeys(many);
  // The tree may keep each vertex's noise from its build; half the hits below dent without
  // noise, which must still make the moved vertices' kept noise stale. An array numbered in
  // the tree's order is dented in place, any other through the tree's own copy.
  // The tree that finds the order can also be kept for the renumbered array (no second build).
  enum Order { kAsGiven, kRenumbered, kRenumberedByItsTree };
  const struct {
    const Curve& curve;
    float keptNoiseSize;
    Order order;
  } cases[] = {{linear, 0.0f, kAsGiven},
               {threeKeys, 0.0f, kAsGiven},
               {linear, 10.0f, kAsGiven},
               {threeKeys, 10.0f, kRenumbered},
               {linear, 10.0f, kRenumberedByItsTree},
               {fourKeys, 10.0f, kRenumbered},
               {stepped, 0.0f, kRenumberedByItsTree},
               {manyKeys, 10.0f, kAsGiven},
               {manyKeys, 0.0f, kRenumbered}};
  Random rnd(1234);
  for (const auto& [curve, keptNoiseSize, order] : cases) {
    SCOPED_TRACE(testing::Message() << curve.Keys().size() << " keys, noise kept " << keptNoiseSize
                                    << ", order " << static_cast<int>(order));
    std::vector<Vec3> plain = BodyLikeCloud(rnd, 5000);
    DentIndex index;
    if (order != kAsGiven) {
      const std::vector<uint32_t> renumbering =
          order == kRenumbered ? DentIndex::TreeOrder(plain) : index.BuildForTreeOrder(plain, keptNoiseSize);
      std::vector<Vec3> renumbered;
      for (uint32_t i : renumbering) renumbered.push_back(plain[i]);
      plain.swap(renumbered);
    }
    std::vector<Vec3> fast = plain;
    if (order != kRenumberedByItsTree) index.Build(fast, keptNoiseSize);
    ASSERT_TRUE(index.IsFor(fast));
    EXPECT_TRUE(index.Valid(fast));
    EXPECT_EQ(index.InPlace(), order != kAsGiven);
    size_t visited = 0;
    for (int hit = 0; hit < 300; ++hit) {
      if (hit % 25 == 0) {
        // Now and then vertices are moved from outside the tree (a crush squashing the
        // front), in both arrays alike: told so, the tree goes on giving the plain loop's dents.
        std::vector<uint32_t> squashed;
        for (uint32_t i = 0; i < plain.size(); ++i)
          if (plain[i].z > 1.6f) {
            plain[i].z = 1.6f + (plain[i].z - 1.6f) * 0.8f;
            plain[i].x *= 0.97f;
            fast[i] = plain[i];
            squashed.push_back(i);
          }
        index.Moved(fast, squashed);
        ASSERT_TRUE(index.Valid(fast)) << "hit " << hit;
        // A rough dent right where they moved (the noise of their new places).
        DentParams p;
        p.point = {0, 0, 1.8f};
        p.radiusSq = 1.0f;
        p.force = {0, 0, -20};
        p.scale = 0.004f;
        p.deformMultiplier = 0.3f;
        p.falloff = &curve;
        p.useNoise = true;
        p.noiseSize = 10.0f;
        DentAllVertices(plain, p);
        index.Dent(fast, p);
        ASSERT_TRUE(SameBits(plain, fast)) << "the dent after the squash at hit " << hit;
      }
      DentParams p;
      p.point = Vec3::Scale(rnd.OnUnitSphere(), {0.9f, 0.7f, 2.2f}) * rnd.Range(0.8f, 1.1f);
      // Hits from a graze to a full-strength one (√R up to 1.7 m), with a few exact zeros.
      p.radiusSq = hit % 50 == 0 ? 0.0f : rnd.Range(0.001f, 3.0f);
      p.force = (-p.point).Normalized() * rnd.Range(0.5f, 50.0f);
      p.scale = rnd.Range(0.0f, 0.006f);
      p.deformMultiplier = 0.3f;
      p.falloff = &curve;
      p.useNoise = hit % 2 == 0;
      p.noiseSize = 10.0f;
      const bool a = DentAllVertices(plain, p);
      const bool b = index.Dent(fast, p);
      ASSERT_EQ(a, b) << "hit " << hit;
      ASSERT_TRUE(SameBits(plain, fast)) << "hit " << hit;
      visited += index.LastVisited();
    }
    EXPECT_TRUE(index.Valid(fast)) << "boxes still hold their vertices after 300 dents";
    // Hits here reach up to a third of the body (the plain loop's 1.5 million tests in all).
    EXPECT_LT(visited, 300u * 5000u * 3 / 5) << "the tree visits far fewer vertices than the plain loop";
  }
}

// Body deformation keeps a moving body's hull points with the tree; physics builds the hull
// of a larger mesh with the reduced point search. Both must pick the same vertices, or a
// dented body's collider and its first hull would disagree.
TEST(DentIndexTest, SupportVerticesGiveThePhysicsReducedHullPointSet) {
  Random rnd(11);
  const std::vector<Vec3> v = BodyLikeCloud(rnd, 4000);
  DentIndex index;
  index.Build(v);
  std::vector<uint32_t> picks;
  index.SupportVertices(v, HullDirections(), picks);
  std::sort(picks.begin(), picks.end());
  picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
  EXPECT_EQ(picks, ReducedHullPoints(v, Vec3{1, 1, 1}));
}

TEST(DentIndexTest, SupportVerticesAreTheExtremesWithTheLowestIndexOnTies) {
  // Over the array as given, and renumbered by the tree kept from finding the order (which
  // must know each renumbered vertex's leaf to search only what moved).
  for (const bool renumbered : {false, true}) {
    SCOPED_TRACE(renumbered ? "renumbered by its tree" : "as given");
    Random rnd(7);
    std::vector<Vec3> v = BodyLikeCloud(rnd, 3000);
    v.push_back(v[10]);  // a duplicate of a vertex: ties go to the lower index
    DentIndex index;
    if (renumbered) {
      std::vector<Vec3> byTree;
      for (uint32_t i : index.BuildForTreeOrder(v)) byTree.push_back(v[i]);
      v.swap(byTree);
    } else {
      index.Build(v);
    }
    const std::vector<Vec3> dirs = SphereDirections(kMaxHullPoints);
    const Curve falloff = Curve::Linear(0, 1, 1, 0);
    std::vector<uint32_t> picks;
    // The first answer searches the tree; later ones only what the dents in between moved.
    for (int round = 0; round < 25; ++round) {
      index.SupportVertices(v, dirs, picks);
      ASSERT_EQ(picks.size(), dirs.size());
      for (size_t k = 0; k < dirs.size(); ++k) {
        uint32_t best = 0;
        for (uint32_t i = 1; i < v.size(); ++i)
          if (Vec3::Dot(v[i], dirs[k]) > Vec3::Dot(v[best], dirs[k])) best = i;
        ASSERT_EQ(picks[k], best) << "round " << round << ", direction " << k;
      }
      for (int hit = 0; hit < round % 3; ++hit) {
        DentParams p;
        p.point = Vec3::Scale(rnd.OnUnitSphere(), {0.9f, 0.7f, 2.2f});
        p.radiusSq = rnd.Range(0.01f, 1.0f);
        p.force = (-p.point).Normalized() * rnd.Range(1.0f, 50.0f) * (hit == 1 ? -1.0f : 1.0f);
        p.scale = 0.006f;
        p.deformMultiplier = 0.3f;
        p.falloff = &falloff;
        index.Dent(v, p);
      }
    }
  }
}

TEST(DentIndexTest, DegenerateMeshes) {
  DentIndex index;
  std::vector<Vec3> none;
  index.Build(none);
  Curve c = Curve::Linear(0, 1, 1, 0);
  DentParams p;
  p.radiusSq = 1;
  p.falloff = &c;
  EXPECT_FALSE(index.Dent(none, p));
  // Every vertex at one place: the median split cannot separate them, yet every vertex dents.
  std::vector<Vec3> same(100, Vec3(1, 2, 3)), plain = same;
  index.Build(same);
  p.point = {1, 2, 3.5f};
  p.force = {0, 0, -1};
  p.scale = 0.1f;
  p.deformMultiplier = 1;
  EXPECT_TRUE(index.Dent(same, p));
  DentAllVertices(plain, p);
  EXPECT_TRUE(SameBits(same, plain));
  EXPECT_TRUE(index.Valid(same));
  std::vector<Vec3> other(5);
  EXPECT_FALSE(index.IsFor(other)) << "a tree is for the array size it was built over";
}

TEST(DentIndexTest, FreshNoiseEqualsThePlainLoopWhereverTheBodyIs) {
  // The noise of moved vertices is computed again, several at a time; it must be the scalar
  // noise's value everywhere: across negative lattice cells, at lattice points, next to the
  // limit of its fast path (2^30 after scaling) and beyond it.
  const Curve linear = Curve::Linear(0, 1, 1, 0);
  const struct {
    Vec3 centre;
    float spread;
    float noiseSize;
  } cases[] = {
      {{0, 0, 0}, 1.0f, 10.0f},
      {{-3.5f, -7.25f, 1}, 2.0f, 10.0f},
      {{0, 0, 0}, 3.0f, 1.0f},
      {{1.05e8f, -1.0e8f, 0}, 40.0f, 10.0f},
      {{2.0e8f, 3.0e8f, 0}, 40.0f, 10.0f},
      {{-1.07e9f, 5, 0}, 200.0f, 1.0f},
  };
  Random rnd(77);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.centre.x);
    std::vector<Vec3> plain;
    for (int i = 0; i < 600; ++i) {
      Vec3 v = c.centre + rnd.InsideUnitSphere() * c.spread;
      if (i % 7 == 0) v = Vec3(std::round(v.x), std::round(v.y), v.z);  // lattice points for size 1
      plain.push_back(v);
    }
    std::vector<Vec3> fast = plain;
    DentIndex index;
    index.Build(fast);  // nothing kept: every vertex in range computes its noise
    for (int hit = 0; hit < 20; ++hit) {
      DentParams p;
      p.point = plain[static_cast<size_t>(hit * 29) % plain.size()];
      p.radiusSq = c.spread * c.spread * rnd.Range(0.05f, 1.0f);
      p.force = Vec3(rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f), 1.0f) * 20.0f;
      p.scale = 0.006f * c.spread;
      p.deformMultiplier = 0.3f;
      p.falloff = &linear;
      p.useNoise = true;
      p.noiseSize = c.noiseSize;
      ASSERT_EQ(DentAllVertices(plain, p), index.Dent(fast, p)) << "hit " << hit;
      ASSERT_TRUE(SameBits(plain, fast)) << "hit " << hit;
    }
  }
}

TEST(DentIndexTest, NaNVerticesLeaveTheOtherVerticesOfTheirLeafInTheBox) {
  // A NaN coordinate (a broken import, a blown-up simulation) never moves, but a box made
  // with it must still hold the leaf's other vertices, before and after they move, or the
  // tree skips vertices the plain loop dents.
  const Curve linear = Curve::Linear(0, 1, 1, 0);
  Random rnd(31);
  std::vector<Vec3> plain = BodyLikeCloud(rnd, 2000);
  for (size_t i = 0; i < plain.size(); i += 3) plain[i][static_cast<int>(i % 9 / 3)] = NAN;
  std::vector<Vec3> fast = plain;
  DentIndex index;
  index.Build(fast, 10.0f);
  for (int hit = 0; hit < 200; ++hit) {
    DentParams p;
    p.point = Vec3::Scale(rnd.OnUnitSphere(), {0.9f, 0.7f, 2.2f});
    p.radiusSq = rnd.Range(0.001f, 0.5f);
    p.force = (-p.point).Normalized() * rnd.Range(1.0f, 50.0f) * (hit % 3 == 0 ? -1.0f : 1.0f);
    p.scale = 0.006f;
    p.deformMultiplier = 0.3f;
    p.falloff = &linear;
    p.useNoise = hit % 2 == 0;
    ASSERT_EQ(DentAllVertices(plain, p), index.Dent(fast, p)) << "hit " << hit;
    ASSERT_TRUE(SameBits(plain, fast)) << "hit " << hit;
  }
  EXPECT_TRUE(index.Valid(fast));
  Vec3 mn, mx;
  ASSERT_TRUE(index.BoundsOf(fast, mn, mx));
  for (int a = 0; a < 3; ++a) {
    EXPECT_FALSE(std::isnan(mn[a]) || std::isnan(mx[a])) << "the bounds are those of the real vertices";
    EXPECT_LT(mn[a], mx[a]);
  }
}

class DentControllerTest : public VehicleDamageTest {};

TEST_F(DentControllerTest, VehiclesDentIdenticallyWithAndWithoutTheTree) {
  // Two cars with the same dense body, one denting through the plain loop; the same contacts.
  auto body = meshgen::Sphere(1.0f, 96, 64);
  TestVehicle fast = MakeVehicle("Fast"), plain = MakeVehicle("Plain");
  for (TestVehicle* v : {&fast, &plain}) {
    Object* o = AddMeshObject(v->root, "Body", body->Clone(), {0, 0.6f, 0});
    o->transform().SetLocalScale({0.9f, 0.7f, 2.2f});
    o->transform().SetLocalRotation(Quat::Euler(0, 5, 0));
    v->damage->UseNoise = true;
  }
  plain.damage->UseVertexIndex = false;
  RunUntil(0.2f);
  Random rnd(99);
  for (int i = 0; i < 60; ++i) {
    const Vec3 p = Vec3::Scale(rnd.OnUnitSphere(), {0.9f, 0.7f, 2.2f}) + Vec3(0, 0.6f, 0);
    const Collision c = Contact(rnd.InsideUnitSphere() * 3.0f,
                                (Vec3(0, 0.6f, 0) - p).Normalized() * rnd.Range(2000.0f, 60000.0f),
                                {p, p + rnd.InsideUnitSphere() * 0.2f}, rnd.OnUnitSphere());
    fast.damage->HandleContact(c);
    plain.damage->HandleContact(c);
    engine->RunFrame(0.1f);
  }
  const auto& a = fast.damage->DamageableMeshes()[0];
  const auto& b = plain.damage->DamageableMeshes()[0];
  EXPECT_TRUE(SameBits(a.Verts, b.Verts));
  EXPECT_TRUE(SameBits(a.Mesh->Vertices(), b.Mesh->Vertices()));
  EXPECT_FALSE(SameBits(a.Verts, body->Vertices())) << "the hits dented the body";
}

TEST_F(DentControllerTest, NormalsOfTheDentedAreaMatchAFullRecalculation) {
  TestVehicle v = MakeVehicle("Car");
  auto body = meshgen::Sphere(1.0f, 64, 40);
  AddMeshObject(v.root, "Body", body);
  RunUntil(0.2f);
  Random rnd(5);
  const DamageMeshData& r = v.damage->DamageableMeshes()[0];
  for (int i = 0; i < 12; ++i) {
    const Vec3 p = rnd.OnUnitSphere();
    v.damage->HandleContact(Contact({}, -p * rnd.Range(3000.0f, 40000.0f), {p}, -p));
    engine->RunFrame(0.1f);
    Mesh full = *r.Mesh;
    full.RecalculateNormals();
    ASSERT_TRUE(SameBits(r.Mesh->Normals(), full.Normals())) << "after hit " << i;
  }
}

}  // namespace
}  // namespace wf::test
