// Which mesh filters offer a coarser shape for far views, and when they stop offering it.
#include <cstdlib>

#include "platform/scene/asset_store.h"
#include "platform/scene/template.h"
#include "render_fixture.h"

namespace wf::test {
namespace {

using FarMesh = WithTempContent<RenderScene>;
using FarMeshPixels = WithTempContent<RenderScene>;  // draws through GL

TEST_F(FarMesh, GeneratedPartsShareOneFarShapeUntilTheyAreDented) {
  content.Write("templates/panel.json", R"({ "type": "Template", "root": { "name": "Panel", "components": [
      { "type": "MeshFilter", "Generate": { "generator": "roundedBox", "size": [1.6, 0.5, 1.2],
        "radius": 0.06, "segments": 9 } },
      { "type": "MeshRenderer" } ] } })");
  auto tmpl = engine->Assets().Load<Template>("templates/panel.json");
  ASSERT_TRUE(tmpl);
  Object* first = Instantiate(*tmpl);
  Object* second = Instantiate(*tmpl);  // its mesh comes from the cache
  Object* copy = Instantiate(*first);   // brings the built mesh along
  ASSERT_TRUE(first && second && copy);
  auto far = [](Object* o) { return o->GetComponent<MeshFilter>()->FarMesh(); };
  const Mesh* shape = far(first);
  ASSERT_NE(shape, nullptr);
  EXPECT_LT(shape->TriangleCount() * 4, first->GetComponent<MeshFilter>()->SharedMesh()->TriangleCount());
  EXPECT_EQ(far(second), shape);
  EXPECT_EQ(far(copy), shape);

  // An own copy still has the shared shape until it changes; a dented one gets a coarse
  // shape of its own that carries the dent, and follows later dents.
  MeshFilter* dented = second->GetComponent<MeshFilter>();
  auto mesh = dented->GetMesh();
  EXPECT_EQ(far(second), shape);
  // A corner pushed down: every vertex at that spot (one per face) goes, as a crash moves them.
  auto v = mesh->Vertices();
  Vec3 corner = v[0];
  auto push = [&](float dy) {
    for (Vec3& p : v)
      if ((p - corner).Magnitude() < 1e-6f) p.y += dy;
    corner.y += dy;
    mesh->SetVertices(v);
  };
  push(-0.2f);
  const Mesh* own = far(second);
  ASSERT_NE(own, nullptr);
  const Mesh* ownShadow = dented->ShadowMesh();
  ASSERT_NE(ownShadow, nullptr);
  EXPECT_NE(ownShadow, first->GetComponent<MeshFilter>()->ShadowMesh());
  EXPECT_LT(ownShadow->GetBounds().Min().y,
            first->GetComponent<MeshFilter>()->ShadowMesh()->GetBounds().Min().y - 0.1f);
  EXPECT_NE(own, shape);
  EXPECT_EQ(own->TriangleCount(), shape->TriangleCount());
  EXPECT_LT((own->Vertices()[0] - (shape->Vertices()[0] + Vec3{0, -0.2f, 0})).Magnitude(), 1e-5f);
  EXPECT_EQ(own->Vertices()[5], shape->Vertices()[5]);
  push(-0.1f);
  EXPECT_EQ(far(second), own);
  EXPECT_NEAR(own->Vertices()[0].y, shape->Vertices()[0].y - 0.3f, 1e-5f);
  EXPECT_EQ(far(first), shape);
  // A mesh of another vertex count set into the copy is no longer the described shape.
  mesh->SetVertices(std::vector<Vec3>(v.begin(), v.end() - 1));
  EXPECT_EQ(far(second), nullptr);

  // A mesh set by code is no longer the described one.
  first->GetComponent<MeshFilter>()->SetSharedMesh(meshgen::RoundedBox({1, 1, 1}, 0.1f, 9));
  EXPECT_EQ(far(first), nullptr);
}

// The shadow map takes a caster's shadow shape (a plain box for a rounded one): its rounded
// edges are far under a texel, so the picture is the one the full shape casts, for a
// fraction of the triangles.
TEST_F(FarMeshPixels, ShadowsAreCastWithTheCheapShapeAndLookTheSame) {
  RenderSystem& rs = AddRenderer(true, false, 200, 150);
  if (!rs.HasWindow()) GTEST_SKIP() << "no GL context here";
  content.Write("templates/block.json", R"({ "type": "Template", "root": { "name": "Block", "components": [
      { "type": "MeshFilter", "Generate": { "generator": "roundedBox", "size": [1, 1, 1],
        "radius": 0.08, "segments": 9 } },
      { "type": "MeshRenderer" } ] } })");
  auto tmpl = engine->Assets().Load<Template>("templates/block.json");
  ASSERT_TRUE(tmpl);
  Camera* cam = AddCamera({0.3f, 3.5f, -5}, {35, 0, 0});
  cam->clearFlags = CameraClear::SolidColor;
  AddLight(LightType::Directional, {}, {30, 60, 0}, Color::White(), 1.5f);
  AddMesh(meshgen::Plane({200, 200}, 1, 1), {}, Color(0.8f, 0.8f, 0.8f));
  Object* block = Instantiate(*tmpl, Vec3{0, 0.5f, 1.2f}, Quat::Identity());
  ASSERT_TRUE(block);
  MeshFilter* filter = block->GetComponent<MeshFilter>();
  const Mesh* cast = filter->ShadowMesh();
  ASSERT_NE(cast, nullptr);
  EXPECT_EQ(cast->TriangleCount(), 12);
  Frame(rs);
  const Pixels withCoarse = Frame(rs);
  EXPECT_EQ(rs.Stats().shadowTriangles, 2 + cast->TriangleCount());

  // The same shape set by code has no coarse version: its shadow comes from every triangle.
  const auto full = filter->SharedMesh();
  filter->SetSharedMesh(meshgen::RoundedBox({1, 1, 1}, 0.08f, 9));
  Frame(rs);
  const Pixels withFull = Frame(rs);
  EXPECT_EQ(rs.Stats().shadowTriangles, 2 + full->TriangleCount());
  ASSERT_EQ(withCoarse.rgba.size(), withFull.rgba.size());
  // Ground darker than the lit ground by the camera: the shadow (and the block's dark sides).
  auto shadowed = [](const Pixels& p) {
    int n = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) n += p.Lum(x, y) < p.Lum(5, 5) * 3 / 4 ? 1 : 0;
    return n;
  };
  int differing = 0;
  for (int y = 0; y < withFull.h; ++y)
    for (int x = 0; x < withFull.w; ++x)
      differing += std::abs(withFull.Lum(x, y) - withCoarse.Lum(x, y)) > 24 ? 1 : 0;
  const int dark = shadowed(withFull);
  EXPECT_GT(dark, 100) << "the block casts a shadow on the ground";
  EXPECT_NEAR(shadowed(withCoarse), dark, dark / 10);
  // Only the shadow's outline may move, by less than a shadow-map texel.
  EXPECT_LT(differing, dark / 2);
}

}  // namespace
}  // namespace wf::test
