// Crumple zones: the parts of a vehicle's body that give way in a hard hit and take up its
// energy.
//
// A rigid contact would stop a car in one physics step, however soft its front. Instead, once
// a zone meets something solid with enough closing speed, the contact is taken over: each step
// the zone pushes back with its crush force (Strength + Stiffness × crush, less when the
// obstacle covers only part of the zone's width), the zone gives way by as much as the body
// still closes in during the step, and the body's box colliders follow (their face in that
// zone moves back with the crush), so the physics contact never meets the body as a solid
// block. The stop is spread over several steps and the crush depth follows from the energy.
// The vertices of the crushed zone are squashed onto the new front, glass whose structure is
// crushed far enough breaks, panels (doors, a bonnet) whose fixings the crush goes through
// are torn loose to hang on their hinges, and a zone crushed through its Depth is solid from
// then on.
//
// Two vehicles with crumple zones share one force (the weaker zone's) and split the crush by
// how much each gives way; a static or kinematic obstacle takes all of it on the vehicle.
#pragma once

#include <array>
#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/ref.h"

namespace wf {

class RigidBody;
class BoxCollider;
class Collider;
class GlassDO;
class DetachableObject;
class VehicleDamageController;
struct Collision;

/// How one zone of the body gives way: the force it pushes back with grows with its crush.
struct CrumpleZone {
  /// N: the force at which the zone starts to give way.
  float Strength = 250000.0f;
  /// N/m: how much the force rises per metre of crush.
  float Stiffness = 100000.0f;
  /// N/m³: the further rise as the crush nears the engine and the bulkhead (force × crush³),
  /// so that a fast hit is taken up within Depth while a moderate one crushes evenly.
  float Hardening = 600000.0f;
  /// m: the crush the zone has before it is solid.
  float Depth = 1.1f;

  /// The force at a crush of `c` metres, N.
  float ForceAt(float c) const { return Strength + Stiffness * c + Hardening * c * c * c; }

  void VisitFields(FieldVisitor& f) {
    f("Strength", Strength);
    f("Stiffness", Stiffness);
    f("Hardening", Hardening);
    f("Depth", Depth);
  }
};

class CrumpleZones : public Component {
 public:
  enum Zone { Front = 0, Rear = 1, Left = 2, Right = 3, kZoneCount = 4 };

  // Authored.
  CrumpleZone FrontZone;
  CrumpleZone RearZone{220000.0f, 100000.0f, 600000.0f, 0.9f};
  /// Doors and sills: weak, and solid once the cabin is reached.
  CrumpleZone SideZone{90000.0f, 250000.0f, 0.0f, 0.6f};
  /// m of crush that springs back (bumper travel and the structure's own spring): it is not
  /// shown and breaks nothing.
  float ElasticDepth = 0.1f;
  /// m/s: slower hits stay rigid contacts.
  float MinCrushSpeed = 2.0f;
  /// Share of the force left when the obstacle touches almost none of the zone's width (a
  /// pole): narrow objects cut deeper than a wall at the same speed.
  float NarrowShare = 0.45f;
  /// A pane breaks once a zone's shown crush reaches this share of the pane's distance from
  /// that zone's face.
  float GlassCrushShare = 0.22f;

  /// Crush of a zone so far, metres (the elastic part included).
  float Crush(Zone z) const { return state_[z].crush; }
  /// The part of it that stays: what the body shows.
  float ShownCrush(Zone z) const;
  /// A zone is taking up a hit now.
  bool IsCrushing() const;
  /// The force the zone facing `worldDirIntoBody` (pointing from the obstacle into this body)
  /// gives at its current crush, N; 0 when that zone is solid.
  float ResistanceAt(const Vec3& worldDirIntoBody) const;
  /// The zone a hit from `worldDirIntoBody` meets, or kZoneCount for one from below or above.
  Zone ZoneFacing(const Vec3& worldDirIntoBody) const;
  const CrumpleZone& Settings(Zone z) const {
    return z == Front ? FrontZone : z == Rear ? RearZone : SideZone;
  }

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override { OnContact(c); }
  void OnCollisionStay(const Collision& c) override { OnContact(c); }

 private:
  /// A box collider of the body as authored, in the root's axes.
  struct Box {
    Ref<BoxCollider> collider;
    Vec3 offset;    ///< the collider object's position in the root
    Vec3 min, max;  ///< root-local, as authored
  };
  /// The hit a zone is taking up.
  struct Hit {
    bool active = false;
    Ref<Collider> other;
    Ref<RigidBody> otherBody;
    Ref<CrumpleZones> otherZones;
    bool moving = false;  ///< the obstacle has a body: point and dir are in its space
    int otherZone = kZoneCount;
    float otherCrushAtStart = 0.0f;
    float crushAtStart = 0.0f;  ///< this zone's
    Vec3 point;                 ///< on the obstacle's surface: world, or the other body's local space
    Vec3 dir;                   ///< from this body into the obstacle: world, or the other body's axes
    float forceShare = 1.0f;
    float windowMin = 0.0f, windowMax = 0.0f;  ///< the obstacle's span across the zone, root-local
  };
  struct ZoneState {
    float crush = 0.0f;
    float shown = 0.0f;  ///< crush already squashed into the vertices
    /// Shown crush from which the panels the last hit went through wait to be torn loose (-1:
    /// none wait): they stay pinned while the body still presses on the obstacle.
    float tearFrom = -1.0f;
    Hit hit;
  };
  struct Pane {
    Ref<GlassDO> glass;
    std::array<float, kZoneCount> distance{};  ///< from each zone's face, m
  };

  void OnContact(const Collision& c);
  void Step(Zone z, float dt);
  /// The hit is over: the drawn body shows all of the crush.
  void EndHit(Zone z);
  /// The hit's obstacle point and direction in world space now.
  void HitInWorld(const ZoneState& s, Vec3& point, Vec3& dir) const;
  /// The gap between zone `z`'s crushed face and its obstacle, and how fast it closes.
  void Approach(Zone z, Vec3& point, Vec3& dir, float& gap, float& closing) const;
  float ZoneForce(Zone z) const;
  void ApplyCollider();
  void ShowCrush(Zone z);
  void BreakGlass();
  /// Wears the fixings of the panels the crush of zone `z` has reached, by how far it went
  /// past them since the shown crush was `shownBefore`.
  void TearPanels(Zone z, float shownBefore);
  /// The zone's face, as authored, along its outward axis (root-local).
  float Face(Zone z) const;

  Ref<RigidBody> rb_;
  Ref<VehicleDamageController> damage_;
  std::vector<Box> boxes_;
  std::vector<Pane> panes_;
  std::vector<Ref<DetachableObject>> panels_;
  std::array<ZoneState, kZoneCount> state_{};
  Vec3 min_, max_;            ///< the boxes' span, root-local
  Vec3 shapeMin_, shapeMax_;  ///< the drawn body's span, root-local
  Vec3 preVelocity_, preAngular_;
  std::vector<uint32_t> squashed_;  ///< scratch: the vertices one squash moved
  bool ready_ = false;
  bool shapeKnown_ = false;
};

}  // namespace wf
