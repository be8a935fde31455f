// The follow camera among the city's trees: their leaves have no collider, yet the camera must
// never end up inside a canopy (the screen would be all leaves). The car is put down with a
// tree right behind it, where the camera's usual place lies inside the leaves.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_controller.h"
#include "camera/camera_obstacle.h"
#include "platform/geometry/mesh.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"

namespace wf::test {
namespace {

constexpr float kDt = 0.02f;

// A triangle on its own and a quad of two triangles sharing an edge: two pieces, each with
// the sphere round its own box.
TEST(FoliageCameraTest, EachConnectedPieceOfTheLeavesIsOneVolume) {
  const std::vector<Vec3> v = {{0, 0, 0},  {2, 0, 0},  {0, 2, 0},                // piece A
                               {10, 0, 0}, {12, 0, 0}, {10, 0, 2}, {12, 0, 2}};  // piece B: a quad
  const std::vector<uint32_t> idx = {0, 1, 2, 3, 4, 5, 4, 6, 5};
  const std::vector<CameraObstacle::Sphere> s = CameraObstacle::PieceSpheres(v, idx);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(Vec3::Distance(s[0].centre, {1, 1, 0}), 0.0f, 1e-5f);
  EXPECT_NEAR(s[0].radius, std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(Vec3::Distance(s[1].centre, {11, 0, 1}), 0.0f, 1e-5f);
  EXPECT_NEAR(s[1].radius, std::sqrt(2.0f), 1e-5f);
}

TEST(FoliageCameraTest, CameraStaysOutOfTheCanopiesBehindTheCar) {
  TempDir prefs;
  EngineSetup setup;
  setup.fixedDelta = kDt;
  auto engine = MakeTestEngine(prefs, setup);
  ASSERT_NE(engine->Scenes().LoadSceneFile("scenes/city.json"), nullptr);
  engine->RunFrame(kDt);
  GameController* gc = GameController::Instance();
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->PlayerCar);
  CarController& car = *gc->PlayerCar;
  CameraController* rig = FindObjectOfType<CameraController>();
  ASSERT_NE(rig, nullptr);
  // The canopies as drawn: the pieces of the leaves' submesh of the city's trees.
  Object* trees = nullptr;
  for (MeshFilter* f : FindObjectsOfType<MeshFilter>())
    if (f->object().Name() == "Trees") trees = &f->object();
  ASSERT_NE(trees, nullptr);
  const std::shared_ptr<Mesh> mesh = trees->GetComponent<MeshFilter>()->CurrentMesh();
  ASSERT_TRUE(mesh);
  ASSERT_GE(mesh->SubMeshCount(), 2);
  const std::vector<CameraObstacle::Sphere> canopies =
      CameraObstacle::PieceSpheres(mesh->Vertices(), mesh->Indices(1));
  ASSERT_GE(canopies.size(), 16u);
  auto insideLeaves = [&](const Vec3& p) {
    for (const CameraObstacle::Sphere& c : canopies)
      if (Vec3::Distance(trees->transform().TransformPoint(c.centre), p) < c.radius) return true;
    return false;
  };
  struct Spot {
    Vec3 tree;      // trunk foot
    float heading;  // the car faces away from the tree
  } const spots[] = {{{12.5f, 0, -24}, 0}, {{-24, 0, 12.5f}, 90}, {{26, 0, 26}, 225}};
  for (const Spot& s : spots) {
    const Quat facing = Quat::Euler(0, s.heading, 0);
    const Vec3 at = s.tree + facing * Vec3{0, 0.1f, 4.5f};
    car.RB()->SetPosition(at);
    car.RB()->SetRotation(facing);
    car.RB()->SetVelocity(Vec3::Zero());
    car.ResetVehicle();  // the rig snaps behind the car where it now stands
    int inside = 0;
    for (int i = 0; i < 150; ++i) {
      engine->RunFrame(kDt);
      if (i >= 50 && insideLeaves(rig->CameraView->transform().Position())) ++inside;
    }
    const Vec3 eye = rig->CameraView->transform().Position();
    std::printf("tree at (%.1f, %.1f): camera at (%.1f, %.1f, %.1f), %.1f m from the car\n", s.tree.x,
                s.tree.z, eye.x, eye.y, eye.z, Vec3::Distance(eye, car.transform().Position()));
    EXPECT_EQ(inside, 0) << "frames with the camera inside the leaves behind the car at (" << at.x << ", "
                         << at.z << ")";
    EXPECT_GT(Vec3::Distance(eye, car.transform().Position()), 1.5f) << "the camera still shows the car";
  }
}

}  // namespace
}  // namespace wf::test
