// Visibility to cameras, computed without any window.
#include <cmath>

#include "render_fixture.h"

namespace wf::test {
namespace {

class Visibility : public RenderScene {};

TEST_F(Visibility, FollowsTheFrustumOfEveryActiveCamera) {
  RenderSystem& rs = AddRenderer(false);
  ASSERT_FALSE(rs.HasWindow());
  Camera* cam = AddCamera({0, 0, 0});
  struct Case {
    const char* name;
    Vec3 pos;
    bool visible;
  };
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
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(rs_[i]->IsVisible(), cases[i].visible) << cases[i].name;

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
  EXPECT_GT(cam->WorldToScreenPoint(cam->transform().Position() + cam->transform().Forward() * 7 +
                                    cam->transform().Right())
                .x,
            400);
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

TEST_F(Visibility, AnUprightScreenKeepsTheHorizontalFieldOfView) {
  ScreenInfo& s = engine->Statics<ScreenInfo>();
  Camera* cam = AddCamera({0, 0, 0});
  cam->fieldOfView = 50;
  cam->minHorizontalFieldOfView = 58;
  // A point 29 degrees right of the view axis: at the right edge upright, inside when wide.
  const float a = 29.0f * 3.14159265f / 180.0f;
  const Vec3 edge =
      cam->transform().Forward() * std::cos(a) * 10 + cam->transform().Right() * std::sin(a) * 10;
  struct Case {
    int w, h;
    float vertical;  // degrees drawn
  };
  const Case cases[] = {{1920, 1080, 50},
                        {915, 412, 50},
                        {412, 915, 2 * std::atan(std::tan(a) * 915 / 412) * 180 / 3.14159265f}};
  for (const Case& c : cases) {
    s.width = c.w;
    s.height = c.h;
    EXPECT_NEAR(cam->VerticalFieldOfView(), c.vertical, 1e-3) << c.w << "x" << c.h;
    const Vec3 p = cam->WorldToScreenPoint(edge);
    EXPECT_LE(p.x, c.w + 0.5f) << c.w << "x" << c.h;
    // And what is drawn is what a touch picks: the ray through that pixel finds the point.
    const Ray ray = cam->ScreenPointToRay({p.x, p.y});
    EXPECT_GT(Vec3::Dot((edge - ray.origin).Normalized(), ray.direction), 0.99999f);
  }
  s.width = 412;
  s.height = 915;
  EXPECT_NEAR(cam->WorldToScreenPoint(edge).x, 412, 0.5);
  // Off, a tall screen narrows the horizontal view instead.
  cam->minHorizontalFieldOfView = 0;
  EXPECT_FLOAT_EQ(cam->VerticalFieldOfView(), 50);
  EXPECT_GT(cam->WorldToScreenPoint(edge).x, 412);
}

}  // namespace
}  // namespace wf::test
