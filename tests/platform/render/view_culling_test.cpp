// What a view leaves out: tiny far parts, and shadow casters whose shadow cannot reach it.
#include "platform/render/view_culling.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/geometry/mesh.h"
#include "platform/geometry/mesh_lod.h"
#include "platform/math/quat.h"

namespace wf {
namespace {

// A camera at the origin looking along +z, 60 degrees high, shadows drawn out to 40 m.
struct ViewSlice {
  VisibilityPlane planes[6];
  ViewSlice() {
    const Mat4 proj = Mat4::Perspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
    const Mat4 view = Mat4::View(Vec3{}, Quat::Identity());
    FrustumPlanes(proj * view, planes);
    planes[5] = {Vec3{0, 0, -1}, 40.0f};
  }
};

TEST(ViewCulling, CastersCountOnlyWhenTheirShadowCanFallIntoTheView) {
  const ViewSlice slice;
  const Vec3 down{0, -1, 0};
  const Vec3 slanted = Vec3{0, -1, -1}.Normalized();  // towards the camera
  struct Case {
    const char* name;
    Vec3 at;
    Vec3 sun;
    bool casts;
  } cases[] = {
      {"in view", {0, 0, 10}, down, true},
      {"above the view, sun overhead", {0, 40, 10}, down, true},
      {"behind the camera, sun overhead", {0, 2, -10}, down, false},
      {"beyond the shadow distance", {0, 2, 60}, down, false},
      {"beyond it, its shadow thrown back into reach", {0, 30, 60}, slanted, true},
      {"far to the side", {-80, 2, 10}, down, false},
  };
  for (const Case& c : cases) {
    const Bounds box(c.at, {2, 1.5f, 4});
    EXPECT_EQ(ShadowReachesPlanes(box, c.sun, 300.0f, slice.planes, 6), c.casts) << c.name;
  }
  // The sweep is what lets a caster outside the view count: the box alone is outside.
  EXPECT_FALSE(BoxInPlanes(Bounds({0, 40, 10}, {2, 1.5f, 4}), slice.planes, 6));
}

TEST(ViewCulling, ProjectedSizeDecidesDetail) {
  // A sphere of radius 1 (a cube of side 2/sqrt(3)) 10 m away, 90 degrees over 200 pixels.
  const Bounds unit({0, 0, 10}, Vec3::One() * (2.0f / std::sqrt(3.0f)));
  EXPECT_NEAR(ProjectedRadiusPx(unit, Vec3{}, 90.0f, 200), 10.0f, 0.01f);
  EXPECT_EQ(ProjectedRadiusPx(unit, {0, 0, 9.5f}, 90.0f, 200), std::numeric_limits<float>::max());
  // Lamps stay longer than unlit parts; more detail asked keeps both longer.
  EXPECT_LT(MinDrawRadiusPx(true, 1.0f), MinDrawRadiusPx(false, 1.0f));
  EXPECT_LT(MinDrawRadiusPx(false, 2.0f), MinDrawRadiusPx(false, 1.0f));
  EXPECT_LT(FarMeshRadiusPx(2.0f), FarMeshRadiusPx(1.0f));
}

TEST(MeshLod, FarShapesKeepTheirSlotsWithFewerTriangles) {
  meshgen::MeshDesc body;
  meshgen::MeshDesc shell;
  shell.generator = "roundedBox";
  shell.size = {1.7f, 0.6f, 4.0f};
  shell.radius = 0.06f;
  shell.segments = 9;
  meshgen::MeshDesc wheel;
  wheel.generator = "wheel";
  wheel.submesh = 1;
  body.parts = {shell, wheel};
  meshgen::MeshDesc coarse;
  ASSERT_TRUE(meshgen::CoarseDesc(body, coarse));
  auto full = meshgen::Build(body, nullptr), far = meshgen::Build(coarse, nullptr);
  ASSERT_TRUE(full && far);
  EXPECT_EQ(far->SubMeshCount(), full->SubMeshCount());
  EXPECT_LT(far->TriangleCount() * 4, full->TriangleCount());
  EXPECT_NEAR(far->GetBounds().extents.z, full->GetBounds().extents.z, 0.01f);
  // Nothing to save on plain boxes or shapes already coarse.
  meshgen::MeshDesc box;
  box.generator = "box";
  EXPECT_FALSE(meshgen::CoarseDesc(box, coarse));
  shell.segments = 1;
  EXPECT_FALSE(meshgen::CoarseDesc(shell, coarse));
}

// Shadow shapes: the same box and wheel sizes in far fewer triangles, never more slots than
// the full mesh, each part where the full one puts it.
TEST(MeshLod, ShadowShapesKeepTheSizeOfWhatCastsThem) {
  meshgen::MeshDesc shell;
  shell.generator = "roundedBox";
  shell.size = {1.7f, 0.6f, 4.0f};
  shell.radius = 0.06f;
  shell.segments = 3;
  shell.offset = {0, 0.5f, 0};
  meshgen::MeshDesc wheel;
  wheel.generator = "wheel";
  wheel.radius = 0.33f;
  wheel.width = 0.22f;
  meshgen::MeshDesc car;
  car.parts = {shell, wheel};
  car.parts[1].offset = {0.8f, 0.33f, 1.3f};
  struct Case {
    const char* name;
    meshgen::MeshDesc desc;
    int maxTriangles;
  } const cases[] = {{"rounded box", shell, 12}, {"wheel", wheel, 32}, {"car", car, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meshgen::MeshDesc shadow;
    ASSERT_TRUE(meshgen::ShadowDesc(c.desc, shadow));
    auto full = meshgen::Build(c.desc, nullptr), cast = meshgen::Build(shadow, nullptr);
    ASSERT_TRUE(full && cast);
    EXPECT_LE(cast->TriangleCount(), c.maxTriangles);
    EXPECT_LE(cast->SubMeshCount(), full->SubMeshCount());
    // Inscribed facets sit a little inside the round shapes, never outside.
    const Bounds a = full->GetBounds(), b = cast->GetBounds();
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.Min()[k], a.Min()[k], 0.03f) << "axis " << k;
      EXPECT_NEAR(b.Max()[k], a.Max()[k], 0.03f) << "axis " << k;
    }
  }
  meshgen::MeshDesc box;
  box.generator = "box";
  meshgen::MeshDesc shadow;
  EXPECT_FALSE(meshgen::ShadowDesc(box, shadow));
}

}  // namespace
}  // namespace wf
