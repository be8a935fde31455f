// Which draw items the backend draws together: plain data in, batches out, no GL.
#include "platform/render/draw_batching.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/geometry/mesh.h"
#include "platform/geometry/mesh_generators.h"

namespace wf {
namespace {

struct Scene {
  std::shared_ptr<Mesh> box = meshgen::Box({1, 1, 1});
  std::shared_ptr<Mesh> other = meshgen::Box({2, 1, 1});
  Material lit, unlit, glass;
  FrameData f;
  Scene() {
    unlit.unlit = true;
    glass.blend = BlendMode::Transparent;
  }
  uint32_t Add(const Mesh* mesh, const Material* m, Vec3 at) {
    DrawItem d;
    d.mesh = mesh;
    d.material = m;
    d.model = Mat4::Translate(at);
    d.bounds = Bounds(at, {1, 1, 1});
    f.items.push_back(d);
    return static_cast<uint32_t>(f.items.size() - 1);
  }
  void AddLight(Vec3 at, float range) {
    LightItem l;
    l.position = at;
    l.range = range;
    f.lights.push_back(l);
  }
  std::vector<uint32_t> All() const {
    std::vector<uint32_t> v(f.items.size());
    for (uint32_t i = 0; i < v.size(); ++i) v[i] = i;
    return v;
  }
};

TEST(DrawBatching, EqualPartsMeetAndTheirLightsStayWithinTheLimit) {
  Scene s;
  // Three copies of one part far apart, each in reach of its own two lights, and another part.
  for (int i = 0; i < 3; ++i) {
    s.Add(s.box.get(), &s.lit, {i * 50.0f, 0, 0});
    s.AddLight({i * 50.0f, 2, 0}, 5);
    s.AddLight({i * 50.0f, -2, 0}, 5);
  }
  s.Add(s.other.get(), &s.lit, {0, 0, 0});
  // Room for every light: one batch of the three copies with all six lights, one of the other.
  BatchPlan plan = PlanBatches(s.f, s.All(), 16, false);
  ASSERT_EQ(plan.batches.size(), 2u);
  const DrawBatch& copies = plan.batches[0].count == 3 ? plan.batches[0] : plan.batches[1];
  EXPECT_EQ(copies.count, 3u);
  EXPECT_EQ(copies.lights.size(), 6u);
  // Room for four: two copies share a list, the third draws apart.
  plan = PlanBatches(s.f, s.All(), 4, false);
  EXPECT_EQ(plan.batches.size(), 3u);
  for (const DrawBatch& b : plan.batches) EXPECT_LE(b.lights.size(), 4u);
  // A copy reached by more lights than the limit keeps its own strongest and draws alone.
  plan = PlanBatches(s.f, s.All(), 1, false);
  EXPECT_EQ(plan.batches.size(), 4u);
  for (const DrawBatch& b : plan.batches) EXPECT_LE(b.lights.size(), 1u);
}

TEST(DrawBatching, UnlitPartsIgnoreLightsAndBlendedOnesKeepTheirOrder) {
  Scene s;
  for (int i = 0; i < 4; ++i) {
    s.Add(s.box.get(), &s.unlit, {i * 3.0f, 0, 0});
    s.AddLight({i * 3.0f, 1, 0}, 5);
  }
  BatchPlan plan = PlanBatches(s.f, s.All(), 1, false);
  ASSERT_EQ(plan.batches.size(), 1u);
  EXPECT_EQ(plan.batches[0].count, 4u);
  EXPECT_TRUE(plan.batches[0].lights.empty());

  // Back to front: glass, glass, other glass, glass. Only the first two may merge.
  Scene t;
  const uint32_t a = t.Add(t.box.get(), &t.glass, {0, 0, 30});
  const uint32_t b = t.Add(t.box.get(), &t.glass, {0, 0, 20});
  const uint32_t c = t.Add(t.other.get(), &t.glass, {0, 0, 10});
  const uint32_t d = t.Add(t.box.get(), &t.glass, {0, 0, 5});
  plan = PlanBatches(t.f, {a, b, c, d}, 16, true);
  ASSERT_EQ(plan.batches.size(), 3u);
  EXPECT_EQ(plan.batches[0].count, 2u);
  EXPECT_EQ(plan.order, (std::vector<uint32_t>{a, b, c, d}));
}

// Far panes of one glass trade places to share draws; near ones and other looks hold theirs.
TEST(DrawBatching, FarPanesOfOneGlassGroupByMesh) {
  Scene s;
  Material smoke = s.glass;
  smoke.color = Color(0.2f, 0.2f, 0.2f, 0.5f);
  const uint32_t a = s.Add(s.box.get(), &s.glass, {0, 0, 90});
  const uint32_t b = s.Add(s.other.get(), &s.glass, {0, 0, 80});
  const uint32_t c = s.Add(s.box.get(), &s.glass, {0, 0, 70});
  const uint32_t d = s.Add(s.other.get(), &smoke, {0, 0, 60});  // another look
  const uint32_t e = s.Add(s.box.get(), &s.glass, {0, 0, 50});
  const uint32_t g = s.Add(s.other.get(), &s.glass, {0, 0, 8});  // near
  const uint32_t h = s.Add(s.box.get(), &s.glass, {0, 0, 5});    // near
  std::vector<uint32_t> order{a, b, c, d, e, g, h};
  GroupFarBlended(s.f, order, {true, true, true, true, true, false, false});
  ASSERT_EQ(order.size(), 7u);
  // a and c (one mesh) now meet; the run ends at the other look.
  EXPECT_EQ(order[3], d);
  EXPECT_EQ(order[4], e);
  EXPECT_EQ((std::vector<uint32_t>{order[5], order[6]}), (std::vector<uint32_t>{g, h}));
  const bool acTogether = (order[0] == a && order[1] == c) || (order[1] == a && order[2] == c);
  EXPECT_TRUE(acTogether) << order[0] << order[1] << order[2];
  // [a c] [b d] (one mesh, colours per copy, still in order) [e] [g] [h].
  EXPECT_EQ(PlanBatches(s.f, order, 16, true).batches.size(), 5u);
}

}  // namespace
}  // namespace wf
