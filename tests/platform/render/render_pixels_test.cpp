// Renders known scenes offscreen and checks what lands on the pixels.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/render/environment.h"
#include "render_fixture.h"

namespace wf::test {
namespace {

// Draws small scenes in a hidden window and tests single pixels, with WorldToScreenPoint giving
// the place to look where it is not the image centre. SetUp adds the renderer with the kind of
// context the test parameter selects. The checks compare pixels with each other or against wide
// margins, so they do not depend on exact shading.
class RenderPixels : public RenderScene, public ::testing::WithParamInterface<bool> {
 protected:
  RenderSystem* rs = nullptr;
  void SetUp() override {
    // The base class comes first, since AddRenderer needs its engine.
    RenderScene::SetUp();
    rs = &AddRenderer(true, GetParam());
    // Skipping inside SetUp also keeps the test body from running.
    if (!rs->HasWindow()) GTEST_SKIP() << "no GL context here";
  }
};

TEST_P(RenderPixels, LitBoxAppearsWhereTheCameraProjectsIt) {
  Camera* cam = AddCamera({0, 1, -6});
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color(0, 0, 0.4f);
  AddLight(LightType::Directional, {}, {50, 30, 0}, Color::White(), 1.2f);
  // Off centre in both directions, so an image flipped either way would show background at the
  // projected point.
  const Vec3 boxPos{1.5f, 1.5f, 0};
  AddMesh(meshgen::Box({1, 1, 1}), boxPos, Color(0.9f, 0.1f, 0.1f));
  const Pixels px = Frame(*rs);
  ASSERT_EQ(px.w, 160);
  const Vec3 s = cam->WorldToScreenPoint(boxPos);
  ASSERT_GT(s.x, 80);  // right of centre
  ASSERT_GT(s.y, 60);  // above centre
  const uint8_t* on = px.At(int(s.x), int(s.y));
  EXPECT_GT(on[0], on[1] + 60) << "box pixel is not red";
  // The mirror point (left and below) shows the background.
  const uint8_t* off = px.At(160 - int(s.x), 120 - int(s.y));
  EXPECT_LT(off[0], 30);
  EXPECT_GT(off[2], off[0] + 40);
}

TEST_P(RenderPixels, DisabledRendererLeavesTheBackground) {
  Camera* cam = AddCamera({0, 0, -5});
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color(0.2f, 0.5f, 0.2f);
  AddLight(LightType::Directional, {}, {50, 30, 0}, Color::White(), 1);
  MeshRenderer* r = AddMesh(meshgen::Box({2, 2, 2}), {}, Color::White());
  const Pixels with = Frame(*rs);
  r->SetEnabled(false);
  const Pixels without = Frame(*rs);
  const uint8_t* a = with.At(80, 60);
  const uint8_t* b = without.At(80, 60);
  const uint8_t* corner = without.At(2, 2);
  EXPECT_NE(a[0], b[0]);
  // Compared with an empty corner of the same image, so the test need not know which bytes the
  // background colour turns into.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(b[c], corner[c]) << "channel " << c;
}

TEST_P(RenderPixels, SpotLightBrightensOnlyItsCone) {
  Object* env = CreateObject("Env");
  env->AddComponent<Environment>()->settings = EnvironmentPreset("night");
  Camera* cam = AddCamera({0, 8, -2}, {70, 0, 0});
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color::Black();
  AddMesh(meshgen::Plane({40, 40}, 8, 8), {}, Color(0.7f, 0.7f, 0.7f));
  const Vec3 spotTarget{0, 0, 3};
  // Hangs 4 m above the target and points straight down. Even if 30 degrees were measured from the
  // axis, the lit circle would reach just 2.3 m, so the point 5 m away is outside it.
  Light* spot = AddLight(LightType::Spot, spotTarget + Vec3{0, 4, 0}, {90, 0, 0}, Color(1, 0.95f, 0.8f), 6);
  spot->range = 12;
  spot->spotAngle = 30;
  const Pixels px = Frame(*rs);
  const Vec3 in = cam->WorldToScreenPoint(spotTarget);
  const Vec3 out = cam->WorldToScreenPoint(spotTarget + Vec3{5, 0, 0});
  // Makes sure the outside point is within the image's width before its pixel is read.
  ASSERT_GT(out.x, 0);
  ASSERT_LT(out.x, 160);
  const int lin = px.Lum(int(in.x), int(in.y)), lout = px.Lum(int(out.x), int(out.y));
  EXPECT_GT(lin, 250);
  EXPECT_GT(lin, lout * 3 + 30) << "inside " << lin << " outside " << lout;
}

TEST_P(RenderPixels, SunCastsAShadowOnTheGround) {
  Camera* cam = AddCamera({0, 10, -6}, {55, 0, 0});
  cam->clearFlags = CameraClear::SolidColor;
  // Light from straight above puts the shadow directly under the box, over x from -1 to 1, well
  // away from the open point at x = 4.
  AddLight(LightType::Directional, {}, {90, 0, 0}, Color::White(), 1.5f);
  AddMesh(meshgen::Plane({30, 30}), {}, Color(0.8f, 0.8f, 0.8f));
  AddMesh(meshgen::Box({2, 0.5f, 2}), {0, 3, 0}, Color::White());
  const Pixels px = Frame(*rs);
  // Straight below the floating box versus open ground beside it.
  const Vec3 under = cam->WorldToScreenPoint({0, 0, 0.0f});
  const Vec3 open = cam->WorldToScreenPoint({4, 0, 0.0f});
  const int lu = px.Lum(int(under.x), int(under.y)), lo = px.Lum(int(open.x), int(open.y));
  // Whole-number form of lu < 0.7 * lo.
  EXPECT_LT(lu * 10, lo * 7) << "shadowed " << lu << " lit " << lo;
}

// Open ground under a low sun and nothing casting: every pixel of it is lit alike (no stripes
// of the ground shadowing itself), at several sun heights down to a grazing one.
TEST_P(RenderPixels, GroundDoesNotShadowItselfUnderALowSun) {
  Camera* cam = AddCamera({0, 6, -12}, {25, 0, 0});
  cam->clearFlags = CameraClear::SolidColor;
  AddMesh(meshgen::Plane({120, 120}, 4, 4), {}, Color(0.8f, 0.8f, 0.8f));
  Light* sun = AddLight(LightType::Directional, {}, {40, 30, 0}, Color::White(), 1.5f);
  for (float elevation : {40.0f, 20.0f, 10.0f}) {
    sun->transform().SetEulerAngles({elevation, 30, 0});
    Frame(*rs);
    const Pixels px = Frame(*rs);
    int lo = 1000, hi = 0;
    for (int y = 5; y < 50; y += 3)
      for (int x = 10; x < 150; x += 3) {
        lo = std::min(lo, px.Lum(x, y));
        hi = std::max(hi, px.Lum(x, y));
      }
    EXPECT_LT(hi - lo, 25) << "sun at " << elevation << " deg: ground from " << lo << " to " << hi;
  }
}

// Low things on the ground cast their shadow right from their edge: a 1 m box and a slab as
// thin as the gap under a car, under a sun 30 degrees up, seen from the camera distance of a
// level (the shadow map then covers the whole 80 m of shadow distance).
TEST_P(RenderPixels, ShadowsStayAttachedToWhatCastsThem) {
  Camera* cam = AddCamera({0.3f, 3.5f, -5}, {35, 0, 0});
  cam->clearFlags = CameraClear::SolidColor;
  AddLight(LightType::Directional, {}, {30, 90, 0}, Color::White(), 1.5f);  // from the left
  AddMesh(meshgen::Plane({200, 200}, 4, 4), {}, Color(0.8f, 0.8f, 0.8f));
  struct Caster {
    float height;
    float z;
  } const casters[] = {{1.0f, 1.2f}, {0.3f, -0.8f}};
  for (const Caster& c : casters)
    AddMesh(meshgen::Box({1, c.height, 1}), {0, c.height * 0.5f, c.z}, Color::White());
  const Pixels px = Frame(*rs);
  for (const Caster& c : casters) {
    // Its shadow reaches height / tan(30°) beyond its right face (its tip softened by the
    // filter); open ground on its left.
    const float reach = c.height * 1.732f;
    const Vec3 foot = cam->WorldToScreenPoint({0.5f + 0.15f * reach, 0, c.z});
    const Vec3 mid = cam->WorldToScreenPoint({0.5f + 0.35f * reach, 0, c.z});
    const Vec3 open = cam->WorldToScreenPoint({-2.0f, 0, c.z});
    const int lf = px.Lum(int(foot.x), int(foot.y)), lm = px.Lum(int(mid.x), int(mid.y));
    const int lo = px.Lum(int(open.x), int(open.y));
    EXPECT_LT(lf * 10, lo * 7) << c.height << " m high: at its foot " << lf << ", open ground " << lo;
    EXPECT_LT(lm * 10, lo * 7) << c.height << " m high: inside its shadow " << lm << ", open ground " << lo;
  }
}

TEST_P(RenderPixels, MeshesUploadOnlyWhenTheirDataChanges) {
  AddCamera({0, 0, -5});
  MeshRenderer* r = AddMesh(meshgen::Box({1, 1, 1}), {}, Color::White());
  Frame(*rs);
  // The count covers a single frame, so it drops back to 0 once the mesh has been uploaded.
  EXPECT_EQ(rs->Stats().meshUploads, 1);
  Frame(*rs);
  EXPECT_EQ(rs->Stats().meshUploads, 0);
  auto mesh = r->object().GetComponent<MeshFilter>()->GetMesh();  // own copy: a new mesh
  Frame(*rs);
  EXPECT_EQ(rs->Stats().meshUploads, 1);
  // A copy of the vertices; the mesh does not change until SetVertices hands them back.
  auto v = mesh->Vertices();
  for (auto& p : v) p *= 1.1f;
  mesh->SetVertices(v);
  Frame(*rs);
  EXPECT_EQ(rs->Stats().meshUploads, 1);
  Frame(*rs);
  EXPECT_EQ(rs->Stats().meshUploads, 0);
}

TEST_P(RenderPixels, EmissionShowsWithoutLightAndThroughThePropertyBlock) {
  Object* env = CreateObject("Env");
  Environment* e = env->AddComponent<Environment>();
  e->settings = EnvironmentPreset("night");
  // With no ambient and no light added, whatever brightness the box shows later must come from
  // emission.
  e->settings.ambientIntensity = 0;
  Camera* cam = AddCamera({0, 0, -5});
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color::Black();
  MeshRenderer* r = AddMesh(meshgen::Box({2, 2, 2}), {}, Color(0.5f, 0.5f, 0.5f));
  const int dark = Frame(*rs).Lum(80, 60);
  MaterialPropertyBlock block;
  block.SetColor("_EmissionColor", Color(1, 0.5f, 0));
  r->SetPropertyBlock(block);
  const Pixels lit = Frame(*rs);
  EXPECT_LT(dark, 20);
  EXPECT_GT(lit.At(80, 60)[0], 150);
  // The emission colour has no blue, so a box that had simply turned white would fail here.
  EXPECT_GT(lit.At(80, 60)[0], lit.At(80, 60)[2] + 100);
}

// Copies of one mesh draw as one instanced call, each in its own place and colour; a mirrored
// copy winds the other way and draws apart, still facing the camera.
TEST_P(RenderPixels, CopiesOfAMeshDrawTogetherInTheirOwnColours) {
  Camera* cam = AddCamera({0, 0, -8});
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color::Black();
  AddLight(LightType::Directional, {}, {20, 10, 0}, Color::White(), 1.2f);
  auto box = meshgen::Box({1, 1, 1});
  struct Copy {
    Vec3 at;
    Color color;
    bool mirrored;
  } copies[] = {
      {{-2.2f, 1.2f, 0}, Color(0.9f, 0.1f, 0.1f), false},
      {{0, 1.2f, 0}, Color(0.1f, 0.9f, 0.1f), false},
      {{2.2f, 1.2f, 0}, Color(0.1f, 0.1f, 0.9f), false},
      {{0, -1.5f, 0}, Color(0.9f, 0.9f, 0.1f), true},
  };
  for (const Copy& c : copies) {
    MeshRenderer* r = AddMesh(box, c.at, c.color);
    if (c.mirrored) r->transform().SetLocalScale({-1, 1, 1});
  }
  const Pixels px = Frame(*rs);
  EXPECT_EQ(rs->Stats().drawCalls, 2);
  EXPECT_EQ(rs->Stats().instancedDraws, 1);
  EXPECT_EQ(rs->Stats().instances, 3);
  for (const Copy& c : copies) {
    const Vec3 s = cam->WorldToScreenPoint(c.at);
    const uint8_t* p = px.At(int(s.x), int(s.y));
    const int want[3] = {c.color.r > 0.5f, c.color.g > 0.5f, c.color.b > 0.5f};
    for (int ch = 0; ch < 3; ++ch) {
      if (want[ch])
        EXPECT_GT(p[ch], 90) << "copy at x " << c.at.x << " y " << c.at.y << " channel " << ch;
      else
        EXPECT_LT(p[ch], 70) << "copy at x " << c.at.x << " y " << c.at.y << " channel " << ch;
    }
  }
}

// Copies drawn together share one list of lights; a light that reaches one of them must still
// leave the other dark.
TEST_P(RenderPixels, ABatchedCopyTakesNoLightFromItsNeighbours) {
  Object* env = CreateObject("Env");
  Environment* e = env->AddComponent<Environment>();
  e->settings = EnvironmentPreset("night");
  e->settings.ambientIntensity = 0;
  Camera* cam = AddCamera({0, 0, -8});
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color::Black();
  auto box = meshgen::Box({1.5f, 1.5f, 1.5f});
  const Vec3 lit{-2, 0, 0}, dark{2, 0, 0};
  AddMesh(box, lit, Color(0.8f, 0.8f, 0.8f));
  AddMesh(box, dark, Color(0.8f, 0.8f, 0.8f));
  Light* point = AddLight(LightType::Point, lit + Vec3{0, 0, -1.5f}, {}, Color::White(), 3);
  point->range = 2.5f;
  const Pixels px = Frame(*rs);
  EXPECT_EQ(rs->Stats().instancedDraws, 1);
  const Vec3 a = cam->WorldToScreenPoint(lit), b = cam->WorldToScreenPoint(dark);
  EXPECT_GT(px.Lum(int(a.x), int(a.y)), 150);
  EXPECT_LT(px.Lum(int(b.x), int(b.y)), 15);
}

TEST_P(RenderPixels, ScreenshotWritesAPng) {
  AddCamera({0, 0, -5});
  AddMesh(meshgen::Sphere(1), {}, Color::White());
  const std::string path = prefsDir.Path() + "/shot.png";
  // This just places the request; the image is written during the frame that follows, so the
  // result is checked after it.
  ASSERT_TRUE(rs->RequestScreenshot(path));
  engine->RunFrame(0.02f);
  EXPECT_TRUE(rs->LastScreenshotOk());
  std::ifstream f(path, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  // A PNG file starts with one non-text byte followed by these three letters.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

INSTANTIATE_TEST_SUITE_P(Contexts, RenderPixels, ::testing::Values(false, true), [](const auto& i) {
  return i.param ? std::string("Gles3") : std::string("Core33");
});

}  // namespace
}  // namespace wf::test
