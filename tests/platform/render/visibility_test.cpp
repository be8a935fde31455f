// Visibility to cameras, computed without any window.
#include "render_fixture.h"

namespace wf::test {
namespace {

class Visibility : public RenderScene {};

TEST_F(Visibility, FollowsTheFrustumOfEveryActiveCamera) {
  RenderSystem& rs = AddRenderer(false);
  ASSERT_FALSE(rs.HasWindow());
  Camera* cam = AddCamera({0, 0, 0});
  struct Case { const char* name; Vec3 pos; bool visible; };
  const Case cases[] = {
      {"in front", {0, 0, 10}, true},
      {"behind", {0, 0, -10}, false},
      {"far left, outside", {-30, 0, 10}, false},
      {"beyond the far plane", {0, 0, 2000}, false},
      {"partly inside the left edge", {-6.5f, 0, 10}, true},
  };
  std::vector<MeshRenderer*> rs_;
  for (const Case& c : cases) rs_.push_back(AddMesh(meshgen::Box({1, 1, 1}), c.pos, Color::White(), c.name));
  Frames(1);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(rs_[i]->IsVisible(), cases[i].visible) << cases[i].name;

  // A disabled renderer, an inactive object and a camera culling the layer hide it.
  rs_[0]->SetEnabled(false);
  Frames(1);
  EXPECT_FALSE(rs_[0]->IsVisible());
  rs_[0]->SetEnabled(true);
  rs_[0]->object().SetActive(false);
  Frames(1);
  EXPECT_FALSE(rs_[0]->IsVisible());
  rs_[0]->object().SetActive(true);
  rs_[0]->object().SetLayer(5);
  cam->cullingMask = LayerSet(~(1u << 5));
  Frames(1);
  EXPECT_FALSE(rs_[0]->IsVisible());
  cam->cullingMask = LayerSet::All();

  // The box behind the first camera is seen by a second one looking back.
  Camera* back = AddCamera({0, 0, 0}, {0, 180, 0});
  Frames(1);
  EXPECT_TRUE(rs_[1]->IsVisible());
  EXPECT_TRUE(rs_[0]->IsVisible());
  // With every camera off nothing is visible.
  back->SetEnabled(false);
  cam->object().SetActive(false);
  Frames(1);
  for (MeshRenderer* r : rs_) EXPECT_FALSE(r->IsVisible());
}

TEST_F(Visibility, MovingObjectsAreReevaluatedEachFrame) {
  AddRenderer(false);
  AddCamera({0, 0, 0});
  MeshRenderer* r = AddMesh(meshgen::Box({1, 1, 1}), {0, 0, 10}, Color::White());
  Frames(1);
  EXPECT_TRUE(r->IsVisible());
  r->transform().SetPosition({0, 0, -10});
  Frames(1);
  EXPECT_FALSE(r->IsVisible());
}

TEST_F(Visibility, CameraProjectionRoundTrips) {
  ScreenInfo& s = engine->Statics<ScreenInfo>();
  s.width = 800;
  s.height = 600;
  Camera* cam = AddCamera({1, 2, 3}, {10, 30, 0});
  const Vec3 centre = cam->WorldToScreenPoint(cam->transform().Position() + cam->transform().Forward() * 7);
  EXPECT_NEAR(centre.x, 400, 1e-2);
  EXPECT_NEAR(centre.y, 300, 1e-2);
  EXPECT_NEAR(centre.z, 7, 1e-4);
  // A point to the camera's right lands right of the centre (left-handed world).
  EXPECT_GT(cam->WorldToScreenPoint(cam->transform().Position() + cam->transform().Forward() * 7 + cam->transform().Right()).x, 400);
  const Vec3 world{4, -1, 12};
  const Vec3 sp = cam->WorldToScreenPoint(world);
  const Vec3 back = cam->ScreenToWorldPoint(sp);
  EXPECT_NEAR(back.x, world.x, 1e-3);
  EXPECT_NEAR(back.y, world.y, 1e-3);
  EXPECT_NEAR(back.z, world.z, 1e-3);
  const Ray ray = cam->ScreenPointToRay({sp.x, sp.y});
  const Vec3 toWorld = (world - ray.origin).Normalized();
  EXPECT_GT(Vec3::Dot(toWorld, ray.direction), 0.99999f);
  // Viewport rects offset the pixels.
  cam->rect = {0.5f, 0, 0.5f, 1};
  EXPECT_NEAR(cam->WorldToScreenPoint(cam->transform().Position() + cam->transform().Forward()).x, 600, 1e-2);
}

}  // namespace
}  // namespace wf::test
