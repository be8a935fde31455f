// The physics world of an engine and the queries game code makes against it.
//
// PhysicsSystem is the engine's physics subsystem (created on first use by any body, collider,
// joint or query). Each fixed step it steps its world once with the fixed step length: transforms
// moved by code teleport their bodies, wheels run their sub-stepped tyre model, the world steps,
// bodies write their objects' poses, joints are checked against their break limits. After the
// step (AfterFixedStep) it delivers contact, trigger and joint-break reports to components, so no
// hook runs while the world is stepping.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/asset.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"

namespace wf {

class PhysicsWorld;
class RigidBody;

/// Project-wide physics settings, read from content/resources/PhysicsSettings.json when the
/// world is made (absent file: defaults).
class PhysicsSettings : public Asset {
 public:
  /// m/s².
  Vec3 gravity{0, -9.81f, 0};
  /// Layer pairs that never collide ({"a": 8, "b": 9}); every other pair collides.
  struct LayerPair {
    int a = 0, b = 0;
    void VisitFields(FieldVisitor& f) {
      f("a", a);
      f("b", b);
    }
  };
  std::vector<LayerPair> ignoredLayerPairs;
  /// Solver iterations per step (more: stiffer stacks and joints, slower).
  int solverIterations = 10;

  void VisitFields(FieldVisitor& f) override {
    f("gravity", gravity);
    f("ignoredLayerPairs", ignoredLayerPairs);
    f("solverIterations", solverIterations);
  }
};

class PhysicsSystem : public Subsystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;

  /// The engine's physics system, added when it has none.
  static PhysicsSystem& Of(Engine& engine);

  /// Gravity, collision matrix and solver from a settings asset.
  void Apply(const PhysicsSettings& settings);

  /// m/s², default (0, -9.81, 0).
  Vec3 Gravity() const;
  void SetGravity(const Vec3& g);

  /// Collision matrix of the 32 layers (all pairs collide by default).
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool GetLayerCollision(int layerA, int layerB) const;
  /// Layers that layer collides with.
  LayerSet CollisionMask(int layer) const;
  /// Sets every row at once: masks[i] is the set layer i collides with (made symmetric).
  void SetCollisionMatrix(const uint32_t masks[32]);

  /// Closest hit along a ray against colliders on the given layers (triggers excluded).
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerSet layers,
               RaycastHit& hit) const;
  /// Every hit along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     LayerSet layers) const;
  /// Closest hit of a sphere swept along the ray.
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, LayerSet layers,
                  RaycastHit& hit) const;
  /// Colliders whose shapes overlap a sphere (triggers excluded).
  std::vector<Collider*> OverlapSphere(const Vec3& centre, float radius, LayerSet layers) const;

  /// Height below which bodies are taken out of the simulation (RigidBody::IsOutOfLevel): well
  /// below the lowest static collider; minus infinity while there is none.
  float KillHeight() const;
  /// Called when the reports are delivered, once for each body taken out since the last
  /// delivery; returns an id for RemoveLeftLevelHandler.
  int AddLeftLevelHandler(std::function<void(RigidBody&)> handler);
  void RemoveLeftLevelHandler(int id);

  /// One step of dt seconds; the reports it gathers wait for AfterFixedStep. Tests and tools
  /// that step by hand call the same two the frame loop does.
  void FixedStep(float dt) override;
  /// Delivers the reports gathered by the steps since the last delivery.
  void AfterFixedStep() override;
  /// Interpolating bodies show their pose between the last two steps.
  /// Puts interpolated bodies back on their physics pose before the frame's fixed steps, so
  /// game code and the wheels work on the simulated pose, not the displayed one.
  void BeginFrame() override;
  /// Moves interpolated bodies to their display pose once the frame's fixed steps are done,
  /// before Update, so cameras and renderers see smooth motion.
  void AfterFixedSteps() override;

  PhysicsWorld& World() { return *world_; }
  const PhysicsWorld& World() const { return *world_; }
  Engine& GetEngine() const { return *engine_; }

 private:
  Engine* engine_;
  std::unique_ptr<PhysicsWorld> world_;
};

/// Queries against the current engine's physics world.
struct Physics {
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerSet layers,
                      RaycastHit& hit);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
    return Raycast(origin, direction, maxDistance, LayerSet::All(), hit);
  }
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            LayerSet layers = LayerSet::All());
  static bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                         LayerSet layers, RaycastHit& hit);
  static std::vector<Collider*> OverlapSphere(const Vec3& centre, float radius,
                                              LayerSet layers = LayerSet::All());
  static Vec3 Gravity();
  static void SetGravity(const Vec3& g);
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

/// Registers the physics components by name for authored scenes.
class TypeRegistry;
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace wf
