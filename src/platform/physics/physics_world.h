// Internal to the physics module (included by its .cpp files only): the world over the
// physics library and the records it keeps per collider, body, joint and wheel.
#pragma once

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/ref.h"

namespace wf {

class Collider;
class RigidBody;
class Joint;
class PhysicsWheel;
class Component;
class Object;
class Engine;
struct BodySlot;
class PhysicsWorld;

/// User index of the library's objects: a standalone collider (user pointer a ColliderSlot) or
/// a body (a BodySlot).
constexpr int kUserCollider = 1;
constexpr int kUserBody = 2;

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.x(), q.y(), q.z(), q.w()); }

struct ColliderSlot {
  PhysicsWorld* world = nullptr;
  Collider* collider = nullptr;
  uint32_t id = 0;
  BodySlot* owner = nullptr;  ///< body whose compound holds it; nullptr = standalone
  std::unique_ptr<btCollisionShape> shape;
  // Storage some shapes point into.
  std::unique_ptr<btTriangleMesh> triangles;
  std::vector<float> heightData;
  /// A height field's shared edges: contacts near an edge between two cells take the normal
  /// of the triangle they lie on rather than one skewed towards the edge.
  std::unique_ptr<btTriangleInfoMap> edgeInfo;
  /// A height field's grid (samples along x and z) and the height the library centres it on.
  int heightNx = 0, heightNz = 0;
  float heightCentreY = 0;
  /// The field's collision margin: its triangles lie this far below the surface and contacts
  /// are made at the surface (queries add it back).
  float heightMargin = 0;
  std::unique_ptr<btCollisionObject> object;             ///< standalone static or trigger object
  btTransform local = btTransform::getIdentity();        ///< pose in the owner's object frame
  btTransform shapeOffset = btTransform::getIdentity();  ///< collider centre within its object
  Vec3 bakedScale{1, 1, 1};
  int childIndex = -1;
  bool dirty = true;           ///< shape must be rebuilt
  bool placed = false;         ///< standalone object added to the world
  uint32_t seenVersion = ~0u;  ///< transform version last synchronised
  bool hasShape = false;
  std::vector<const Transform*> chain;  ///< walked when the owner was found (FindOwner)
};

struct WheelSlot {
  PhysicsWorld* world = nullptr;
  PhysicsWheel* wheel = nullptr;
  BodySlot* body = nullptr;
  float prevSteer = 0, prevMotor = 0, prevBrake = 0;
  std::vector<const Transform*> chain;  ///< walked when the body was found (FindOwner)
};

struct BodySlot {
  PhysicsWorld* world = nullptr;
  RigidBody* body = nullptr;
  uint32_t id = 0;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<ColliderSlot*> children;
  std::vector<WheelSlot*> wheels;
  Vec3 com;  ///< centre of mass in the object's frame (rotation applied, scale not)
  bool dirty = true;
  bool inWorld = false;
  bool running = false;  ///< running when ownership was last worked out
  uint32_t seenVersion = ~0u;
  btVector3 preVelocity{0, 0, 0}, preAngular{0, 0, 0};
  bool hasMovePos = false, hasMoveRot = false;
  Vec3 movePos;
  Quat moveRot;
  float smallestExtent = 0.1f;
  btTransform prevPose = btTransform::getIdentity();  ///< before the last step
  bool stepped = false;
  /// Fell below the level's kill height: no longer simulated until code moves it.
  bool outOfLevel = false;
};

struct JointSlot {
  PhysicsWorld* world = nullptr;
  Joint* joint = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  btJointFeedback feedback;
  BodySlot* bodyA = nullptr;
  BodySlot* bodyB = nullptr;
  bool dirty = true;
  bool inWorld = false;
  btTransform frameA = btTransform::getIdentity();  ///< in body A's centre-of-mass frame
  /// Joint frames in the bodies' object frames (world for a world anchor), fixed when the
  /// joint is configured; rebuilding a body (a new shape) keeps them.
  btTransform objFrameA = btTransform::getIdentity(), objFrameB = btTransform::getIdentity();
  bool framesValid = false;
  bool objFrameBWorld = false;
};

/// A pair of colliders in contact during the last step.
struct PairState {
  uint32_t idA = 0, idB = 0;
  Ref<Collider> a, b;
  bool trigger = false;
  uint64_t stepSeen = 0;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();

  Engine& GetEngine() const { return *engine_; }
  btDiscreteDynamicsWorld& Bullet() { return *world_; }

  Vec3 gravity{0, -9.81f, 0};
  uint32_t layerMask[32];

  // Registration (from component enable / disable).
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderChanged(Collider& c);
  void AddBody(RigidBody& b);
  void RemoveBody(RigidBody& b);
  void BodyChanged(RigidBody& b);  ///< mass, centre of mass, kinematic flag, constraints
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);
  void AddWheel(PhysicsWheel& w);
  void RemoveWheel(PhysicsWheel& w);
  void ApplyLayerMatrix();

  /// Brings a body's Bullet state up to date (shape, mass, pose) so it can be queried.
  void EnsureBody(BodySlot& b);
  /// Pose of the body's object from its Bullet transform.
  void ObjectPoseOf(const BodySlot& b, Vec3& pos, Quat& rot) const;
  btTransform BodyTransformFor(const BodySlot& b, const Vec3& objPos, const Quat& objRot) const;
  void Teleport(BodySlot& b, const Vec3& pos, const Quat& rot);

  /// The two bodies pass through each other for `seconds` of steps, then collide again.
  void IgnoreCollisionsFor(RigidBody& a, RigidBody& b, float seconds);

  void Step(float dt);
  void Deliver();
  /// Shows interpolating bodies between their last two poses, `leftover` seconds after the
  /// last step (extrapolating ones ahead of it by their velocity).
  void Interpolate(float leftover, float dt);
  /// Writes the physics pose back over the display pose of interpolated bodies.
  void RestorePhysicsPoses();
  /// Places colliders and bodies changed since the last step (queries call it first).
  void Prepare();
  void PrepareForQuery();

  bool Raycast(const Vec3& origin, const Vec3& dir, float maxDist, uint32_t layers, RaycastHit& hit,
               const btCollisionObject* ignore = nullptr) const;
  /// Objects whose bounds meet the box [lo, hi] that a ray could hit (not `ignore`, not
  /// triggers): the candidates for several short rays inside that box.
  void GatherRayCandidates(const btVector3& lo, const btVector3& hi, const btCollisionObject* ignore,
                           std::vector<const btCollisionObject*>& out) const;
  /// Raycast against the candidates only; the same closest hit as Raycast when they hold every
  /// object the ray's bounds meet.
  bool RaycastAmong(const std::vector<const btCollisionObject*>& candidates, const Vec3& origin,
                    const Vec3& dir, float maxDist, uint32_t layers, RaycastHit& hit,
                    const btCollisionObject* ignore) const;
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& dir, float maxDist,
                                     uint32_t layers) const;
  bool SphereCast(const Vec3& origin, float radius, const Vec3& dir, float maxDist, uint32_t layers,
                  RaycastHit& hit) const;
  std::vector<Collider*> OverlapSphere(const Vec3& centre, float radius, uint32_t layers) const;

  /// The collider a hit on object `o` with compound child / triangle info `childIndex` is.
  Collider* ColliderOf(const btCollisionObject* o, int childIndex) const;

  int BodyCount() const { return static_cast<int>(bodies_.size()); }

  /// Bodies whose centre of mass falls below this height are taken out of the simulation (see
  /// RigidBody::IsOutOfLevel): kKillDepth below the lowest static collider; minus infinity
  /// while there is none.
  float KillHeight();
  static constexpr float kKillDepth = 50.0f;
  /// Called on delivery of the reports for each body taken out since the last delivery.
  int AddLeftLevelHandler(std::function<void(RigidBody&)> handler);
  void RemoveLeftLevelHandler(int id);
  uint64_t StepCount() const { return stepCount_; }
  float LastDt() const { return lastDt_; }

 private:
  void SyncHierarchy();
  void BuildShape(ColliderSlot& s);
  void RebuildBody(BodySlot& b);
  void PlaceStandalone(ColliderSlot& s);
  void RemoveStandalone(ColliderSlot& s);
  void SyncStandalone(ColliderSlot& s, bool force);
  void SyncChildPoses(BodySlot& b);
  void BuildJoint(JointSlot& j);
  void DestroyJointConstraint(JointSlot& j);
  void CheckJoints(float dt);
  void GatherContacts();
  /// Which contact report a pending collision becomes.
  enum class ContactReport { Enter, Stay, Exit };
  Collision& AddPendingCollision(ContactReport kind, Collider* self, RigidBody* selfBody);
  void WriteBack();
  void SolveWheels(BodySlot& b, float dt);
  void TakeOutFallenBodies();
  /// Puts back bodies that moved through something in the last step (fast_body_sweep.cpp).
  void SweepFastBodies();
  /// The nearest running body at or above `from`; `chain` receives the transforms walked
  /// (from `from` up to the owner's, or to the root when there is none).
  BodySlot* FindOwner(const Transform& from, std::vector<const Transform*>& chain) const;
  BodySlot* SlotOf(RigidBody* rb) const;

  Engine* engine_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionAlgorithmCreateFunc> terrainSecond_, terrainFirst_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  std::vector<std::unique_ptr<ColliderSlot>> colliders_;
  std::vector<std::unique_ptr<BodySlot>> bodies_;
  std::vector<std::unique_ptr<JointSlot>> joints_;
  std::vector<std::unique_ptr<WheelSlot>> wheels_;
  std::unordered_map<const Object*, BodySlot*> bodyByObject_;
  uint32_t nextId_ = 1;
  bool hierarchyDirty_ = true;
  bool ownersKnown_ = false;  ///< owners of colliders and wheels worked out at least once
  bool stepping_ = false;
  uint64_t stepCount_ = 0;
  float lastDt_ = 0.02f;

  /// Pairs of bodies kept from colliding for a while, and the step from which they collide again.
  struct IgnoredPair {
    Ref<RigidBody> a, b;
    uint64_t untilStep = 0;
  };
  std::vector<IgnoredPair> ignoredPairs_;
  void ExpireIgnoredPairs();

  std::unordered_map<uint64_t, PairState> pairs_;
  struct PendingCollision {
    ContactReport kind = ContactReport::Enter;
    Ref<Collider> self;
    Ref<RigidBody> selfBody;
    Collision data;
  };
  struct PendingTrigger {
    bool enter;
    Ref<Collider> self;
    Ref<RigidBody> selfBody;
    Ref<Collider> other;
  };
  struct PendingBreak {
    Ref<Joint> joint;
    float force;
  };
  /// Collision reports for the next delivery: the first pendingCount_ records (the rest are
  /// spare storage).
  std::vector<PendingCollision> pendingCollisions_, spareCollisions_;
  size_t pendingCount_ = 0;
  /// A touching point of the last step, from the side of the pair's lower-id collider (A).
  struct PairPoint {
    uint64_t key;  ///< the pair of colliders
    int life;
    bool trigger;
    Collider* a;
    Collider* b;
    const btCollisionObject* oa;
    const btCollisionObject* ob;
    ContactPoint cp;
    btVector3 lateral;  ///< friction impulse on A
    btVector3 posA, posB;
  };
  /// Points of one pair found one after another: [first, end) of the step's points.
  struct PointRun {
    uint64_t key;
    uint32_t first, end;
  };
  std::vector<PairPoint> gathered_;
  std::vector<PointRun> gatheredRuns_;
  std::vector<const PairPoint*> gatheredGroup_;  ///< the points of the pair being reported
  std::vector<PendingTrigger> pendingTriggers_;
  std::vector<PendingBreak> pendingBreaks_;
  std::vector<Ref<RigidBody>> pendingLeft_;
  std::vector<std::pair<int, std::function<void(RigidBody&)>>> leftLevelHandlers_;
  int nextHandlerId_ = 1;
  float killHeight_ = 0;
  bool groundDirty_ = true;  ///< static colliders placed, moved or removed since KillHeight
};

/// The world of the engine a component lives in (created on first use).
PhysicsWorld& WorldOf(const Component& c);

}  // namespace wf
