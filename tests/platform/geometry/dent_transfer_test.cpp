#include "platform/geometry/dent_transfer.h"

#include <gtest/gtest.h>

#include "platform/geometry/mesh_generators.h"

namespace wf::test {
namespace {

// A fine rounded box and its one-segment version: every coarse vertex sits on a fine one, so
// at rest the coarse shape comes back unchanged, each corner keeping its own face's normal.
struct Panel {
  std::shared_ptr<Mesh> full = meshgen::RoundedBox({1.6f, 0.5f, 1.2f}, 0.06f, 9);
  std::shared_ptr<Mesh> coarse = meshgen::RoundedBox({1.6f, 0.5f, 1.2f}, 0.06f, 1);
  DentTransfer transfer{*coarse, *full};
};

TEST(DentTransfer, UndentedMeshGivesTheCoarseShapeBack) {
  Panel p;
  Mesh out(*p.coarse);
  ASSERT_TRUE(p.transfer.Apply(*p.coarse, *p.full, *p.full, out));
  const auto& v = out.Vertices();
  const auto& n = out.Normals();
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_LT((v[i] - p.coarse->Vertices()[i]).Magnitude(), 1e-5f) << i;
    EXPECT_GT(Vec3::Dot(n[i], p.coarse->Normals()[i]), 0.99f) << i;
  }
}

// A corner of the fine mesh bent upwards moves the coarse vertices there by as much (and the
// bounds with them) and leaves the rest of the shape alone.
TEST(DentTransfer, DentsMoveTheCoarseVerticesAtTheirPlace) {
  Panel p;
  Mesh dented(*p.full);
  const Vec3 corner{0.8f, 0.25f, 0.6f};
  const Vec3 push{0, 0.1f, 0};
  auto v = dented.Vertices();
  for (Vec3& x : v)
    if ((x - corner).Magnitude() < 0.3f) x += push;
  dented.SetVertices(v);
  dented.RecalculateNormals();
  Mesh out(*p.coarse);
  ASSERT_TRUE(p.transfer.Apply(*p.coarse, *p.full, dented, out));
  int moved = 0;
  for (size_t i = 0; i < out.Vertices().size(); ++i) {
    const Vec3 rest = p.coarse->Vertices()[i];
    const Vec3 now = out.Vertices()[i];
    if ((rest - corner).Magnitude() < 0.25f) {
      EXPECT_LT((now - (rest + push)).Magnitude(), 1e-5f) << i;
      ++moved;
    } else if ((rest - corner).Magnitude() > 0.35f) {
      EXPECT_LT((now - rest).Magnitude(), 1e-5f) << i;
    }
  }
  EXPECT_GT(moved, 3);
  EXPECT_NEAR(out.GetBounds().Max().y, 0.35f, 1e-4f);
}

TEST(DentTransfer, RefusesMeshesItWasNotMadeFor) {
  Panel p;
  auto other = meshgen::RoundedBox({1, 1, 1}, 0.1f, 4);
  Mesh out(*p.coarse);
  const auto before = out.Vertices();
  EXPECT_FALSE(p.transfer.Apply(*p.coarse, *p.full, *other, out));
  EXPECT_FALSE(p.transfer.Apply(*other, *p.full, *p.full, out));
  EXPECT_EQ(out.Vertices(), before);
  EXPECT_FALSE(DentTransfer{}.Fits(*p.coarse, *p.full));
}

}  // namespace
}  // namespace wf::test
