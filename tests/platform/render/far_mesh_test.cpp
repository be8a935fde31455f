// Which mesh filters offer a coarser shape for far views, and when they stop offering it.
#include "platform/scene/asset_store.h"
#include "platform/scene/template.h"
#include "render_fixture.h"

namespace wf::test {
namespace {

using FarMesh = WithTempContent<RenderScene>;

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

  // An own copy still has the shape until it changes; a dented one keeps its dents far away.
  MeshFilter* dented = second->GetComponent<MeshFilter>();
  auto mesh = dented->GetMesh();
  EXPECT_EQ(far(second), shape);
  auto v = mesh->Vertices();
  v[0] += Vec3{0, -0.2f, 0};
  mesh->SetVertices(v);
  EXPECT_EQ(far(second), nullptr);
  EXPECT_EQ(far(first), shape);

  // A mesh set by code is no longer the described one.
  first->GetComponent<MeshFilter>()->SetSharedMesh(meshgen::RoundedBox({1, 1, 1}, 0.1f, 9));
  EXPECT_EQ(far(first), nullptr);
}

}  // namespace
}  // namespace wf::test
