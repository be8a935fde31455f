// Every driving level of the build list as a player starts it: the level loads without errors
// or warnings, the player's car comes down on its four wheels at the spawn point and stays
// there, nothing placed in the level is thrown about by overlapping its neighbours or sinks
// through the ground, and the terrain's stored surface cache matches its painted layers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/terrain_ground_entity.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

constexpr float kDt = 0.02f;
constexpr int kFirstLevel = 2;  // 0 is the showroom, 1 the loader

bool InPlayerCar(const Object& o, const Object& car) {
  for (const Transform* t = &o.transform(); t; t = t->Parent())
    if (&t->object() == &car) return true;
  return false;
}

TEST(LevelsTest, EveryLevelStartsWithTheCarOnItsWheelsAndThePropsAtRest) {
  TempDir prefs;
  int levels = 0;
  for (int index = kFirstLevel;; ++index) {
    EngineSetup setup;
    setup.fixedDelta = kDt;
    auto engine = MakeTestEngine(prefs, setup);
    const std::string name = engine->Scenes().SceneNameAt(index);
    if (name.empty()) break;
    SCOPED_TRACE(name);
    ++levels;

    LogCapture logs;
    ASSERT_NE(engine->Scenes().LoadSceneNow(index), nullptr);
    engine->RunFrame(kDt);  // the game controller's start spawns the car and the rig
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->PlayerCar);
    CarController& car = *gc->PlayerCar;
    Object* spawn = FindWithTag("Respawn");
    ASSERT_NE(spawn, nullptr);
    const Vec3 start = spawn->transform().Position();

    std::vector<std::pair<Ref<RigidBody>, Vec3>> placed;
    for (RigidBody* body : FindObjectsOfType<RigidBody>())
      placed.emplace_back(body, body->transform().Position());

    for (int i = 0; i < 100; ++i) engine->RunFrame(kDt);

    for (const LogLine& line : logs.Lines()) EXPECT_LT(line.level, LogLevel::Warning) << line.text;

    const Vec3 at = car.transform().Position();
    EXPECT_LT(Vec2(at.x - start.x, at.z - start.z).Magnitude(), 0.5f) << "the car left its spawn point";
    EXPECT_LT(std::fabs(at.y - start.y), 0.5f)
        << "the car is not resting on the ground under the spawn point";
    EXPECT_GT(Vec3::Dot(car.transform().Up(), Vec3::Up()), 0.97f) << "the car is not level";
    EXPECT_LT(std::fabs(car.CurrentSpeed()), 0.2f);
    ASSERT_EQ(car.Wheels.size(), 4u);
    for (const Ref<Wheel>& w : car.Wheels) {
      ASSERT_TRUE(w);
      EXPECT_TRUE(w->IsGrounded()) << w->object().Name();
    }

    for (const auto& [body, from] : placed) {
      if (!body || body->IsKinematic() || InPlayerCar(body->object(), car.object())) continue;
      const Transform& t = body->transform();
      const Vec3 to = t.Position();
      const std::string where = t.Path() + " placed at (" + std::to_string(from.x) + ", " +
                                std::to_string(from.y) + ", " + std::to_string(from.z) + ")";
      EXPECT_LT(body->Velocity().Magnitude(), 0.3f) << where << " is still moving";
      EXPECT_LT((to - from).Magnitude(), 0.5f)
          << where << " was thrown to (" << to.x << ", " << to.y << ", " << to.z << ")";
    }

    for (TerrainGroundEntity* e : FindObjectsOfType<TerrainGroundEntity>()) {
      const std::vector<uint8_t> stored = e->DominateTextures;
      const float stepX = e->StepX, stepZ = e->StepZ;
      ASSERT_TRUE(e->CacheDominantTextures());
      EXPECT_TRUE(stored == e->DominateTextures) << "the surface cache is stale: run cache_dominant_textures";
      EXPECT_FLOAT_EQ(stepX, e->StepX);
      EXPECT_FLOAT_EQ(stepZ, e->StepZ);
    }
  }
  EXPECT_GT(levels, 0) << "the build list names no level";
}

}  // namespace
}  // namespace wf::test
