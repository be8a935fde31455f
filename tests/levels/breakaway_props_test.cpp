// Props held upright by a joint to the ground (bollards, fence sections, traffic lights): they stand still
// when nothing touches them, and a car-sized hit at town speed snaps the joint and knocks
// them over instead of stopping the car dead.
#include <gtest/gtest.h>

#include <string>

#include "platform/math/quat.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

constexpr float kDt = 0.02f;

class BreakawayPropsTest : public EngineTest {
 protected:
  EngineSetup Setup() const override {
    EngineSetup s;
    s.fixedDelta = kDt;
    return s;
  }
  void SetUp() override {
    EngineTest::SetUp();
    Object* ground = CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    // Ice under the ram, so what slows it is the hit alone.
    auto* box = ground->AddComponent<BoxCollider>();
    box->SetSize({60, 1, 60});
    box->SetMaterial(PhysicsMaterial{0.0f, 0.0f});
  }
  /// A 1.4 t block the size of a car's body, sliding at `speed` m/s along +z from z = -6.
  RigidBody* Ram(float speed, float x) {
    Object* o = CreateObject("Ram");
    o->transform().SetPosition({x, 0.75f, -6.0f});
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize({1.8f, 1.4f, 4.2f});
    box->SetMaterial(PhysicsMaterial{0.0f, 0.0f});
    auto* rb = o->AddComponent<RigidBody>();
    rb->SetMass(1400);
    Frames(1);
    rb->SetVelocity({0, 0, speed});
    return rb;
  }
};

TEST_F(BreakawayPropsTest, StandsUntouchedAndSnapsOffWhenHit) {
  struct Case {
    const char* templatePath;
    float standY;   ///< height of the prop's origin when standing on the ground
    float heading;  ///< degrees; the fence faces the ram broadside
  };
  const Case cases[] = {
      {"templates/props/bollard.json", 0.5f, 0.0f},
      {"templates/props/fence.json", 0.0f, 90.0f},
      {"templates/props/traffic_light_red.json", 0.0f, 0.0f},
  };
  float x = -20.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templatePath);
    x += 10.0f;
    auto t = engine->Assets().Load<Template>(c.templatePath);
    ASSERT_TRUE(t);
    Object* prop = Instantiate(*t, Vec3{x, c.standY, 0}, Quat::Euler(0, c.heading, 0));
    ASSERT_NE(prop, nullptr);
    Frames(100);
    EXPECT_NEAR(prop->transform().Position().y, c.standY, 0.05f) << "it sagged or fell without a hit";
    EXPECT_GT(Vec3::Dot(prop->transform().Up(), Vec3::Up()), 0.99f);
    ASSERT_NE(prop->GetComponent<ConfigurableJoint>(), nullptr);

    RigidBody* ram = Ram(30.0f / 3.6f, x);
    Frames(60);
    EXPECT_EQ(prop->GetComponent<ConfigurableJoint>(), nullptr) << "the joint held";
    const bool knocked =
        Vec3::Dot(prop->transform().Up(), Vec3::Up()) < 0.7f || prop->transform().Position().z > 1.0f;
    EXPECT_TRUE(knocked) << "the prop stayed where it stood";
    EXPECT_GT(ram->Velocity().z, 0.5f * 30.0f / 3.6f) << "the hit stopped the car as a wall would";
    Destroy(&ram->object());
  }
}

}  // namespace
}  // namespace wf::test
