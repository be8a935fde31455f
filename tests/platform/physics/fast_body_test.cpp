// Bodies of several parts at crash speed stop at what they hit, however thin it is and
// wherever in a step they meet it: a wall, a pole, another body; and they stay on the floor.
#include <algorithm>
#include <string>

#include "physics_fixture.h"

namespace wf::test::physics {
namespace {

class FastBodyTest : public PhysicsTest {
 protected:
  static constexpr float kHalfLength = 2.25f;
  /// A car's shape without wheels: a long low hull and a cabin on it, 1500 kg, lying on the
  /// floor with its front `gap` metres short of z = 0.
  RigidBody* TwoPartBody(float gap) {
    Object* o = CreateObject("Car");
    o->transform().SetPosition({0, 0.3f, -kHalfLength - gap});
    Object* hull = CreateObject("Hull", o);
    hull->AddComponent<BoxCollider>()->SetSize({1.8f, 0.6f, 2 * kHalfLength});
    Object* cabin = CreateObject("Cabin", o);
    cabin->transform().SetLocalPosition({0, 0.55f, -0.4f});
    cabin->AddComponent<BoxCollider>()->SetSize({1.6f, 0.5f, 2.0f});
    RigidBody* rb = o->AddComponent<RigidBody>();
    rb->SetMass(1500);
    return rb;
  }
};

TEST_F(FastBodyTest, StopsAtWallsPolesAndOtherBodies) {
  enum class Target { Wall, ThinWall, Ledge, Pole, Body };
  const char* names[] = {"wall", "thin wall", "thin ledge's edge", "pole", "resting body"};
  for (Target target : {Target::Wall, Target::ThinWall, Target::Ledge, Target::Pole, Target::Body})
    for (float kmh : {100.0f, 250.0f, 400.0f})
      // A hair's breadth away when the step begins (a compound has no contact there yet), and
      // part of a step away.
      for (float gap : {0.0005f, 0.37f}) {
        SCOPED_TRACE(std::string(names[static_cast<int>(target)]) + " at " +
                     std::to_string(static_cast<int>(kmh)) + " km/h from " + std::to_string(gap) + " m");
        SetUp();
        Floor();
        RigidBody* other = nullptr;
        switch (target) {
          case Target::Wall:
            StaticBox("Wall", {0, 1, 0.5f}, {6, 2, 1});
            break;
          case Target::ThinWall:
            StaticBox("Wall", {0, 1, 0.05f}, {6, 2, 0.1f});
            break;
          case Target::Ledge:  // a slab at the height of the car's hull, met edge on
            StaticBox("Ledge", {0, 0.3f, 3}, {6, 0.1f, 6});
            break;
          case Target::Pole: {
            Object* pole = CreateObject("Pole");
            pole->transform().SetPosition({0, 2, 0.15f});
            auto* c = pole->AddComponent<CapsuleCollider>();
            c->SetRadius(0.15f);
            c->SetHeight(4);
            break;
          }
          case Target::Body:
            other = DynamicBox("Parked", {0, 0.6f, 0.9f}, {4.5f, 1.2f, 1.8f}, 1500);
            break;
        }
        RigidBody* car = TwoPartBody(gap);
        Steps(1);
        car->SetVelocity({0, 0, kmh / 3.6f});
        float deepest = -1e9f, lowest = 1e9f;
        for (int i = 0; i < 25; ++i) {
          Steps(1);
          // How far the car's front got past the face it hit (the parked body's moves with it).
          const float face = other ? other->Position().z - 0.9f : 0.0f;
          deepest = std::max(deepest, car->Position().z + kHalfLength - face);
          lowest = std::min(lowest, car->Position().y);
        }
        EXPECT_LT(deepest, 0.1f) << "the front went into or through the target";
        EXPECT_GT(lowest, 0.2f) << "the car went into the floor";
        if (!other) {
          EXPECT_LT(car->Velocity().z, 1.0f) << "it did not stop";
        }
      }
}

TEST_F(FastBodyTest, StopsAtThinWallsTurnedOnTheLevel) {
  // A wall turned about the vertical (as round an arena) is met at an angle: the car may glance
  // off it, but never crosses it.
  for (float degrees : {20.0f, 45.0f, 70.0f})
    for (float kmh : {250.0f, 400.0f}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(degrees)) + " degrees at " +
                   std::to_string(static_cast<int>(kmh)) + " km/h");
      SetUp();
      Floor();
      const Quat turn = Quat::Euler(0, degrees, 0);
      const Vec3 centre(0, 1, 1.5f), across = turn * Vec3(0, 0, 1);
      StaticBox("Wall", centre, {40, 2, 0.1f}, turn);
      RigidBody* car = TwoPartBody(0.37f);
      Steps(1);
      car->SetVelocity({0, 0, kmh / 3.6f});
      float farthest = -1e9f;
      for (int i = 0; i < 12; ++i) {
        Steps(1);
        farthest = std::max(farthest, Vec3::Dot(car->Position() - centre, across));
      }
      EXPECT_LT(farthest, 0.0f) << "the car crossed the wall";
    }
}

TEST_F(FastBodyTest, SlidesOnAlongTheFloorAtSpeed) {
  // Lying on the floor and skimming it is no hit: a fast body keeps going.
  Floor();
  RigidBody* car = TwoPartBody(0);
  Steps(1);
  car->SetVelocity({0, -0.5f, 111.0f});
  Steps(10);
  EXPECT_GT(car->Velocity().z, 100.0f);
  EXPECT_GT(car->Position().z, -kHalfLength + 20.0f);
  EXPECT_NEAR(car->Position().y, 0.3f, 0.05f);
}

}  // namespace
}  // namespace wf::test::physics
