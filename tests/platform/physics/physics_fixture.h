// Shared fixture of the physics tests: a fresh engine, builders for grounds, boxes, spheres
// and a four-wheeled car, and a component that records the reports it receives.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry/mesh.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "support/test_engine.h"

namespace wf::test::physics {

/// Records contact, trigger and joint reports as "kind:other" strings.
class ReportRecorder : public Component {
 public:
  std::vector<std::string> events;
  std::vector<Collision> enters, stays;
  std::vector<float> breaks;

  void OnCollisionEnter(const Collision& c) override {
    events.push_back("enter:" + c.object->Name());
    enters.push_back(c);
  }
  void OnCollisionStay(const Collision& c) override {
    if (events.empty() || events.back() != "stay:" + c.object->Name())
      events.push_back("stay:" + c.object->Name());
    stays.push_back(c);
  }
  void OnCollisionExit(const Collision& c) override { events.push_back("exit:" + c.object->Name()); }
  void OnTriggerEnter(Collider& other) override {
    events.push_back("trigger-enter:" + other.object().Name());
  }
  void OnTriggerExit(Collider& other) override { events.push_back("trigger-exit:" + other.object().Name()); }
  void OnJointBreak(float force) override { breaks.push_back(force); }
};

struct CarSetup {
  float mass = 1500.0f;
  Vec3 bodySize{1.8f, 0.6f, 4.2f};
  float halfTrack = 0.8f;
  float halfBase = 1.35f;
  float wheelRadius = 0.35f;
  float suspension = 0.3f;
  /// Height of the wheels' suspension tops relative to the body origin.
  float wheelY = 0.0f;
};

struct Car {
  Object* root = nullptr;
  RigidBody* body = nullptr;
  std::vector<PhysicsWheel*> wheels;  // front left, front right, rear left, rear right

  void SetBrake(float torque) {
    for (PhysicsWheel* w : wheels) w->SetBrakeTorque(torque);
  }
  void SetMotor(float torque, bool frontToo = false) {
    for (size_t i = 0; i < wheels.size(); ++i) wheels[i]->SetMotorTorque(i >= 2 || frontToo ? torque : 0.0f);
  }
  void SetSteer(float deg) {
    wheels[0]->SetSteerAngle(deg);
    wheels[1]->SetSteerAngle(deg);
  }
};

class PhysicsTest : public EngineTest {
 protected:
  EngineSetup Setup() const override { return {false, false, "", 0.0f}; }
  void SetUp() override {
    EngineTest::SetUp();
    physics = &PhysicsSystem::Of(*engine);
  }

  /// Runs n frames of one fixed step (0.02 s) each.
  void Steps(int n) { Frames(n, 0.02f); }

  Object* StaticBox(const std::string& name, const Vec3& pos, const Vec3& size,
                    const Quat& rot = Quat::Identity()) {
    Object* o = CreateObject(name);
    o->transform().SetPositionAndRotation(pos, rot);
    o->AddComponent<BoxCollider>()->SetSize(size);
    return o;
  }
  /// A 200 m × 200 m floor whose top is at y = 0.
  Object* Floor(const Quat& rot = Quat::Identity()) {
    return StaticBox("Floor", rot * Vec3(0, -0.5f, 0), {200, 1, 200}, rot);
  }
  RigidBody* DynamicBox(const std::string& name, const Vec3& pos, const Vec3& size, float mass) {
    Object* o = CreateObject(name);
    o->transform().SetPosition(pos);
    o->AddComponent<BoxCollider>()->SetSize(size);
    RigidBody* rb = o->AddComponent<RigidBody>();
    rb->SetMass(mass);
    return rb;
  }
  RigidBody* DynamicSphere(const std::string& name, const Vec3& pos, float radius, float mass) {
    Object* o = CreateObject(name);
    o->transform().SetPosition(pos);
    o->AddComponent<SphereCollider>()->SetRadius(radius);
    RigidBody* rb = o->AddComponent<RigidBody>();
    rb->SetMass(mass);
    return rb;
  }

  /// A flat closed box mesh (eight corners), the shape of a loose panel.
  static std::shared_ptr<Mesh> PanelMesh(const Vec3& half) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i)
      v.push_back({(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
    m->SetVertices(v);
    m->SetIndices({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                   2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
    return m;
  }
  /// Terrain of n × n 2 m cells centred on the origin, within 0.025 m of y = 0, each cell
  /// leaning a little (up to about 3 degrees), none in the plane of its neighbours.
  Object* RollingTerrain(int n) {
    Object* t = CreateObject("Terrain");
    const float size = 2.0f * static_cast<float>(n - 1);
    t->transform().SetPosition({-0.5f * size, -1, -0.5f * size});
    std::vector<float> h(static_cast<size_t>(n * n));
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x)
        h[static_cast<size_t>(z * n + x)] = (1.0f + 0.1f * std::sin(x * 1.3f) * std::cos(z * 0.9f)) / 4.0f;
    t->AddComponent<TerrainCollider>()->SetHeights(n, n, h, {size, 4, size});
    return t;
  }

  Car MakeCar(const Vec3& pos, const CarSetup& setup = {}, const Quat& rot = Quat::Identity()) {
    Car car;
    car.root = CreateObject("Car");
    car.root->transform().SetPositionAndRotation(pos, rot);
    Object* shell = CreateObject("Shell", car.root);
    shell->transform().SetLocalPosition({0, 0.5f, 0});
    shell->AddComponent<BoxCollider>()->SetSize(setup.bodySize);
    car.body = car.root->AddComponent<RigidBody>();
    car.body->SetMass(setup.mass);
    car.body->SetCenterOfMass({0, 0.3f, 0});
    const Vec3 places[4] = {{-setup.halfTrack, setup.wheelY, setup.halfBase},
                            {setup.halfTrack, setup.wheelY, setup.halfBase},
                            {-setup.halfTrack, setup.wheelY, -setup.halfBase},
                            {setup.halfTrack, setup.wheelY, -setup.halfBase}};
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i) {
      Object* w = CreateObject(names[i], car.root);
      w->transform().SetLocalPosition(places[i]);
      PhysicsWheel* pw = w->AddComponent<PhysicsWheel>();
      pw->radius = setup.wheelRadius;
      pw->suspensionDistance = setup.suspension;
      pw->ConfigureSubsteps(40, 13, 8);
      car.wheels.push_back(pw);
    }
    return car;
  }

  PhysicsSystem* physics = nullptr;
};

}  // namespace wf::test::physics
