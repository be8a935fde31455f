// Terrain height fields and alpha maps, as ground surfaces and physics read them: heights and
// normals against known height maps, and the mapping between world points and alpha-map cells.
#include "platform/render/terrain.h"

#include <cmath>
#include <functional>

#include "platform/geometry/mesh.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

class TerrainTest : public EngineTest {
 protected:
  /// A terrain at `origin` with heights h(u, v) for u, v in 0..1 across x and z. The fields
  /// are set before Awake, as a scene file would set them.
  Terrain* Make(const Vec3& origin, const Vec3& size, int res, const std::function<float(float, float)>& h,
                int layers = 1, int alphaRes = 8) {
    Object* o = CreateObject("Terrain");
    o->SetActive(false);
    o->transform().SetPosition(origin);
    Terrain* t = o->AddComponent<Terrain>();
    t->size = size;
    t->heightmapResolution = res;
    t->alphamapResolution = alphaRes;
    t->heights.resize(static_cast<size_t>(res) * res);
    for (int z = 0; z < res; ++z)
      for (int x = 0; x < res; ++x) t->heights[z * res + x] = h(float(x) / (res - 1), float(z) / (res - 1));
    t->layers.assign(layers, TerrainLayer{});
    o->SetActive(true);
    return t;
  }
};

void ExpectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_F(TerrainTest, HeightsAndNormalsMatchKnownSurfaces) {
  const Vec3 origin{100, 3, -50};
  const Vec3 size{40, 10, 20};
  struct Case {
    const char* name;
    std::function<float(float, float)> h;
    std::function<float(float, float)> height;  // metres at local x, z
    Vec3 normal;
  };
  const float sx = 10.0f / 40.0f, sz = 10.0f / 20.0f;  // rise per metre of the slopes
  const Case cases[] = {
      {"flat at half height",
       [](float, float) { return 0.5f; },
       [](float, float) { return 5.0f; },
       {0, 1, 0}},
      {"slope up along x", [](float u, float) { return u; }, [&](float x, float) { return x * sx; },
       Vec3{-sx, 1, 0}.Normalized()},
      {"slope up along z", [](float, float v) { return v; }, [&](float, float z) { return z * sz; },
       Vec3{0, 1, -sz}.Normalized()},
      {"slope down along x", [](float u, float) { return 1 - u; },
       [&](float x, float) { return 10 - x * sx; }, Vec3{sx, 1, 0}.Normalized()},
  };
  // Inside, on grid lines and between them, and on the edges and corners.
  const Vec2 points[] = {{20, 10}, {13.3f, 7.7f}, {0.2f, 19.9f}, {5, 5}, {0, 0}, {40, 20}, {0, 20}, {40, 7}};
  for (const Case& c : cases) {
    Terrain* t = Make(origin, size, 9, c.h);
    for (const Vec2& p : points) {
      const std::string where =
          std::string(c.name) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y);
      const Vec3 w = origin + Vec3{p.x, 0, p.y};
      EXPECT_NEAR(t->SampleHeight(w), c.height(p.x, p.y), 1e-3f) << where;
      ExpectNear(t->NormalAt(w), c.normal, 1e-3f, where);
    }
    t->object().SetActive(false);
  }
}

TEST_F(TerrainTest, HeightsBetweenGridPointsAreBilinearAndOutsideClampToTheEdge) {
  // A single raised grid point in the middle of a 3 x 3 map.
  Terrain* t =
      Make({}, {10, 4, 10}, 3, [](float u, float v) { return u == 0.5f && v == 0.5f ? 1.0f : 0.0f; });
  struct Case {
    Vec3 at;
    float height;
  };
  const Case cases[] = {
      {{5, 0, 5}, 4},                          // on the peak
      {{2.5f, 0, 5}, 2},                       // half way down along x
      {{5, 0, 7.5f}, 2},                       // half way down along z
      {{2.5f, 0, 2.5f}, 1},                    // bilinear: a quarter of the peak
      {{0, 0, 0}, 0},       {{-20, 0, 5}, 0},  // beyond the left edge: the edge height
      {{5, 0, 30}, 0},      {{5, 50, 5}, 4},   // the query's own height does not matter
  };
  for (const Case& c : cases) EXPECT_NEAR(t->SampleHeight(c.at), c.height, 1e-4f) << c.at.x << ", " << c.at.z;
  // The draw mesh follows the same heights.
  const Mesh* m = t->DrawMesh();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->VertexCount(), 9);
  EXPECT_NEAR(m->GetBounds().Max().y, 4, 1e-5f);
  EXPECT_NEAR(m->Vertices()[4].y, 4, 1e-5f);
}

TEST_F(TerrainTest, HeightsOfTheWrongSizeAreRefusedAndTheSurfaceStaysSound) {
  Terrain* t = Make({}, {10, 4, 10}, 5, [](float, float) { return 0.25f; });
  t->SetHeights(std::vector<float>(7, 1.0f));
  EXPECT_NEAR(t->SampleHeight({5, 0, 5}), 1.0f, 1e-5f);
  t->SetHeights(std::vector<float>(25, 0.5f));
  EXPECT_NEAR(t->SampleHeight({5, 0, 5}), 2.0f, 1e-5f);
}

TEST_F(TerrainTest, AlphamapCellsRoundTripThroughWorldPoints) {
  const Vec3 origin{-10, 2, 30};
  Terrain* t = Make(
      origin, {64, 8, 32}, 5, [](float u, float) { return u; }, 2, 16);
  const Vec2 cell = t->AlphamapCellSize();
  EXPECT_NEAR(cell.x, 4, 1e-5f);
  EXPECT_NEAR(cell.y, 2, 1e-5f);
  struct Cell {
    int x, z;
  };
  const Cell cells[] = {{0, 0}, {15, 15}, {0, 15}, {15, 0}, {7, 3}};
  for (const Cell& c : cells) {
    const Vec3 w = t->AlphamapToWorld(c.x, c.z);
    // The centre of the cell, on the surface.
    EXPECT_NEAR(w.x, origin.x + (c.x + 0.5f) * 4, 1e-4f);
    EXPECT_NEAR(w.z, origin.z + (c.z + 0.5f) * 2, 1e-4f);
    EXPECT_NEAR(w.y, origin.y + t->SampleHeight(w), 1e-4f);
    const Vec2 back = t->WorldToAlphamap(w);
    EXPECT_NEAR(back.x, c.x + 0.5f, 1e-4f);
    EXPECT_NEAR(back.y, c.z + 0.5f, 1e-4f);
    EXPECT_EQ(static_cast<int>(std::floor(back.x)), c.x);
    EXPECT_EQ(static_cast<int>(std::floor(back.y)), c.z);
  }
  // Corners of the terrain and points outside it.
  struct Corner {
    Vec3 world;
    Vec2 expected;
  };
  const Corner corners[] = {
      {origin, {0, 0}},
      {origin + Vec3{64, 0, 32}, {16, 16}},
      {origin + Vec3{64, 0, 0}, {16, 0}},
      {origin + Vec3{-8, 0, 40}, {-2, 20}},
  };
  for (const Corner& c : corners) {
    const Vec2 a = t->WorldToAlphamap(c.world);
    EXPECT_NEAR(a.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(a.y, c.expected.y, 1e-4f);
  }
}

TEST_F(TerrainTest, AlphamapWeightsAreReadAndWrittenPerCell) {
  Terrain* t = Make(
      {}, {16, 4, 16}, 5, [](float, float) { return 0.0f; }, 3, 4);
  ASSERT_EQ(t->AlphamapLayers(), 3);
  // Painted from the surface: flat and low ground is all layer 0.
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 4; ++x) {
      const std::vector<float> w = t->GetAlphamap(x, z);
      ASSERT_EQ(w.size(), 3u);
      EXPECT_NEAR(w[0], 1, 1e-5f);
      EXPECT_NEAR(w[1] + w[2], 0, 1e-5f);
    }
  t->SetAlphamap(2, 1, {0.25f, 0.5f, 0.25f});
  EXPECT_EQ(t->GetAlphamap(2, 1), (std::vector<float>{0.25f, 0.5f, 0.25f}));
  EXPECT_EQ(t->GetAlphamap(1, 2), (std::vector<float>{1, 0, 0}));  // x and z are not swapped
  // Fewer weights than layers change only the ones given.
  t->SetAlphamap(0, 0, {0.5f});
  EXPECT_EQ(t->GetAlphamap(0, 0), (std::vector<float>{0.5f, 0, 0}));
  // Cells outside: reads clamp into the map, writes are ignored.
  t->SetAlphamap(3, 3, {0, 0, 1});
  struct Case {
    int x, z;
    std::vector<float> expected;
  };
  const Case reads[] = {{-1, -1, {0.5f, 0, 0}}, {4, 4, {0, 0, 1}}, {99, 1, {1, 0, 0}}, {2, -5, {1, 0, 0}}};
  for (const Case& c : reads) EXPECT_EQ(t->GetAlphamap(c.x, c.z), c.expected) << c.x << ", " << c.z;
  const std::vector<float> before = t->alphamaps;
  for (const Case& c : std::vector<Case>{{-1, 0, {}}, {4, 0, {}}, {0, 4, {}}, {0, -1, {}}})
    t->SetAlphamap(c.x, c.z, {0, 1, 0});
  EXPECT_EQ(t->alphamaps, before);
}

TEST_F(TerrainTest, PaintedWeightsFollowSlopeAndHeight) {
  // Left half flat and low, right half a steep climb to the top.
  Terrain* t = Make(
      {}, {20, 20, 20}, 21, [](float u, float) { return u < 0.5f ? 0.0f : (u - 0.5f) * 2; }, 3, 10);
  const std::vector<float> flat = t->GetAlphamap(1, 5), steepHigh = t->GetAlphamap(9, 5);
  EXPECT_NEAR(flat[0], 1, 1e-5f);
  EXPECT_NEAR(steepHigh[0], 0, 1e-5f);
  EXPECT_GT(steepHigh[1], 0.25f);
  EXPECT_GT(steepHigh[2], 0.25f);
  for (int z = 0; z < 10; ++z)
    for (int x = 0; x < 10; ++x) {
      float sum = 0;
      for (float w : t->GetAlphamap(x, z)) {
        EXPECT_GE(w, 0);
        sum += w;
      }
      EXPECT_NEAR(sum, 1, 1e-5f);  // shares of the cell
    }
}

}  // namespace
}  // namespace wf::test
