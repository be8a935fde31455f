// Fixture of the body deformation and detachable part tests: an engine with a game controller
// (so the scene counts as a driving level), builders for a small vehicle whose meshes are
// explicit point sets, and synthetic contact reports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "damage/damageable_object.h"
#include "damage/detachable_object.h"
#include "damage/vehicle_damage_controller.h"
#include "platform/geometry/mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/vehicle_controller.h"

namespace wf::test {

/// A mesh holding exactly these points (one degenerate triangle list so it validates).
inline std::shared_ptr<Mesh> PointMesh(const std::vector<Vec3>& pts, const std::string& name = "Points") {
  auto m = std::make_shared<Mesh>();
  m->SetName(name);
  m->SetVertices(pts);
  std::vector<uint32_t> idx;
  for (uint32_t i = 0; i + 2 < pts.size(); i += 3) idx.insert(idx.end(), {i, i + 1, i + 2});
  m->SetIndices(idx);
  m->RecalculateNormals();
  m->RecalculateBounds();
  return m;
}

/// Points given with their mirror images (v, -v, ...), so that their mean is exactly zero.
inline std::vector<Vec3> Mirrored(const std::vector<Vec3>& pts) {
  std::vector<Vec3> out;
  for (const Vec3& p : pts) {
    out.push_back(p);
    out.push_back(-p);
  }
  return out;
}

struct TestVehicle {
  Object* root = nullptr;
  RigidBody* body = nullptr;
  VehicleDamageController* damage = nullptr;
  VehicleController* vehicle = nullptr;
};

class VehicleDamageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Object* gc = CreateObject("GameController");
    gc->AddComponent<GameController>()->isGame = false;
    PhysicsSystem::Of(*engine).SetGravity({0, 0, 0});
  }

  /// A root with a rigid body (1000 kg), a vehicle body and the deformation; nothing below.
  TestVehicle MakeVehicle(const std::string& name = "Car", float mass = 1000.0f) {
    TestVehicle v;
    v.root = CreateObject(name);
    v.body = v.root->AddComponent<RigidBody>();
    v.body->SetMass(mass);
    v.body->SetUseGravity(false);
    v.vehicle = v.root->AddComponent<VehicleController>();
    v.damage = v.root->AddComponent<VehicleDamageController>();
    v.damage->UseNoise = false;
    return v;
  }

  /// A child object drawing `mesh`.
  Object* AddMeshObject(Object* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                        const Vec3& localPos = {}) {
    Object* o = CreateObject(name, parent);
    o->transform().SetLocalPosition(localPos);
    o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    o->AddComponent<MeshRenderer>();
    return o;
  }

  /// Runs frames until game time has passed `seconds` (start-up runs in the first frame).
  void RunUntil(float seconds) {
    while (engine->GetTime().Now() < seconds - 1e-6f) engine->RunFrame(0.02f);
  }

  /// A contact report with the given points (normals along `normal`).
  static Collision Contact(const Vec3& relativeVelocity, const Vec3& impulse, const std::vector<Vec3>& points,
                           const Vec3& normal = {0, 0, -1}, RigidBody* other = nullptr) {
    Collision c;
    c.relativeVelocity = relativeVelocity;
    c.impulse = impulse;
    for (const Vec3& p : points) c.contacts.push_back({p, normal, 0.0f, 0.0f});
    c.rigidbody = other;
    if (other) c.object = &other->object();
    return c;
  }
};

}  // namespace wf::test
