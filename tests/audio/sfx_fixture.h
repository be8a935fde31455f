// A four-wheeled vehicle built in code for the sound and effects tests: a rigid body without
// gravity, a box body seen by a camera, four wheels with their physics wheels, and two roads
// with their own surface records (asphalt and grass). Wheel contacts are injected into the
// physics wheels and the wheels' steps run directly, so slips and surfaces are exact.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_emitter.h"
#include "platform/audio/audio_system.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/ground_detection.h"
#include "vehicle/object_ground_entity.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf::test {

class VehicleRigFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateObject("GC")->AddComponent<GameController>()->isGame = false;
    registry = CreateObject("Grounds")->AddComponent<GroundDetection>();
    registry->DefaultGroundConfig.Caption = "Default";
    registry->DefaultGroundConfig.Event = "event:/Tyres/Dirt";
    asphalt = MakeRoad("Asphalt", "event:/Tyres/Asphalt");
    grass = MakeRoad("Grass", "event:/Tyres/Grass");
    camera = CreateObject("Camera");
    camera->transform().SetPosition({0, 2, -10});
    camera->AddComponent<Camera>();
  }

  ObjectGroundEntity* MakeRoad(const std::string& name, const std::string& event) {
    Object* o = CreateObject(name);
    o->transform().SetPosition({100.0f * static_cast<float>(++roads), -50, 0});  // out of the way
    o->AddComponent<BoxCollider>();
    auto* g = o->AddComponent<ObjectGroundEntity>();
    g->GroundConfig.Caption = name;
    g->GroundConfig.Event = event;
    return g;
  }

  /// The vehicle root, inactive until Activate() so that authored fields are in place when
  /// its components wake, as with a template.
  Object* MakeVehicle() {
    root = CreateObject("Car");
    root->SetActive(false);
    auto* rb = root->AddComponent<RigidBody>();
    rb->SetMass(1000);
    rb->SetUseGravity(false);
    Object* body = CreateObject("Body", root);
    body->transform().SetLocalPosition({0, 0.5f, 0});
    body->AddComponent<MeshFilter>()->SetSharedMesh(meshgen::Box({2, 1, 4}));
    body->AddComponent<MeshRenderer>();
    vehicle = root->AddComponent<VehicleController>();
    const Vec3 at[] = {{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      Object* w = CreateObject("Wheel" + std::to_string(i), root);
      w->transform().SetLocalPosition(at[i]);
      auto* pw = w->AddComponent<PhysicsWheel>();
      pw->radius = 0.3f;
      pw->forwardFriction = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
      pw->sidewaysFriction = {0.4f, 1.0f, 0.8f, 0.75f, 1.0f};
      Object* view = CreateObject("View", w);
      auto* wheel = w->AddComponent<Wheel>();
      wheel->WheelView = view;
      vehicle->Wheels.emplace_back(wheel);
      wheels.push_back(wheel);
      physicsWheels.push_back(pw);
    }
    return root;
  }
  void Activate() { root->SetActive(true); }

  /// One physics step of wheel i on a road (nullptr: in the air) with the contact's slips.
  void StepWheel(int i, ObjectGroundEntity* on, float forwardSlip = 0, float sidewaysSlip = 0) {
    WheelHit hit;
    hit.point = wheels[i]->transform().Position() - Vec3{0, 0.3f, 0};
    hit.normal = {0, 1, 0};
    hit.forwardDir = {0, 0, 1};
    hit.sidewaysDir = {1, 0, 0};
    hit.forwardSlip = forwardSlip;
    hit.sidewaysSlip = sidewaysSlip;
    hit.collider = on ? on->object().GetComponent<Collider>() : nullptr;
    physicsWheels[i]->SetState(on != nullptr, hit, 0.5f, 0, 0);
    wheels[i]->FixedUpdate();
  }

  /// Frames until the vehicle's visibility cache answers (it answers false for 0.5 s).
  void BecomeVisible() {
    Frames(30);
    ASSERT_TRUE(vehicle->VehicleIsVisible());
  }

  /// A contact with one point, against an object on a layer.
  Collision Contact(const Vec3& relativeVelocity, const Vec3& normal, Object* other,
                    const Vec3& point = {0, 0.5f, 2}) {
    Collision c;
    c.relativeVelocity = relativeVelocity;
    c.contacts.push_back({point, normal, 0.0f, 0.0f});
    c.collider = other->GetComponent<Collider>();
    c.object = other;
    c.layer = other->Layer();
    return c;
  }
  Object* MakeWall(const std::string& name, int layer) {
    Object* o = CreateObject(name);
    o->transform().SetPosition({0, 0, 50});
    o->SetLayer(layer);
    o->AddComponent<BoxCollider>();
    return o;
  }
  /// Drives the body at a speed along +z; the vehicle reads it in its next physics step.
  void SetSpeed(float v) { vehicle->RB()->SetVelocity({0, 0, v}); }

  int roads = 0;
  GroundDetection* registry = nullptr;
  ObjectGroundEntity* asphalt = nullptr;
  ObjectGroundEntity* grass = nullptr;
  Object* camera = nullptr;
  Object* root = nullptr;
  VehicleController* vehicle = nullptr;
  std::vector<Wheel*> wheels;
  std::vector<PhysicsWheel*> physicsWheels;
};

}  // namespace wf::test
