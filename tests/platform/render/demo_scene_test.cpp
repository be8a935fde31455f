// The render demo scene loads headless and, with GL, draws a lit, shadowed, varied frame.
// Set WF_RENDER_DEMO_SHOT=/path.png to keep the frame as a picture.
#include <cstdlib>

#include "platform/render/particle_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/scene_manager.h"
#include "render_fixture.h"

namespace wf::test {
namespace {

class DemoScene : public RenderScene {};

TEST_F(DemoScene, LoadsAndSimulatesHeadless) {
  AddRenderer(false);
  ASSERT_NE(engine->Scenes().LoadSceneFile("scenes/render_demo.json"), nullptr);
  Frames(60);
  auto systems = FindObjectsOfType<ParticleSystem>();
  ASSERT_GE(systems.size(), 2u);
  for (ParticleSystem* p : systems) EXPECT_GT(p->ParticleCount(), 0) << p->object().Name();
  auto trails = FindObjectsOfType<TrailRenderer>();
  ASSERT_EQ(trails.size(), 1u);
  EXPECT_GT(trails[0]->PositionCount(), 10);
  EXPECT_NE(Camera::Main(), nullptr);
}

TEST_F(DemoScene, RendersALitVariedFrame) {
  RenderSystem& rs = AddRenderer(true, false, 640, 360);
  if (!rs.HasWindow()) GTEST_SKIP() << "no GL context here";
  ASSERT_NE(engine->Scenes().LoadSceneFile("scenes/render_demo.json"), nullptr);
  for (int i = 0; i < 30; ++i) engine->RunFrame(0.05f);
  if (const char* shot = std::getenv("WF_RENDER_DEMO_SHOT")) rs.RequestScreenshot(shot);
  const Pixels px = Frame(rs);
  ASSERT_EQ(px.w, 640);
  // Many distinct colours and no large blown-out or black areas.
  int dark = 0, bright = 0;
  long sum = 0;
  for (int y = 0; y < px.h; y += 4)
    for (int x = 0; x < px.w; x += 4) {
      const int l = px.Lum(x, y);
      sum += l;
      dark += l < 15;
      bright += l > 740;
    }
  const int samples = (px.w / 4) * (px.h / 4);
  EXPECT_LT(dark, samples / 4);
  EXPECT_LT(bright, samples / 10);
  EXPECT_GT(sum / samples, 120);
  EXPECT_GT(rs.Stats().drawCalls, 20);
  EXPECT_GT(rs.Stats().shadowDrawCalls, 10);
}

}  // namespace
}  // namespace wf::test
