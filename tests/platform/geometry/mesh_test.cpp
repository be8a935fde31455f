// Meshes and their generators: normals, bounds, versions and copies, and the shape of every
// generated mesh (closed where it should be, facing out, front faces wound the way the
// renderer culls: clockwise seen from the front in our left-handed world, so that
// Cross(b - a, c - a) points out of the front).
#include "platform/geometry/mesh.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/geometry/mesh_generators.h"
#include "platform/log/log.h"
#include "platform/math/quat.h"
#include "platform/render/renderer.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"
#include "platform/scene/transform.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

using MeshPtr = std::shared_ptr<Mesh>;
using meshgen::LoftStation;

// The argument t is the position of the triangle's first corner in idx, not a triangle number, so
// callers step it by 3 and keep t + 2 inside the list. The result is not normalized: its length is
// twice the triangle's area, which lets callers recognise slivers.
Vec3 FaceCross(const Mesh& m, const std::vector<uint32_t>& idx, size_t t) {
  const auto& v = m.Vertices();
  return Vec3::Cross(v[idx[t + 1]] - v[idx[t]], v[idx[t + 2]] - v[idx[t]]);
}

/// Canonical vertex per position (within 1e-4 m), so seams and split corners count as one.
std::vector<uint32_t> Weld(const Mesh& m) {
  const auto& v = m.Vertices();
  // Each vertex is compared only with the representatives found so far, and the first match wins.
  // A representative is therefore the lowest index of its group and maps to itself, and Welded
  // uses out[i] == i to pick the vertices it keeps.
  std::vector<uint32_t> out(v.size());
  std::vector<uint32_t> reps;
  for (size_t i = 0; i < v.size(); ++i) {
    out[i] = static_cast<uint32_t>(i);
    for (uint32_t r : reps)
      if ((v[r] - v[i]).SqrMagnitude() < 1e-8f) {
        out[i] = r;
        break;
      }
    if (out[i] == i) reps.push_back(static_cast<uint32_t>(i));
  }
  return out;
}

/// Closed and consistently wound: after welding, each directed edge of a non-degenerate
/// triangle appears once and its reverse once. Returns a description of the first fault.
std::string ClosedFault(const Mesh& m) {
  // Edges are compared by welded index because a generator splits vertices at hard edges and
  // seams. By raw index, two faces meeting at a box edge would seem to have nothing in common.
  const std::vector<uint32_t> w = Weld(m);
  // One map serves all submeshes, so a surface divided between materials still counts as closed
  // when its parts meet edge to edge.
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    const auto& idx = m.Indices(s);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const uint32_t a = w[idx[t]], b = w[idx[t + 1]], c = w[idx[t + 2]];
      // A triangle that welding has collapsed, such as one at a sphere's pole, must not be
      // counted. With a == b it would add an edge from a to itself, and both a to c and c to a,
      // upsetting the count of a sound neighbour.
      if (a == b || b == c || a == c) continue;
      ++edges[{a, b}];
      ++edges[{b, c}];
      ++edges[{c, a}];
    }
  }
  for (const auto& [e, n] : edges) {
    const auto rev = edges.find({e.second, e.first});
    // A hole leaves an edge without its reverse. A triangle wound the wrong way runs along a
    // shared edge in the same direction as its neighbour, so that edge is used twice and its
    // reverse not at all.
    if (n != 1 || rev == edges.end() || rev->second != 1) {
      std::ostringstream os;
      const Vec3 p = m.Vertices()[e.first], q = m.Vertices()[e.second];
      os << "edge (" << p.x << ", " << p.y << ", " << p.z << ") -> (" << q.x << ", " << q.y << ", " << q.z
         << ") used " << n << " times, reverse " << (rev == edges.end() ? 0 : rev->second);
      return os.str();
    }
  }
  // An empty string means no fault, and the tests compare with "". A mesh without triangles gets
  // here too; for the generated shapes ExpectSound checks separately that there are some.
  return {};
}

/// Volume enclosed, positive when the front faces point out.
float SignedVolume(const Mesh& m) {
  // Each triangle and the origin span a tetrahedron, and the triple product is six times its
  // signed volume, hence the division at the end. In a closed mesh the parts outside the solid
  // cancel, so the position of the origin does not matter. The sum is kept in double because many
  // small terms of both signs are added.
  double vol = 0;
  const auto& v = m.Vertices();
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    const auto& idx = m.Indices(s);
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
      vol += Vec3::Dot(v[idx[t]], Vec3::Cross(v[idx[t + 1]], v[idx[t + 2]]));
  }
  return static_cast<float>(vol / 6);
}

/// The smallest agreement (cosine) between a triangle's front and its vertices' normals.
float WorstWindingAgreement(const Mesh& m) {
  // Starting at 1 means that a mesh in which every triangle is skipped reports full agreement.
  float worst = 1;
  const auto& n = m.Normals();
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    const auto& idx = m.Indices(s);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const Vec3 f = FaceCross(m, idx, t);
      const Vec3 avg = n[idx[t]] + n[idx[t + 1]] + n[idx[t + 2]];
      // Small parts have tiny cross products: divide by the lengths rather than Normalized().
      const float lf = f.Magnitude(), la = avg.Magnitude();
      const auto& v = m.Vertices();
      // This is the square of the longest edge, so the test below compares an area with an area
      // and works the same at any size. A right triangle with legs of 1 has lf = 1 and edge = 2;
      // with legs of 0.001 it has 1e-6 and 2e-6, the same ratio of 0.5. A fixed limit on lf would
      // drop the small one.
      const float edge =
          std::max({(v[idx[t + 1]] - v[idx[t]]).SqrMagnitude(), (v[idx[t + 2]] - v[idx[t]]).SqrMagnitude(),
                    (v[idx[t + 2]] - v[idx[t + 1]]).SqrMagnitude()});
      if (lf <= 1e-4f * edge) continue;  // no area: the sliver at a pole
      // Vertex normals that cancel out have no direction to compare, so they count as the worst
      // result, -1, and avoid a division by zero.
      worst = std::min(worst, la > 0 ? Vec3::Dot(f / lf, avg / la) : -1.0f);
    }
  }
  return worst;
}

/// Checks that apply to every generated mesh; `what` names it in failures.
void ExpectSound(const Mesh& m, const std::string& what) {
  // An ASSERT in here leaves only this function, and the calling test carries on with its next
  // shape or file.
  std::string error;
  EXPECT_TRUE(m.Validate(&error)) << what << ": " << error;
  // This has to be an ASSERT: WorstWindingAgreement below reads the normals by vertex index and
  // would run past the end of a shorter array.
  ASSERT_EQ(m.Normals().size(), m.Vertices().size()) << what;
  EXPECT_EQ(m.UV().size(), m.Vertices().size()) << what;
  EXPECT_GT(m.TriangleCount(), 0) << what;
  for (const Vec3& n : m.Normals()) {
    ASSERT_NEAR(n.Magnitude(), 1.0f, 1e-3f) << what << ": normals are unit length";
  }
  // A cosine of 0.3 allows about 73 degrees between a face and the mean of its corner normals.
  // That leaves room for coarse smooth shapes, while a triangle wound backwards gives a negative
  // value.
  EXPECT_GT(WorstWindingAgreement(m), 0.3f) << what << ": front faces agree with the normals";
  // Bounds hold every vertex.
  Bounds b = m.GetBounds();
  // The margin keeps rounding in the centre and size of the box from failing a vertex that lies
  // exactly on its side.
  b.Expand(1e-4f);
  for (const Vec3& v : m.Vertices()) {
    ASSERT_TRUE(b.Contains(v)) << what << ": bounds";
  }
}

// Builds a mesh with one vertex per position, so that recalculated normals blend the faces meeting
// at a corner: a box goes from 24 vertices to 8. Only submesh 0 is taken over, and normals, UVs
// and colours are left out.
MeshPtr Welded(const Mesh& src) {
  const std::vector<uint32_t> w = Weld(src);
  // Maps the old index of a representative to its new index. Other vertices keep -1, which is
  // never read because every lookup goes through w first.
  std::vector<int> slot(src.Vertices().size(), -1);
  std::vector<Vec3> verts;
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i] == i) {
      slot[i] = static_cast<int>(verts.size());
      verts.push_back(src.Vertices()[i]);
    }
  std::vector<uint32_t> idx;
  // Two steps: w leads from a split corner to its representative, and slot from there to the
  // packed index. Triangle order and winding stay as they were.
  for (uint32_t i : src.Indices(0)) idx.push_back(static_cast<uint32_t>(slot[w[i]]));
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(verts));
  m->SetIndices(std::move(idx));
  return m;
}

TEST(MeshNormals, RecalculatedNormalsPointOutOfTheFrontFaces) {
  struct Case {
    const char* name;
    MeshPtr shape;
    // The lowest cosine accepted between a normal and the direction from the origin to its vertex.
    // On a sphere the two nearly coincide. At a box corner they differ, more so with unequal
    // sides, because larger faces pull the normal towards themselves; so the boxes have lower
    // limits.
    float minOutward;
  };
  const Case cases[] = {
      {"welded cube", Welded(*meshgen::Box({2, 2, 2})), 0.5f},
      {"welded sphere", Welded(*meshgen::Sphere(1, 16, 12)), 0.99f},
      {"welded 2 mm sphere (small faces)", Welded(*meshgen::Sphere(0.002f, 16, 12)), 0.99f},
      {"welded box, off centre", Welded(*meshgen::Box({1, 3, 2})), 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh& m = *c.shape;
    ASSERT_LT(m.VertexCount(), static_cast<int>(meshgen::Box({1, 1, 1})->VertexCount() * 20));
    m.RecalculateNormals();
    ASSERT_EQ(m.Normals().size(), m.Vertices().size());
    for (size_t i = 0; i < m.Vertices().size(); ++i) {
      EXPECT_NEAR(m.Normals()[i].Magnitude(), 1, 1e-5f);
      // The vertex position serves as the outward direction, which works only because these shapes
      // surround the origin.
      EXPECT_GT(Vec3::Dot(m.Normals()[i], m.Vertices()[i].Normalized()), c.minOutward);
    }
    // Turning every triangle over turns the normals in.
    std::vector<uint32_t> idx = m.Indices(0);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
    m.SetIndices(idx);
    m.RecalculateNormals();
    for (size_t i = 0; i < m.Vertices().size(); ++i)
      EXPECT_LT(Vec3::Dot(m.Normals()[i], m.Vertices()[i].Normalized()), -c.minOutward);
  }
}

TEST(MeshNormals, SmallGeneratedPartsKeepTheirShadingWhenRecalculated) {
  // A trim strip as the cars carry it (millimetre cells in its rounded edges): a dent
  // recalculates its normals, which must still agree with the generator's.
  const MeshPtr strip = meshgen::RoundedBox({1.66f, 0.04f, 1.3f}, 0.015f, 8);
  // Taken by value, so that the recalculation on the next line cannot change what it is compared
  // with.
  const std::vector<Vec3> authored = strip->Normals();
  strip->RecalculateNormals();
  for (size_t i = 0; i < authored.size(); ++i)
    ASSERT_GT(Vec3::Dot(strip->Normals()[i], authored[i]), 0.5f) << "vertex " << i;
}

TEST(MeshNormals, LargerFacesWeighMoreAndStrayVerticesFaceUp) {
  // Vertex 0 is shared by a large floor triangle and a small wall triangle facing -z.
  Mesh m;
  // Vertex 5 belongs to no triangle, which is what the last check needs. The floor triangle has
  // the cross product (0, 100, 0) and the wall triangle (0, 0, -1).
  m.SetVertices({{0, 0, 0}, {0, 0, 10}, {10, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 5, 5}, {0, 0, 0}});
  m.SetIndices({0, 1, 2, 0, 3, 4, 0, 99, 1});  // the last triangle points outside: skipped
  m.RecalculateNormals();
  const auto& n = m.Normals();
  EXPECT_NEAR(n[1].y, 1, 1e-5f);   // floor only
  EXPECT_NEAR(n[3].z, -1, 1e-5f);  // wall only
  // Weighted by area, the sum at vertex 0 is (0, 100, -1), which gives y = 0.99995 and z = -0.01.
  // Equal weights would give 0.707 for y and fail here; leaving the wall out would give z = 0 and
  // fail on the next line.
  EXPECT_GT(n[0].y, 0.99f);        // mostly floor
  EXPECT_LT(n[0].z, -0.001f);      // a little wall
  EXPECT_EQ(n[5], Vec3::Up());     // in no triangle
}

TEST(MeshData, BoundsCoverTheVertices) {
  struct Case {
    std::vector<Vec3> verts;
    Vec3 min, max;
  };
  const Case cases[] = {
      {{}, {0, 0, 0}, {0, 0, 0}},
      {{{1, 2, 3}}, {1, 2, 3}, {1, 2, 3}},
      {{{-1, 5, 2}, {3, -2, 2}, {0, 0, -7}}, {-1, -2, -7}, {3, 5, 2}},
  };
  for (const Case& c : cases) {
    Mesh m;
    // Bounds far away are set first. A recalculation that only grew the old box, or that did
    // nothing for an empty mesh, would leave 100 in the result; an empty mesh must give a zero box
    // at the origin.
    m.SetVertices({{100, 100, 100}});
    m.RecalculateBounds();
    m.SetVertices(c.verts);
    m.RecalculateBounds();
    const Bounds b = m.GetBounds();
    EXPECT_EQ(b.Min(), c.min) << c.verts.size() << " vertices";
    EXPECT_EQ(b.Max(), c.max) << c.verts.size() << " vertices";
  }
}

/// Every way to change a mesh, with the arrays it changes (bits: 1 positions, 2 normals,
/// 4 UVs, 8 colours, 16 triangles).
struct MeshChange {
  const char* name;
  std::function<void(Mesh&)> change;
  // Bit a stands for element a of the list that SharesWith returns, so the two orders must stay
  // the same. 31 means that all five arrays are replaced, and 0 that only the version moves, as
  // with MarkModified.
  unsigned arrays;
};
// Some of the returned functions hold a reference to other, so it must outlive the list. The Edit
// entries touch element 0, so they need a mesh that has vertices and normals.
std::vector<MeshChange> MeshChanges(const Mesh& other) {
  return {
      {"SetVertices",
       [](Mesh& m) {
         // Only the positions shrink to one; the other arrays keep their old length. The changes
         // in this list are about versions and sharing, and need not leave a valid mesh behind.
         m.SetVertices({{0, 0, 0}});
       },
       1},
      {"CopyVertices",
       [](Mesh& m) {
         m.CopyVertices({{0, 0, 0}});
       },
       1},
      {"EditVertices", [](Mesh& m) { m.EditVertices()[0].x += 1; }, 1},
      {"SetNormals",
       [](Mesh& m) {
         m.SetNormals({{0, 1, 0}});
       },
       2},
      {"EditNormals", [](Mesh& m) { m.EditNormals()[0].y += 1; }, 2},
      {"RecalculateNormals", [](Mesh& m) { m.RecalculateNormals(); }, 2},
      {"SetUV",
       [](Mesh& m) {
         m.SetUV({{0, 0}});
       },
       4},
      {"SetColors", [](Mesh& m) { m.SetColors({Color::Red()}); }, 8},
      {"SetIndices",
       [](Mesh& m) {
         m.SetIndices({0, 1, 2});
       },
       16},
      {"SetIndices of a new submesh",
       [](Mesh& m) {
         // Submesh 3 does not exist in the box, so this also covers the path where the list of
         // submeshes has to grow.
         m.SetIndices({0, 1, 2}, 3);
       },
       16},
      {"SetSubMeshCount", [](Mesh& m) { m.SetSubMeshCount(2); }, 16},
      {"Clear", [](Mesh& m) { m.Clear(); }, 31},
      {"Append", [&other](Mesh& m) { m.Append(other); }, 31},
      {"Append of itself", [](Mesh& m) { m.Append(m); }, 31},
      {"MarkModified", [](Mesh& m) { m.MarkModified(); }, 0},
      {"assignment", [&other](Mesh& m) { m = other; }, 31},
  };
}

/// A box with vertex colours, so that every array is in use.
std::shared_ptr<Mesh> ColouredBox() {
  auto m = meshgen::Box({2, 2, 2});
  m->SetColors(std::vector<Color>(m->Vertices().size(), Color::Red()));
  return m;
}

TEST(MeshData, EveryChangeBumpsTheVersionAndReadsDoNot) {
  auto other = meshgen::Box({1, 1, 1});
  for (const MeshChange& c : MeshChanges(*other)) {
    // Each change gets a fresh box: after Clear, for instance, there would be no element 0 left
    // for a later edit to touch.
    auto m = meshgen::Box({2, 2, 2});
    const uint64_t v0 = m->Version(), id = m->Id();
    c.change(*m);
    EXPECT_GT(m->Version(), v0) << c.name;
    // The identity belongs to the object and not to its contents, so it survives even Clear and
    // the assignment of another mesh.
    EXPECT_EQ(m->Id(), id) << c.name << " keeps the mesh's identity";
  }
  auto m = meshgen::Box({2, 2, 2});
  const uint64_t v0 = m->Version();
  (void)m->Vertices();
  (void)m->Indices(0);
  (void)m->TriangleCount();
  std::string error;
  (void)m->Validate(&error);
  EXPECT_EQ(m->Version(), v0);
}

TEST(MeshData, ClonesAreIndependentCopies) {
  auto original = meshgen::Box({2, 2, 2});
  original->SetPath("meshes/crate.json");
  original->SetName("Crate");
  original->MarkModified();
  const std::vector<Vec3> verts = original->Vertices();
  const uint64_t originalVersion = original->Version();

  auto clone = original->Clone();
  EXPECT_NE(clone->Id(), original->Id());
  EXPECT_EQ(clone->Name(), "Crate (Instance)");
  // The clone keeps a name derived from the original's but not its path, since it no longer stands
  // for the asset file.
  EXPECT_EQ(clone->Path(), "");
  EXPECT_EQ(clone->Vertices(), verts);
  EXPECT_EQ(clone->Indices(0), original->Indices(0));
  EXPECT_EQ(clone->GetBounds().Size(), original->GetBounds().Size());

  // Denting the clone leaves the original alone, and only the clone's version moves.
  const uint64_t cloneVersion = clone->Version();
  std::vector<Vec3> dented = clone->Vertices();
  dented[0] = dented[0] * 0.5f;
  clone->SetVertices(dented);
  EXPECT_GT(clone->Version(), cloneVersion);
  EXPECT_EQ(original->Vertices(), verts);
  EXPECT_EQ(original->Version(), originalVersion);
  // And the other way round.
  original->SetIndices({0, 1, 2});
  // The original is now down to one triangle, while the clone must still have the box's 6 * 2 =
  // 12.
  EXPECT_EQ(clone->TriangleCount(), 12);
  // A clone of a clone is another mesh again.
  EXPECT_NE(clone->Clone()->Id(), clone->Id());
}

TEST(MeshData, RenumberingKeepsEveryTriangleCornerAndRefusesWhatIsNotAPermutation) {
  auto m = meshgen::Sphere(1.0f, 12, 8);
  // The sphere gets a colour for each vertex because the corners function below reads all four
  // attributes by index. The second submesh shares vertices with the first, so a renumbering that
  // updated only submesh 0 would show up.
  m->SetColors(std::vector<Color>(m->Vertices().size(), Color::White()));
  m->SetSubMeshCount(2);
  m->SetIndices({0, 1, 2, 2, 1, 3}, 1);
  const Mesh before = *m;
  const uint64_t version = m->Version();
  const uint32_t n = static_cast<uint32_t>(m->Vertices().size());
  // Each triangle corner's position, normal, UV and colour, submesh by submesh, in order.
  auto corners = [](const Mesh& x) {
    // Comparing what each corner looks like, instead of its index, takes the numbering out of the
    // comparison. Triangle order still counts, because the list follows the index lists.
    std::vector<std::tuple<Vec3, Vec3, Vec2, Color>> out;
    for (int s = 0; s < x.SubMeshCount(); ++s)
      for (uint32_t i : x.Indices(s))
        out.emplace_back(x.Vertices()[i], x.Normals()[i], x.UV()[i], x.Colors()[i]);
    return out;
  };
  std::vector<uint32_t> reversed(n);
  for (uint32_t i = 0; i < n; ++i) reversed[i] = n - 1 - i;
  // Three ways of not being a permutation: the wrong length (empty), the right length with repeats
  // (all zeros), and a single entry one past the end (order[3] = n).
  const std::vector<std::vector<uint32_t>> refused = {{}, std::vector<uint32_t>(n, 0), [&] {
                                                        auto o = reversed;
                                                        o[3] = n;
                                                        return o;
                                                      }()};
  for (const auto& order : refused) {
    EXPECT_FALSE(m->RenumberVertices(order));
    EXPECT_EQ(m->Version(), version) << "a refused order changes nothing";
  }
  ASSERT_TRUE(m->RenumberVertices(reversed));
  EXPECT_GT(m->Version(), version);
  // The first entry of the order is n - 1, so the old last vertex must now be at index 0.
  EXPECT_EQ(m->Vertices()[0], before.Vertices()[n - 1]);
  EXPECT_EQ(corners(*m), corners(before));
  EXPECT_EQ(m->GetBounds().Min(), before.GetBounds().Min());
}

TEST(MeshData, CopiesShareTheirArraysUntilOneChangesThem) {
  auto other = meshgen::Sphere(1, 8, 6);
  // A snapshot that holds its own copies of the arrays, so a change that leaked through shared
  // storage cannot alter the snapshot as well. Of the triangles it records submesh 0 only.
  struct Arrays {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<Color> c;
    std::vector<uint32_t> i;
    explicit Arrays(const Mesh& m)
        : v(m.Vertices()), n(m.Normals()), uv(m.UV()), c(m.Colors()), i(m.Indices(0)) {}
    bool operator==(const Arrays& o) const {
      return v == o.v && n == o.n && uv == o.uv && c == o.c && i == o.i;
    }
  };
  for (const MeshChange& c : MeshChanges(*other)) {
    // The copy changed, then the original: each time the other one keeps what it had and
    // still shares every array the change did not touch.
    for (const bool changeCopy : {true, false}) {
      // Both meshes are built anew for each run, because a change ends the sharing for good and
      // the next run has to start with all five arrays shared.
      auto original = ColouredBox();
      auto copy = original->Clone();
      EXPECT_EQ(original->SharesWith(*copy), std::vector<bool>(5, true)) << c.name;
      Mesh& changed = changeCopy ? *copy : *original;
      Mesh& kept = changeCopy ? *original : *copy;
      const Arrays before(kept);
      const uint64_t keptVersion = kept.Version();
      c.change(changed);
      EXPECT_TRUE(Arrays(kept) == before) << c.name << (changeCopy ? " on the copy" : " on the original");
      EXPECT_EQ(kept.Version(), keptVersion) << c.name;
      const std::vector<bool> shares = changed.SharesWith(kept);
      // For SetNormals the mask is 2, so only bit 1 is set: array 1 must have separated and the
      // other four must still be shared. This catches a missing copy as well as a needless one.
      for (int a = 0; a < 5; ++a)
        EXPECT_EQ(shares[a], ((c.arrays >> a) & 1u) == 0) << c.name << ", array " << a;
    }
  }
}

TEST(MeshData, ValidateNamesTheFirstFault) {
  struct Case {
    const char* name;
    std::function<void(Mesh&)> breakIt;
    // Part of the expected message, or null when the mesh must pass. Each case breaks one thing
    // only, so the order in which Validate checks does not matter here.
    const char* error;
  };
  const Case cases[] = {
      {"sound", [](Mesh&) {}, nullptr},
      {"normals short",
       [](Mesh& m) {
         m.SetNormals({{0, 1, 0}});
       },
       "normal count"},
      {"uv short",
       [](Mesh& m) {
         m.SetUV({{0, 0}});
       },
       "uv count"},
      {"colours short", [](Mesh& m) { m.SetColors({Color::Red()}); }, "colour count"},
      {"index out of range",
       [](Mesh& m) {
         // The box has 24 vertices, numbered 0 to 23, so 24 is the first index out of range and
         // catches a check that is off by one.
         m.SetIndices({0, 1, 24});
       },
       "index out of range"},
      {"index in a later submesh",
       [](Mesh& m) {
         m.SetIndices({0, 1, 100}, 2);
       },
       "index out of range"},
      {"ragged indices",
       [](Mesh& m) {
         // All four indices are within range, so only the count is wrong.
         m.SetIndices({0, 1, 2, 3});
       },
       "multiple of 3"},
  };
  for (const Case& c : cases) {
    auto m = meshgen::Box({1, 1, 1});
    c.breakIt(*m);
    std::string error;
    EXPECT_EQ(m->Validate(&error), c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(MeshData, AppendOffsetsIndicesAndFillsMissingAttributes) {
  Mesh a;
  a.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  a.SetIndices({0, 2, 1});
  auto box = meshgen::Box({1, 1, 1});  // has normals and UVs, a has neither
  box->SetColors(std::vector<Color>(box->VertexCount(), Color::Red()));
  Mesh merged = a;
  merged.Append(*box);
  std::string error;
  ASSERT_TRUE(merged.Validate(&error)) << error;
  EXPECT_EQ(merged.VertexCount(), 3 + 24);
  EXPECT_EQ(merged.SubMeshCount(), 1);
  EXPECT_EQ(merged.TriangleCount(), 13);
  // The triangle of a comes first and fills entries 0 to 2, so entry 3 is the box's first index,
  // moved up by the 3 vertices of a.
  EXPECT_EQ(merged.Indices(0)[3], box->Indices(0)[0] + 3);
  // Only the box has colours. The vertices of a are filled with white, because a colour array has
  // to cover every vertex or none.
  EXPECT_EQ(merged.Colors()[0], Color::White());
  EXPECT_EQ(merged.Colors()[3], Color::Red());
  EXPECT_EQ(merged.Normals()[3], box->Normals()[0]);
  // The left side comes from the box and the top from the triangle's corner at y = 1, so the
  // bounds must be those of both together.
  EXPECT_NEAR(merged.GetBounds().Min().x, -0.5f, 1e-6f);
  EXPECT_NEAR(merged.GetBounds().Max().y, 1.0f, 1e-6f);

  Mesh separate = a;
  // With false the appended triangles get a submesh of their own: 3 indices stay in the first, and
  // the box's 12 * 3 = 36 go into the second.
  separate.Append(*box, false);
  ASSERT_TRUE(separate.Validate(&error)) << error;
  EXPECT_EQ(separate.SubMeshCount(), 2);
  EXPECT_EQ(separate.Indices(0).size(), 3u);
  EXPECT_EQ(separate.Indices(1).size(), 36u);

  // A mesh appended to itself reads its arrays as they were before the append.
  Mesh twice = *box;
  // The source grows while it is being read, so the append must work from its sizes at the start:
  // 24 vertices become 48 and 36 indices become 72. Entry 36 is the first of the second half and
  // must be moved up by 24.
  twice.Append(twice);
  ASSERT_TRUE(twice.Validate(&error)) << error;
  EXPECT_EQ(twice.VertexCount(), 48);
  ASSERT_EQ(twice.Indices(0).size(), 72u);
  EXPECT_EQ(twice.Indices(0)[36], box->Indices(0)[0] + 24);
  EXPECT_EQ(twice.Colors()[47], Color::Red());
}

// ---- Generators ----

struct Shape {
  const char* name;
  std::function<MeshPtr()> make;
  // Closed shapes must pass ClosedFault and have a positive volume. For the others, the plane and
  // the wheel, only ExpectSound and any size given are checked.
  bool closed;
  float volume;  ///< expected enclosed volume (closed shapes), m^3
  // A volume of 0 skips the comparison, and so does a zero size. The tapering lofts use both, as
  // neither figure is easy to state for them.
  float volumeTolerance;
  Vec3 size;  ///< expected bounds size
};

float Pi() { return kPi; }

// A hexagon stretched to 0.8 by 0.5 and raised by 0.2, starting at (0.8, 0.2). The same outline is
// available in both directions, because Loft must face its surface outwards whichever way the
// profile runs.
std::vector<Vec2> Hexagon(bool clockwise) {
  std::vector<Vec2> p;
  for (int i = 0; i < 6; ++i) {
    const float a = (clockwise ? -1.0f : 1.0f) * i * Pi() / 3;
    p.push_back({std::cos(a) * 0.8f, std::sin(a) * 0.5f + 0.2f});
  }
  return p;
}

const std::vector<Vec2> kSquare = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};  // clockwise
// Each station holds a position along z, two scales for the profile and an offset in y. The middle
// one is the widest, so the sides slope both ways.
const std::vector<LoftStation> kBody = {{-2, 0.8f, 0.7f, 0}, {0, 1, 1, 0.1f}, {2, 0.6f, 0.5f, -0.1f}};

// The volumes follow from the dimensions. The capsule's height of 2 includes its caps, which
// leaves a straight part of 1: pi * 0.25 + 4/3 * pi * 0.125 = 0.785 + 0.524 = 1.309. The round
// shapes need wider tolerances because their flat facets cut inside the true surface.
std::vector<Shape> Shapes() {
  // Six triangles with a 60 degree angle at the centre, scaled by the two half widths: 6 * 0.5 *
  // 0.8 * 0.5 * 0.866 = 1.039.
  const float hexArea = 6 * 0.5f * 0.8f * 0.5f * std::sin(Pi() / 3);
  // The area of the polygon, 0.776, and not of the circle, 0.785. At a height of 2 the two volumes
  // differ by about 0.018, far more than the tolerance of 1e-3.
  const float cylArea = 12 * 0.25f * std::sin(2 * Pi() / 24);  // 24-gon of radius 0.5
  return {
      {"box",
       [] {
         return meshgen::Box({2, 1, 4});
       },
       true,
       8,
       1e-4f,
       {2, 1, 4}},
      {"rounded box",
       [] {
         // The full box would hold 2 * 1 * 4 = 8. Rounding with a radius of 0.2 takes off about
         // 0.23 along the edges and corners, which leaves about 7.77.
         return meshgen::RoundedBox({2, 1, 4}, 0.2f, 3);
       },
       true,
       7.8f,
       0.1f,
       {2, 1, 4}},
      {"rounded box, radius too big",
       [] {
         // The size must stay 1 although the radius is 5, so the radius has to be limited to half
         // a side. That turns the box into a ball of radius 0.5, which would hold 0.524 if it were
         // perfectly round.
         return meshgen::RoundedBox({1, 1, 1}, 5, 2);
       },
       true,
       0.5f,
       0.05f,
       {1, 1, 1}},
      {"cylinder along y",
       [] { return meshgen::Cylinder(0.5f, 2, 24, 1); },
       true,
       cylArea * 2,
       1e-3f,
       {1, 2, 1}},
      {"cylinder along x",
       [] { return meshgen::Cylinder(0.5f, 2, 24, 0); },
       true,
       cylArea * 2,
       1e-3f,
       {2, 1, 1}},
      {"cylinder along z",
       [] { return meshgen::Cylinder(0.5f, 2, 24, 2); },
       true,
       cylArea * 2,
       1e-3f,
       {1, 1, 2}},
      {"sphere", [] { return meshgen::Sphere(1, 24, 16); }, true, 4.18879f, 0.15f, {2, 2, 2}},
      {"capsule", [] { return meshgen::Capsule(0.5f, 2, 16); }, true, 1.309f, 0.06f, {1, 2, 1}},
      {"plane",
       [] {
         return meshgen::Plane({4, 2}, 3, 2);
       },
       false,
       0,
       0,
       {4, 0, 2}},
      {"extrude", [] { return meshgen::Extrude(kSquare, 3, 2); }, true, 3, 1e-4f, {1, 1, 3}},
      {"loft, clockwise profile",
       [] { return meshgen::Loft(Hexagon(true), kBody, 4, true); },
       true,
       0,
       0,
       {}},
      {"loft, anticlockwise profile",
       [] { return meshgen::Loft(Hexagon(false), kBody, 4, true); },
       true,
       0,
       0,
       {}},
      {"loft, hard edges", [] { return meshgen::Loft(Hexagon(true), kBody, 2, false); }, true, 0, 0, {}},
      {"straight loft",
       [] {
         // Two equal stations make a prism, so volume and size can be stated: the hexagon's area
         // times 2, and a height of 2 * 0.5 * sin(60 degrees) = 0.866.
         return meshgen::Loft(Hexagon(true), {{0, 1, 1, 0}, {2, 1, 1, 0}}, 1);
       },
       true,
       hexArea * 2,
       1e-3f,
       {1.6f, 0.8660254f, 2}},
      {"wheel", [] { return meshgen::Wheel({}); }, false, 0, 0, {}},
  };
}

TEST(MeshGenerators, ShapesAreSoundClosedAndFaceOut) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    const MeshPtr m = s.make();
    ASSERT_TRUE(m);
    ExpectSound(*m, s.name);
    if (s.closed) {
      EXPECT_EQ(ClosedFault(*m), "");
      // ClosedFault alone would accept a solid turned inside out, since each edge still has its
      // reverse. Only the sign of the volume tells the two apart.
      EXPECT_GT(SignedVolume(*m), 0) << "front faces point out";
    }
    if (s.volume > 0) {
      EXPECT_NEAR(SignedVolume(*m), s.volume, s.volumeTolerance);
    }
    if (s.size != Vec3{}) {
      const Vec3 size = m->GetBounds().Size();
      EXPECT_NEAR(size.x, s.size.x, 1e-4f);
      EXPECT_NEAR(size.y, s.size.y, 1e-4f);
      EXPECT_NEAR(size.z, s.size.z, 1e-4f);
    }
  }
}

TEST(MeshGenerators, ConvexShapesFaceAwayFromTheirCentre) {
  const MeshPtr shapes[] = {meshgen::Box({2, 1, 4}), meshgen::RoundedBox({1, 2, 3}, 0.3f, 2),
                            meshgen::Cylinder(1, 1, 12, 0), meshgen::Sphere(2, 12, 8),
                            meshgen::Capsule(0.4f, 3, 8)};
  for (const MeshPtr& m : shapes) {
    const Vec3 c = m->GetBounds().center;
    const auto& idx = m->Indices(0);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const Vec3 f = FaceCross(*m, idx, t);
      if (f.Magnitude() < 1e-7f) continue;
      // In a convex solid the centre lies behind every face, so each cross product must point the
      // same way as the line from the centre to the face. This checks every triangle by itself,
      // where the volume checks only their sum.
      const Vec3 mid = (m->Vertices()[idx[t]] + m->Vertices()[idx[t + 1]] + m->Vertices()[idx[t + 2]]) / 3;
      ASSERT_GT(Vec3::Dot(f, mid - c), 0) << m->Name() << " triangle " << t / 3;
    }
  }
}

TEST(MeshGenerators, PlanesFaceUp) {
  const MeshPtr m = meshgen::Plane({3, 5}, 4, 2);
  // The 4 by 2 cells share their corners, which gives 5 * 3 = 15 vertices, and each cell is two
  // triangles, 16 in all.
  EXPECT_EQ(m->VertexCount(), 5 * 3);
  EXPECT_EQ(m->TriangleCount(), 4 * 2 * 2);
  const auto& idx = m->Indices(0);
  for (size_t t = 0; t < idx.size(); t += 3) EXPECT_GT(FaceCross(*m, idx, t).Normalized().y, 0.999f);
  for (const Vec3& n : m->Normals()) EXPECT_EQ(n, Vec3::Up());
}

TEST(MeshGenerators, WheelsRollAboutXWithTreadAndFacesOutward) {
  meshgen::WheelDef d;
  d.radius = 0.4f;
  d.width = 0.25f;
  d.rimRadius = 0.25f;
  d.spokes = 6;
  const MeshPtr m = meshgen::Wheel(d);
  ASSERT_EQ(m->SubMeshCount(), 2);  // tyre, rim
  const Vec3 size = m->GetBounds().Size();
  EXPECT_NEAR(size.y, 0.8f, 0.01f);
  EXPECT_NEAR(size.z, 0.8f, 0.01f);
  EXPECT_LE(size.x, 0.25f + 0.02f);
  // The tread's front faces point away from the axle; the tyre's sides point away from the
  // wheel's middle plane.
  const auto& idx = m->Indices(0);
  int tread = 0, sides = 0;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const Vec3 f = FaceCross(*m, idx, t);
    if (f.Magnitude() < 1e-9f) continue;
    const Vec3 mid = (m->Vertices()[idx[t]] + m->Vertices()[idx[t + 1]] + m->Vertices()[idx[t + 2]]) / 3;
    // The axle runs along x, so the distance from it uses y and z only.
    const Vec3 radial{0, mid.y, mid.z};
    const Vec3 fn = f.Normalized();
    // The two bands keep clear of the shapes in between. The tread is taken near the radius of 0.4
    // and close to the middle, away from the shoulders; the sidewall between 0.27 and 0.34,
    // outside the rim at 0.25. Triangles elsewhere are not judged.
    if (radial.Magnitude() > 0.39f && std::fabs(mid.x) < 0.05f) {
      ++tread;
      EXPECT_GT(Vec3::Dot(fn, radial.Normalized()), 0.9f);
    } else if (radial.Magnitude() < 0.34f && radial.Magnitude() > 0.27f) {
      ++sides;
      // Normal and position must have the same sign in x: a side at x = 0.12 faces right and one
      // at -0.12 faces left.
      EXPECT_GT(fn.x * mid.x, 0) << "sidewall at x " << mid.x;
    }
  }
  // Without these counts, bands that matched no triangle would let the test pass with nothing
  // checked.
  EXPECT_GT(tread, 0);
  EXPECT_GT(sides, 0);
}

TEST(MeshGenerators, MoreSubdivisionsGiveMoreVertices) {
  struct Case {
    const char* name;
    std::function<MeshPtr(int)> make;
    int low, high;
  };
  const Case cases[] = {
      {"sphere", [](int n) { return meshgen::Sphere(1, n, n); }, 6, 24},
      {"cylinder", [](int n) { return meshgen::Cylinder(1, 1, n); }, 6, 24},
      {"capsule", [](int n) { return meshgen::Capsule(0.5f, 2, n); }, 4, 16},
      {"rounded box",
       [](int n) {
         return meshgen::RoundedBox({1, 1, 1}, 0.2f, n);
       },
       1, 6},
      {"plane",
       [](int n) {
         return meshgen::Plane({1, 1}, n, n);
       },
       1, 8},
      {"loft", [](int n) { return meshgen::Loft(Hexagon(true), kBody, n); }, 1, 8},
      {"extrude", [](int n) { return meshgen::Extrude(kSquare, 1, n); }, 1, 4},
      {"wheel",
       [](int n) {
         meshgen::WheelDef d;
         d.segments = n;
         return meshgen::Wheel(d);
       },
       8, 32},
  };
  for (const Case& c : cases) {
    // The comparison is strict, so a generator that ignored its count, or clamped both values to
    // the same number, would fail. Both ends are also checked in full, since the lowest counts are
    // where a shape is most likely to collapse.
    const MeshPtr lo = c.make(c.low), hi = c.make(c.high);
    EXPECT_GT(hi->VertexCount(), lo->VertexCount()) << c.name;
    EXPECT_GT(hi->TriangleCount(), lo->TriangleCount()) << c.name;
    ExpectSound(*lo, std::string(c.name) + " coarse");
    ExpectSound(*hi, std::string(c.name) + " fine");
  }
}

TEST(MeshGenerators, DegenerateInputsGiveEmptyOrClampedMeshesNotCrashes) {
  // These inputs cannot span a surface: a profile of two points, a single station, a single lathe
  // point. The result must still be a mesh object with no vertices, not a null pointer, because it
  // is used straight away.
  EXPECT_EQ(meshgen::Loft({{0, 0}, {1, 0}}, kBody)->VertexCount(), 0);
  EXPECT_EQ(meshgen::Loft(kSquare, {{0, 1, 1, 0}})->VertexCount(), 0);
  EXPECT_EQ(meshgen::Lathe({{1, 0}}, 12)->VertexCount(), 0);
  // Too few segments are raised to the least that makes a solid.
  for (const MeshPtr& m :
       {meshgen::Cylinder(1, 1, 1), meshgen::Sphere(1, 1, 1), meshgen::RoundedBox({1, 1, 1}, 0.1f, 0)}) {
    ExpectSound(*m, m->Name());
    EXPECT_EQ(ClosedFault(*m), "") << m->Name();
    EXPECT_GT(SignedVolume(*m), 0) << m->Name();
  }
}

// ---- Descriptions (MeshFilter "Generate" and Mesh asset files) ----

TEST(MeshDescriptions, OffsetRotationColourSubmeshAndParts) {
  meshgen::MeshDesc d;
  d.generator = "box";
  d.size = {2, 1, 4};
  d.offset = {0, 3, 0};
  d.rotation = {0, 90, 0};
  d.color = Color::Red();
  // The box goes to slot 1 while the part keeps the default of 0, so the result must have both
  // slots, although the box is built from the outer description.
  d.submesh = 1;
  meshgen::MeshDesc part;
  part.generator = "cylinder";
  part.radius = 0.5f;
  part.height = 1;
  part.axis = "x";
  // The part does not turn with the box. A quarter turn about y would carry it from x = 5 to a
  // distance of 5 along z, and the checks of x and z below would fail.
  part.offset = {5, 0, 0};
  d.parts.push_back(part);
  std::string error;
  const MeshPtr m = meshgen::Build(d, &error);
  ASSERT_TRUE(m) << error;
  ExpectSound(*m, "described");
  // The box turned a quarter about y lies along x, raised by 3; the cylinder sits at x = 5.
  const Bounds b = m->GetBounds();
  EXPECT_NEAR(b.Min().x, -2, 1e-4f);
  EXPECT_NEAR(b.Max().x, 5.5f, 1e-4f);
  EXPECT_NEAR(b.Max().y, 3.5f, 1e-4f);
  EXPECT_NEAR(b.Min().z, -1, 1e-4f);
  EXPECT_EQ(m->SubMeshCount(), 2);
  EXPECT_EQ(m->Indices(1).size(), 36u);  // the box in slot 1
  EXPECT_GT(m->Indices(0).size(), 0u);   // the part in slot 0
  // Once one piece has a colour, every vertex needs one, so the part's vertices are filled with
  // white.
  EXPECT_EQ(m->Colors().size(), m->Vertices().size());
  EXPECT_EQ(m->Colors()[0], Color::Red());
  EXPECT_EQ(m->Colors().back(), Color::White());  // the part has no colour of its own
  EXPECT_EQ(ClosedFault(*m), "");                 // two closed solids
  // The box alone holds 8. A cylinder turned inside out would subtract its volume and bring the
  // sum below that, so this needs both solids to face outwards.
  EXPECT_GT(SignedVolume(*m), 8);
}

using MeshFilesTest = WithTempContent<EngineTest>;
using MeshFiles = MeshFilesTest;

TEST_F(MeshFiles, GoodFilesLoadAndBadOnesGiveOneClearError) {
  content.Write("meshes/good.json",
                R"({"type": "Mesh", "generator": "roundedBox", "size": [2, 1, 4], "radius": 0.1})");
  auto good = engine->Assets().Load<Mesh>("meshes/good.json");
  ASSERT_TRUE(good);
  ExpectSound(*good, "good.json");
  EXPECT_EQ(good->Path(), "meshes/good.json");
  EXPECT_NEAR(good->GetBounds().Size().z, 4, 1e-4f);

  struct Case {
    const char* file;
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"unknown.json", R"({"type": "Mesh", "generator": "cone"})", "cone"},
      {"nothing.json", R"({"type": "Mesh"})", "generator"},
      {"short_profile.json", R"({"type": "Mesh", "generator": "loft", "profile": [[0, 0], [1, 0]],
                                 "stations": [{"z": 0}, {"z": 1}]})",
       "profile"},
      {"one_station.json", R"({"type": "Mesh", "generator": "loft", "profile": [[0, 0], [1, 0], [0, 1]],
                                "stations": [{"z": 0}]})",
       "stations"},
      {"bad_part.json",
       R"({"type": "Mesh", "generator": "box", "parts": [{"generator": "box"}, {"generator": "tube"}]})",
       "tube"},
      {"wrong_type.json", R"({"type": "Mesh", "generator": "sphere", "radius": "large"})", "radius"},
      {"bad_point.json", R"({"type": "Mesh", "generator": "extrude", "profile": [[0, 0], [1], [0, 1]]})",
       "profile"},
      {"malformed.json", R"({"type": "Mesh", "generator": "box",)", "malformed"},
      // Sizes and counts beyond the limits: refused before any memory is asked for (these
      // took gigabytes or overflowed an int).
      {"huge_rounded.json", R"({"type": "Mesh", "generator": "roundedBox", "segments": 100000})",
       "\"segments\" is 100000; it must be from 0 to 512"},
      {"huge_cylinder.json", R"({"type": "Mesh", "generator": "cylinder", "segments": 2000000000})",
       "\"segments\""},
      {"negative_segments.json", R"({"type": "Mesh", "generator": "cylinder", "segments": -5})",
       "\"segments\" is -5"},
      {"huge_sphere.json", R"({"type": "Mesh", "generator": "sphere", "rings": 100000})", "\"rings\""},
      {"huge_plane.json", R"({"type": "Mesh", "generator": "plane", "subdivisions": 65536})",
       "\"subdivisions\""},
      {"many_spokes.json", R"({"type": "Mesh", "generator": "wheel", "spokes": 100000})", "\"spokes\""},
      {"wide_box.json", R"({"type": "Mesh", "generator": "box", "size": [1e9, 1, 1]})",
       "\"size\" is 1000000000; it must be from 0 to 10000"},
      {"negative_radius.json", R"({"type": "Mesh", "generator": "sphere", "radius": -1})",
       "\"radius\" is -1"},
      {"far_offset.json", R"({"type": "Mesh", "generator": "box", "offset": [0, 1e7, 0]})", "\"offset\""},
      {"round_wheel.json", R"({"type": "Mesh", "generator": "wheel", "sidewallRound": 3})",
       "\"sidewallRound\""},
      {"big_submesh.json", R"({"type": "Mesh", "generator": "box", "submesh": 100000})", "\"submesh\""},
      {"deep_part.json", R"({"type": "Mesh", "generator": "box", "parts": [{"generator": "box",
                              "parts": [{"generator": "sphere", "radius": 1e6}]}]})",
       "\"radius\" is 1000000"},
      // Each count within its limit, but together too many vertices.
      {"dense_parts.json", R"({"type": "Mesh", "parts": [{"generator": "roundedBox", "segments": 400},
                                                    {"generator": "roundedBox", "segments": 400}]})",
       "more than 4194304 vertices"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string("meshes/") + c.file;
    content.Write(path, c.text);
    // A new capture for each case, so the count below covers the messages of this load only.
    LogCapture logs;
    EXPECT_FALSE(engine->Assets().Load<Mesh>(path)) << c.file;
    std::string said;
    for (const LogLine& l : logs.Lines()) said += l.text + "\n";
    // Exactly one error: the layers a failure passes through on its way up must not each report it
    // again. The collected log text is printed when the count is off.
    EXPECT_EQ(logs.Count(LogLevel::Error, ""), 1) << c.file << ":\n" << said;
    EXPECT_TRUE(logs.Contains(LogLevel::Error, path)) << c.file << " names the file:\n" << said;
    EXPECT_TRUE(logs.Contains(LogLevel::Error, c.says)) << c.file << " says what is wrong:\n" << said;
  }
}

TEST(MeshDescriptions, KeysDifferExactlyWhenTheDescriptionsDo) {
  meshgen::MeshDesc base;
  base.generator = "loft";
  base.profile = {{0, 0}, {1, 0}, {0, 1}};
  base.stations.resize(2);
  base.stations[1].z = 2;
  meshgen::MeshDesc part;
  part.generator = "box";
  base.parts = {part, part};
  const std::string key = meshgen::DescKey(base);
  // A copy has its strings and lists at other addresses, so equal keys show that the key depends
  // on contents only.
  EXPECT_EQ(meshgen::DescKey(meshgen::MeshDesc(base)), key);

  using Change = std::function<void(meshgen::MeshDesc&)>;
  // Each entry changes one thing in a fresh copy of base. The float moves by the smallest possible
  // step, which a key written with rounded numbers would miss, and -0.0 compares equal to 0.0 yet
  // must give another key, so the key has to follow the exact bits.
  const std::pair<const char*, Change> changes[] = {
      {"generator", [](meshgen::MeshDesc& d) { d.generator = "extrude"; }},
      {"name", [](meshgen::MeshDesc& d) { d.name = "Body"; }},
      {"a float", [](meshgen::MeshDesc& d) { d.radius = std::nextafter(d.radius, 1.0f); }},
      {"signed zero", [](meshgen::MeshDesc& d) { d.offset.y = -0.0f; }},
      {"an int", [](meshgen::MeshDesc& d) { d.segments = 1; }},
      {"a flag", [](meshgen::MeshDesc& d) { d.smooth = false; }},
      {"a colour", [](meshgen::MeshDesc& d) { d.color.a = 1; }},
      {"a profile point", [](meshgen::MeshDesc& d) { d.profile[2].x = 0.5f; }},
      {"one more profile point",
       [](meshgen::MeshDesc& d) {
         d.profile.push_back({0, 0});
       }},
      {"a station", [](meshgen::MeshDesc& d) { d.stations[0].offsetY = 1; }},
      {"a part's field", [](meshgen::MeshDesc& d) { d.parts[1].size.z = 3; }},
      {"a part of a part", [](meshgen::MeshDesc& d) { d.parts[0].parts.push_back({}); }},
      {"one part fewer", [](meshgen::MeshDesc& d) { d.parts.pop_back(); }},
      // The same text moved between neighbouring strings must not give the same bytes.
      {"text moved between fields",
       [](meshgen::MeshDesc& d) {
         // Simply joined, "loft" with an empty name and "lof" with "t" would read the same. The
         // key has to record where each string ends.
         d.generator = "lof";
         d.name = "t";
       }},
  };
  for (const auto& [what, change] : changes) {
    meshgen::MeshDesc d = base;
    change(d);
    EXPECT_NE(meshgen::DescKey(d), key) << what;
  }
}

// GoogleTest names a suite after its fixture class, so this empty subclass gives the sharing tests
// a name of their own with the same setup.
class GeneratedMeshSharing : public MeshFilesTest {};

TEST_F(GeneratedMeshSharing, FiltersWithEqualDescriptionsShareOneMeshUntilOneTakesItsOwn) {
  content.Write("templates/pair.json", R"({"type": "Template", "root": {"name": "Pair", "children": [
      {"name": "A", "components": [{"type": "MeshFilter", "Generate": {"generator": "roundedBox", "size": [1, 2, 3], "segments": 3}}]},
      {"name": "B", "components": [{"type": "MeshFilter", "Generate": {"generator": "roundedBox", "size": [1, 2, 3], "segments": 3}}]},
      {"name": "C", "components": [{"type": "MeshFilter", "Generate": {"generator": "roundedBox", "size": [1, 2, 3], "segments": 4}}]}]}})");
  auto t = engine->Assets().Load<Template>("templates/pair.json");
  ASSERT_TRUE(t);
  Object* first = Instantiate(*t, Vec3(), Quat::Identity());
  Object* second = Instantiate(*t, Vec3(5, 0, 0), Quat::Identity());
  // The lambda follows the result of Find without a check, so the name must be one of the
  // template's children.
  auto filter = [](Object* root, const char* name) {
    return root->transform().Find(name)->object().GetComponent<MeshFilter>();
  };
  std::shared_ptr<Mesh> shared = filter(first, "A")->SharedMesh();
  ASSERT_TRUE(shared);
  EXPECT_EQ(filter(first, "B")->SharedMesh(), shared);
  EXPECT_EQ(filter(second, "A")->SharedMesh(), shared);
  EXPECT_NE(filter(first, "C")->SharedMesh(), shared) << "another segment count";
  // The finer mesh is shared as well, and across instances: what counts is an equal description,
  // not a common parent.
  EXPECT_EQ(filter(second, "C")->SharedMesh(), filter(first, "C")->SharedMesh());
  EXPECT_FALSE(filter(first, "A")->HasOwnCopy());

  // A filter that changes its mesh works on its own copy; the others keep the shared one.
  const std::vector<Vec3> original = shared->Vertices();
  // GetMesh, unlike SharedMesh, is the call that gives the filter its own copy. It has to come
  // after the HasOwnCopy check above, which looks at filters that have only been read.
  std::shared_ptr<Mesh> own = filter(second, "A")->GetMesh();
  ASSERT_NE(own, shared);
  own->SetVertices(std::vector<Vec3>(original.size(), Vec3(1, 1, 1)));
  EXPECT_EQ(shared->Vertices(), original);
  EXPECT_EQ(filter(first, "B")->SharedMesh(), shared);

  // The mesh lives as long as some filter shows it, and is built anew after that.
  std::weak_ptr<Mesh> gone = shared;
  const uint64_t oldId = shared->Id();
  Destroy(first);
  Destroy(second);
  // The frame lets the destruction of both instances run its course, and with it the release of
  // the mesh by their filters.
  engine->RunFrame(0.02f);
  own.reset();
  // The test's own pointer has to go too before the check, or it would keep the mesh alive by
  // itself.
  shared.reset();
  EXPECT_TRUE(gone.expired());
  Object* third = Instantiate(*t, Vec3(), Quat::Identity());
  ASSERT_TRUE(filter(third, "A")->SharedMesh());
  // The new id shows that the mesh was really built again, and the equal vertices that the same
  // description gives the same shape.
  EXPECT_NE(filter(third, "A")->SharedMesh()->Id(), oldId);
  EXPECT_EQ(filter(third, "A")->SharedMesh()->Vertices(), original);
}

/// Every mesh description the game's content carries ("Generate" of a MeshFilter) builds a
/// sound mesh whose front faces agree with its normals.
TEST_F(MeshFiles, EveryGeneratedMeshInTheContentIsSound) {
  namespace fs = std::filesystem;
  // Counts the descriptions and also numbers the files written for them, so each one is loaded
  // from a path of its own.
  int found = 0;
  // A std::function, because the lambda has to call itself by name. The where argument carries the
  // source file down the recursion for the failure messages.
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                            const std::string& where) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        // A match is not searched any further: its nested parts belong to the description and are
        // built along with it.
        if (it.key() == "Generate" && it.value().is_object()) {
          nlohmann::json asset = it.value();
          // The type key is what makes the block a Mesh asset file; inside a MeshFilter it stands
          // without one.
          asset["type"] = "Mesh";
          const std::string path = "generated/" + std::to_string(found++) + ".json";
          content.Write(path, asset.dump());
          std::string error;
          auto a = engine->Assets().TryLoad(path, error);
          // The cast gives null both when the load failed and when it returned some other kind of
          // asset, so one check covers both.
          auto m = std::dynamic_pointer_cast<Mesh>(a);
          if (!m) {
            ADD_FAILURE() << where << ": " << error;
            // A description that fails is reported and the walk goes on, so a single run lists all
            // the bad ones.
            continue;
          }
          ExpectSound(*m, where + " " + it.value().dump().substr(0, 120));
        } else {
          walk(it.value(), where);
        }
      }
    } else if (j.is_array()) {
      for (const auto& e : j) walk(e, where);
    }
  };
  for (const auto& entry : fs::recursive_directory_iterator(WF_CONTENT_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    // The last two arguments turn exceptions off and allow comments. A file that cannot be parsed
    // comes back as a discarded value and is passed over, since this test is about meshes and not
    // about JSON syntax.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false, true);
    if (j.is_discarded()) continue;
    walk(j, entry.path().lexically_relative(WF_CONTENT_DIR).string());
  }
  // Guards against passing on nothing, as would happen if the directory held no content or the key
  // were renamed.
  EXPECT_GT(found, 10);
}

}  // namespace
}  // namespace wf::test
