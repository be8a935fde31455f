#include "damage/crumple_zones.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "damage/damage_mesh_data.h"
#include "damage/dent_index.h"
#include "damage/detachable_object.h"
#include "damage/glass_do.h"
#include "damage/moveable_do.h"
#include "damage/vehicle_damage_controller.h"
#include "platform/geometry/mesh.h"
#include "platform/math/mat4.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace wf {

namespace {

/// Closing speed, m/s, under which a hit is over.
constexpr float kRestSpeed = 0.05f;
/// A hit whose obstacle is this far from the crushed face has ended.
constexpr float kLostGap = 0.5f;
/// Length behind the crushed front over which the body is squashed, m.
constexpr float kSquashBand = 0.35f;
/// Across the zone, the squash fades out over this distance beyond the obstacle's span, m: the
/// bumper beam and the rails take the corners back with a narrow cut.
constexpr float kSideFalloff = 1.0f;
/// Shown crush, m, that breaks even the glass right at the zone's face.
constexpr float kMinGlassCrush = 0.03f;
/// Shown crush, m, by which the drawn body is squashed at a time while a hit goes on.
constexpr float kShowStep = 0.4f;
/// Least shown crush, m, worth redrawing the body for (a smaller rest waits for the next hit).
constexpr float kMinSquash = 0.01f;
/// Crush, m, past a panel's fixing that tears it through: a door the crush has gone this far
/// into is off its lock and hangs on its hinge.
constexpr float kPanelTearCrush = 0.1f;
/// Gap, m, beyond the body's outline before the crush that an obstacle must leave before the
/// panels it tore swing free.
constexpr float kPanelClearance = 0.05f;
/// Thinnest a box collider is made, m.
constexpr float kMinBox = 0.1f;

/// The zone's outward axis (0 x, 2 z) and its sign, and the axis across it.
int AxisOf(CrumpleZones::Zone z) { return z == CrumpleZones::Front || z == CrumpleZones::Rear ? 2 : 0; }
float SignOf(CrumpleZones::Zone z) {
  return z == CrumpleZones::Front || z == CrumpleZones::Right ? 1.0f : -1.0f;
}
int AcrossOf(CrumpleZones::Zone z) { return AxisOf(z) == 2 ? 0 : 2; }

bool UnderLoosePart(const Object& o) {
  const DetachableObject* d = o.GetComponentInParent<DetachableObject>(true);
  return d && (d->IsLoose() || d->IsDetached());
}

}  // namespace

void CrumpleZones::VisitFields(FieldVisitor& f) {
  f("FrontZone", FrontZone);
  f("RearZone", RearZone);
  f("SideZone", SideZone);
  f("ElasticDepth", ElasticDepth);
  f("MinCrushSpeed", MinCrushSpeed);
  f("NarrowShare", NarrowShare);
  f("GlassCrushShare", GlassCrushShare);
}

float CrumpleZones::ShownCrush(Zone z) const { return std::fmax(0.0f, state_[z].crush - ElasticDepth); }

bool CrumpleZones::IsCrushing() const {
  for (const ZoneState& s : state_)
    if (s.hit.active) return true;
  return false;
}

float CrumpleZones::Face(Zone z) const { return SignOf(z) > 0 ? max_[AxisOf(z)] : min_[AxisOf(z)]; }

CrumpleZones::Zone CrumpleZones::ZoneFacing(const Vec3& worldDirIntoBody) const {
  const Vec3 toObstacle = -transform().InverseTransformDirection(worldDirIntoBody);
  const float ax = std::fabs(toObstacle.x), ay = std::fabs(toObstacle.y), az = std::fabs(toObstacle.z);
  if (ay > ax && ay > az) return kZoneCount;
  if (az >= ax) return toObstacle.z > 0 ? Front : Rear;
  return toObstacle.x > 0 ? Right : Left;
}

float CrumpleZones::ZoneForce(Zone z) const {
  const CrumpleZone& zone = Settings(z);
  const float c = state_[z].crush;
  return c >= zone.Depth ? 0.0f : zone.ForceAt(c);
}

float CrumpleZones::ResistanceAt(const Vec3& worldDirIntoBody) const {
  const Zone z = ZoneFacing(worldDirIntoBody);
  if (!ready_ || z == kZoneCount) return std::numeric_limits<float>::infinity();
  const float f = ZoneForce(z);
  return f > 0.0f ? f : std::numeric_limits<float>::infinity();
}

void CrumpleZones::Start() {
  rb_ = GetComponent<RigidBody>();
  damage_ = GetComponent<VehicleDamageController>();
  if (!rb_) {
    SetEnabled(false);
    return;
  }
  const Transform& root = transform();
  boxes_.clear();
  min_ = Vec3(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
              std::numeric_limits<float>::max());
  max_ = -min_;
  // The body's own boxes: not those of wheels and other parts that move or come off, or
  // switched off.
  for (BoxCollider* b : object().GetComponentsInChildren<BoxCollider>()) {
    const Object& o = b->object();
    if (!b->IsActiveAndEnabled() || b->IsTrigger() || o.GetComponentInParent<DetachableObject>(true) ||
        o.GetComponentInParent<MoveableDO>(true))
      continue;
    // Faces are moved along the root's axes: a box turned against the root stays as it is.
    const Quat rel = root.Rotation().Conjugate() * o.transform().Rotation();
    if (std::fabs(std::fabs(rel.w) - 1.0f) > 1e-4f) continue;
    Box box;
    box.collider = b;
    box.offset = root.InverseTransformPoint(o.transform().Position());
    box.min = box.offset + b->Center() - b->Size() * 0.5f;
    box.max = box.offset + b->Center() + b->Size() * 0.5f;
    min_ = Vec3::Min(min_, box.min);
    max_ = Vec3::Max(max_, box.max);
    boxes_.push_back(box);
  }
  if (boxes_.empty()) {
    SetEnabled(false);
    return;
  }
  panes_.clear();
  for (GlassDO* g : object().GetComponentsInChildren<GlassDO>()) {
    if (!g->BreaksWhenCrushed()) continue;
    Pane p;
    p.glass = g;
    const Vec3 c = root.InverseTransformPoint(g->transform().TransformPoint(g->LocalCenterPoint()));
    p.distance[Front] = max_.z - c.z;
    p.distance[Rear] = c.z - min_.z;
    p.distance[Left] = c.x - min_.x;
    p.distance[Right] = max_.x - c.x;
    for (float& d : p.distance) d = std::fmax(d, 0.02f);
    panes_.push_back(p);
  }
  panels_.clear();
  for (DetachableObject* d : object().GetComponentsInChildren<DetachableObject>())
    if (!d->DamageCheckPoints.empty()) panels_.emplace_back(d);
  preVelocity_ = rb_->Velocity();
  preAngular_ = rb_->AngularVelocity();
  ready_ = true;
}

void CrumpleZones::OnContact(const Collision& c) {
  RigidBody* rb = rb_.Get();
  if (!ready_ || !rb || c.ContactCount() == 0) return;
  const Collider* mine = c.thisCollider.Get();
  bool bodyBox = false;
  for (const Box& b : boxes_) bodyBox |= b.collider.Get() == mine;
  if (!bodyBox) return;
  RigidBody* otherBody = c.rigidbody.Get();
  CrumpleZones* otherZones = otherBody ? otherBody->GetComponent<CrumpleZones>() : nullptr;
  // A light loose thing is knocked away as a rigid contact would; the crush is taken up
  // against what stands still or another vehicle's body.
  if (otherBody && !otherBody->IsKinematic() && !otherZones) return;

  Vec3 point, normal;
  for (const ContactPoint& p : c.contacts) {
    point += p.point;
    normal += p.normal;
  }
  point = point / static_cast<float>(c.ContactCount());
  if (normal.SqrMagnitude() < 1e-12f) return;
  normal = normal.Normalized();  // out of the obstacle, into this body
  const Zone z = ZoneFacing(normal);
  if (z == kZoneCount) return;
  ZoneState& s = state_[z];
  if (s.hit.active || s.crush >= Settings(z).Depth) return;
  const float closing = Vec3::Dot(c.relativeVelocity, normal);
  if (closing < MinCrushSpeed) return;

  Hit& h = s.hit;
  h = Hit{};
  h.active = true;
  h.other = c.collider;
  h.otherBody = otherBody;
  h.otherZones = otherZones;
  h.moving = otherBody != nullptr;
  h.crushAtStart = s.crush;
  const Vec3 dir = -normal;
  if (otherBody) {
    h.point = otherBody->transform().InverseTransformPoint(point);
    h.dir = otherBody->transform().InverseTransformDirection(dir);
  } else {
    h.point = point;
    h.dir = dir;
  }
  if (otherZones) {
    h.otherZone = otherZones->ZoneFacing(dir);
    if (h.otherZone < kZoneCount) h.otherCrushAtStart = otherZones->Crush(static_cast<Zone>(h.otherZone));
  }
  // How much of the zone's width the obstacle covers: a wall all of it, a pole or a car's
  // corner a strip, which then takes only part of the structure and cuts deeper.
  const int across = AcrossOf(z);
  float lo = std::numeric_limits<float>::max(), hi = -lo;
  if (const Collider* other = c.collider.Get()) {
    const Bounds wb = other->WorldBounds();
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner(i & 1 ? wb.Max().x : wb.Min().x, i & 2 ? wb.Max().y : wb.Min().y,
                        i & 4 ? wb.Max().z : wb.Min().z);
      const float q = transform().InverseTransformPoint(corner)[across];
      lo = std::fmin(lo, q);
      hi = std::fmax(hi, q);
    }
  }
  const float width = max_[across] - min_[across];
  h.windowMin = std::fmax(lo, min_[across]);
  h.windowMax = std::fmin(hi, max_[across]);
  float share = width > 0.0f ? (h.windowMax - h.windowMin) / width : 1.0f;
  if (!(share > 0.0f)) {
    // Bounds not known (or touching at an edge): the contact point stands for the obstacle.
    const float q = transform().InverseTransformPoint(point)[across];
    h.windowMin = h.windowMax = q;
    share = 0.0f;
  }
  h.forceShare = NarrowShare + (1.0f - NarrowShare) * std::fmin(share, 1.0f);

  // The physics step that found the contact stopped the body as if it were solid, by then
  // already partly inside the obstacle (it moved that far in the step before): it goes back
  // to where it met the obstacle with the motion it had, and from the next step on the zone
  // takes the hit up, so the crush comes from the energy alone. Two vehicles share the way
  // back.
  float overlap = 0.0f;
  for (const ContactPoint& p : c.contacts) overlap = std::fmax(overlap, -p.separation);
  if (otherZones) overlap *= 0.5f;
  if (overlap > 0.005f) rb->SetPosition(rb->Position() + normal * overlap);
  rb->SetVelocity(preVelocity_);
  rb->SetAngularVelocity(preAngular_);
}

void CrumpleZones::HitInWorld(const ZoneState& s, Vec3& point, Vec3& dir) const {
  const Hit& h = s.hit;
  if (const RigidBody* ob = h.otherBody.Get()) {
    point = ob->transform().TransformPoint(h.point);
    dir = ob->transform().TransformDirection(h.dir).Normalized();
    // The other vehicle's face has given way since the hit began.
    if (const CrumpleZones* oz = h.otherZones.Get(); oz && h.otherZone < kZoneCount)
      point += dir * (oz->Crush(static_cast<Zone>(h.otherZone)) - h.otherCrushAtStart);
  } else {
    point = h.point;
    dir = h.dir;
  }
}

void CrumpleZones::Approach(Zone z, Vec3& point, Vec3& dir, float& gap, float& closing) const {
  const ZoneState& s = state_[z];
  HitInWorld(s, point, dir);
  // The point of this body's crushed face in line with the obstacle.
  const Transform& root = transform();
  Vec3 local = root.InverseTransformPoint(point);
  local[AxisOf(z)] = Face(z) - SignOf(z) * s.crush;
  const Vec3 face = root.TransformPoint(local);
  gap = Vec3::Dot(point - face, dir);
  const RigidBody* ob = s.hit.otherBody.Get();
  const Vec3 otherV = ob ? ob->GetPointVelocity(point) : Vec3();
  closing = Vec3::Dot(rb_.Get()->GetPointVelocity(face) - otherV, dir);
}

void CrumpleZones::Step(Zone z, float dt) {
  ZoneState& s = state_[z];
  Hit& h = s.hit;
  RigidBody* rb = rb_.Get();
  if (!rb || !h.other || (h.moving && !h.otherBody)) {
    EndHit(z);
    return;
  }
  Vec3 P, d;
  float gap, closing;
  Approach(z, P, d, gap, closing);
  RigidBody* ob = h.otherBody.Get();
  if (closing <= kRestSpeed || gap > kLostGap) {
    EndHit(z);
    return;
  }
  if (gap > closing * dt + 0.01f) return;  // not touching within this step

  float force = ZoneForce(z);
  if (force <= 0.0f) {
    EndHit(z);  // solid: the contact stops the rest
    return;
  }
  float split = 1.0f;  // this body's share of the crush
  if (CrumpleZones* oz = h.otherZones.Get()) {
    const float theirs = oz->ResistanceAt(d);
    split = std::isinf(theirs) ? 1.0f : theirs / (force + theirs);
    force = std::fmin(force, theirs);
  }
  force *= h.forceShare;
  const float m = rb->Mass();
  const bool dynamicOther = ob && !ob->IsKinematic();
  const float mass = dynamicOther ? m * ob->Mass() / (m + ob->Mass()) : m;
  // Found already overlapping (the step before moved it that far in): that much is crushed
  // at once, and takes its work out of the closing speed.
  float impulse = 0.0f;
  if (gap < 0.0f) {
    const float work = force / ZoneForce(z) * Settings(z).ForceAt(s.crush - gap * 0.5f) * -gap;
    impulse = mass * (closing - std::sqrt(std::fmax(0.0f, closing * closing - 2.0f * work / mass)));
  }
  impulse = std::fmin(impulse + force * dt, mass * closing);
  rb->AddForceAtPosition(d * (-impulse / dt), P);
  if (dynamicOther && !h.otherZones) ob->AddForceAtPosition(d * (impulse / dt), P);

  // What the body still closes in by during the step is crush (an overlap too).
  const float after = closing - impulse / mass;
  const float closed = std::fmax(0.0f, after * dt - gap);
  const float depth = Settings(z).Depth;
  const float crush = std::fmin(s.crush + closed * split, depth);
  if (crush > s.crush) {
    s.crush = crush;
    ApplyCollider();
    BreakGlass();
    // The drawn body follows in steps of kShowStep (each squash redoes the touched meshes),
    // and to the end when the hit is over.
    if (ShownCrush(z) - s.shown >= kShowStep) ShowCrush(z);
  }
  if (s.crush >= depth) EndHit(z);
}

void CrumpleZones::EndHit(Zone z) {
  ZoneState& s = state_[z];
  s.hit.active = false;
  const float from = std::fmax(0.0f, s.hit.crushAtStart - ElasticDepth);
  s.tearFrom = s.tearFrom < 0.0f ? from : std::fmin(s.tearFrom, from);
  ShowCrush(z);
}

void CrumpleZones::ApplyCollider() {
  const float front = max_.z - state_[Front].crush;
  const float rear = min_.z + state_[Rear].crush;
  const float left = min_.x + state_[Left].crush;
  const float right = max_.x - state_[Right].crush;
  for (Box& b : boxes_) {
    BoxCollider* c = b.collider.Get();
    if (!c) continue;
    Vec3 mn = b.min, mx = b.max;
    mx.z = std::fmin(mx.z, front);
    mn.z = std::fmax(mn.z, rear);
    mn.x = std::fmax(mn.x, left);
    mx.x = std::fmin(mx.x, right);
    for (int i = 0; i < 3; i += 2)
      if (mx[i] - mn[i] < kMinBox) {
        // Crushed past this box: it keeps a slab at the crushed face.
        const bool fromMax = mx[i] < b.max[i];
        if (fromMax)
          mn[i] = mx[i] - kMinBox;
        else
          mx[i] = mn[i] + kMinBox;
      }
    const Vec3 size = mx - mn;
    const Vec3 centre = (mn + mx) * 0.5f - b.offset;
    if ((size - c->Size()).SqrMagnitude() > 1e-10f || (centre - c->Center()).SqrMagnitude() > 1e-10f) {
      c->SetSize(size);
      c->SetCenter(centre);
    }
  }
}

void CrumpleZones::ShowCrush(Zone z) {
  ZoneState& s = state_[z];
  const float target = ShownCrush(z);
  VehicleDamageController* damage = damage_.Get();
  if (!damage || target < s.shown + kMinSquash) return;
  const int axis = AxisOf(z), across = AcrossOf(z);
  const float sign = SignOf(z);
  // Along the outward axis: the front as drawn at the start, where it was and where it goes.
  const float drawn = sign > 0 ? shapeMax_[axis] : -shapeMin_[axis];
  const float was = drawn - s.shown, now = drawn - target;
  const float base = now - kSquashBand;
  const float squash = (now - base) / (was - base);
  const float wMin = s.hit.windowMin, wMax = s.hit.windowMax;
  s.shown = target;

  const Mat4& toWorld = transform().LocalToWorldMatrix();
  const Mat4 toRoot = toWorld.Inverse();
  bool any = false;
  for (DamageMeshData& r : damage->DamageableMeshes()) {
    Object* o = r.MeshObject.Get();
    if (!o || !r.Mesh || UnderLoosePart(*o)) continue;
    const Mat4 meshToRoot = toRoot * o->transform().LocalToWorldMatrix();
    const Bounds& b = r.Mesh->GetBounds();
    // One box test: the squashed band is in front of `base`, and no farther across the zone
    // than the falloff beyond the obstacle's span.
    float reach = -std::numeric_limits<float>::max();
    float acrossMin = std::numeric_limits<float>::max(), acrossMax = -acrossMin;
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner(i & 1 ? b.Max().x : b.Min().x, i & 2 ? b.Max().y : b.Min().y,
                        i & 4 ? b.Max().z : b.Min().z);
      const Vec3 p = meshToRoot.MultiplyPoint3x4(corner);
      reach = std::fmax(reach, sign * p[axis]);
      acrossMin = std::fmin(acrossMin, p[across]);
      acrossMax = std::fmax(acrossMax, p[across]);
    }
    if (reach <= base || acrossMax <= wMin - kSideFalloff || acrossMin >= wMax + kSideFalloff) continue;
    damage->MakeWorkingCopy(r);
    // Each vertex moves along the root's axis only: its coordinates along that axis and across
    // the zone come from two rows of the matrix, and the move goes back through the mesh's
    // own axes as one vector.
    const float ax = meshToRoot.At(axis, 0), ay = meshToRoot.At(axis, 1), az = meshToRoot.At(axis, 2),
                aw = meshToRoot.At(axis, 3);
    const float cx = meshToRoot.At(across, 0), cy = meshToRoot.At(across, 1), cz = meshToRoot.At(across, 2),
                cw = meshToRoot.At(across, 3);
    Vec3 unit;
    unit[axis] = sign;
    const Vec3 along = meshToRoot.Inverse().MultiplyVector(unit);
    squashed_.clear();
    for (uint32_t i = 0; i < r.Verts.size(); ++i) {
      Vec3& v = r.Verts[i];
      const float u = sign * (ax * v.x + ay * v.y + az * v.z + aw);
      if (u <= base) continue;
      const float q = cx * v.x + cy * v.y + cz * v.z + cw;
      const float off = q < wMin ? wMin - q : (q > wMax ? q - wMax : 0.0f);
      if (off >= kSideFalloff) continue;
      const float weight = 1.0f - off / kSideFalloff;
      const float mapped = base + (u - base) * squash;
      v += along * (weight * (mapped - u));
      squashed_.push_back(i);
    }
    if (!squashed_.empty()) {
      // As a dent does: the vertex tree follows the moved vertices, and the rebuild writes
      // only them and redoes only their normals.
      if (r.Index) r.Index->Moved(r.Verts, squashed_);
      r.Moved.insert(r.Moved.end(), squashed_.begin(), squashed_.end());
      r.Damaged = true;
      any = true;
    }
  }
  if (any) damage->FinalizeDamage();
}

void CrumpleZones::BreakGlass() {
  for (Pane& p : panes_) {
    GlassDO* g = p.glass.Get();
    if (!g || g->IsDead()) continue;
    for (int z = 0; z < kZoneCount; ++z) {
      const float shown = ShownCrush(static_cast<Zone>(z));
      if (shown >= kMinGlassCrush && shown >= GlassCrushShare * p.distance[static_cast<size_t>(z)]) {
        g->Kill();
        break;
      }
    }
  }
}

void CrumpleZones::TearPanels(Zone z, float shownBefore) {
  const float shown = ShownCrush(z);
  if (shown <= shownBefore) return;
  const int axis = AxisOf(z), across = AcrossOf(z);
  const float sign = SignOf(z);
  const float drawn = sign > 0 ? shapeMax_[axis] : -shapeMin_[axis];
  const Hit& h = state_[z].hit;
  const Transform& root = transform();
  // How much of a fixing's share the crush has torn when it is `c` past the fixing: each
  // check point holds an equal share of the part, all of it once the crush is through.
  auto torn = [](float c) { return std::clamp(c / kPanelTearCrush, 0.0f, 1.0f); };
  for (const Ref<DetachableObject>& ref : panels_) {
    DetachableObject* part = ref.Get();
    if (!part || part->IsLoose() || part->IsDetached() || !part->IsActiveAndEnabled()) continue;
    const float share = part->LooseForce / static_cast<float>(part->DamageCheckPoints.size());
    float wear = 0.0f;
    for (const Vec3& q : part->DamageCheckPoints) {
      const Vec3 p = root.InverseTransformPoint(part->transform().TransformPoint(q));
      // As the squash draws it: full in line with the obstacle, fading out beside it.
      const float off = p[across] < h.windowMin ? h.windowMin - p[across]
                                                : (p[across] > h.windowMax ? p[across] - h.windowMax : 0.0f);
      if (off >= kSideFalloff) continue;
      const float weight = 1.0f - off / kSideFalloff;
      const float depth = drawn - sign * p[axis];  // behind the drawn face
      wear += share * (torn(weight * shown - depth) - torn(weight * shownBefore - depth));
    }
    if (wear > 0.0f) part->SetDamageForce(wear);
  }
}

void CrumpleZones::FixedUpdate() {
  RigidBody* rb = rb_.Get();
  if (!ready_ || !rb) return;
  if (!shapeKnown_) {
    // The drawn body as it starts (after every Start, before any hit).
    shapeKnown_ = true;
    shapeMin_ = min_;
    shapeMax_ = max_;
    if (VehicleDamageController* damage = damage_.Get()) {
      const Mat4 toRoot = transform().LocalToWorldMatrix().Inverse();
      for (const DamageMeshData& r : damage->DamageableMeshes()) {
        const Object* o = r.MeshObject.Get();
        if (!o || UnderLoosePart(*o)) continue;
        const Mat4 m = toRoot * o->transform().LocalToWorldMatrix();
        for (const Vec3& v : r.Vertices()) {
          const Vec3 p = m.MultiplyPoint3x4(v);
          shapeMin_ = Vec3::Min(shapeMin_, p);
          shapeMax_ = Vec3::Max(shapeMax_, p);
        }
      }
    }
  }
  // Panels the crush went through are pinned between the obstacle and the body, bent round
  // it: they are torn loose once the obstacle is clear of the body's outline as it was before
  // the crush, and hang on their hinges then, where a part let go around the obstacle would
  // be thrown off by it at once.
  for (int z = 0; z < kZoneCount; ++z) {
    ZoneState& s = state_[static_cast<size_t>(z)];
    if (s.tearFrom < 0.0f || s.hit.active) continue;
    const Hit& h = s.hit;
    if (h.other && (!h.moving || h.otherBody)) {
      Vec3 P, d;
      float gap, closing;
      Approach(static_cast<Zone>(z), P, d, gap, closing);
      if (gap <= s.crush + kPanelClearance) continue;
    }
    TearPanels(static_cast<Zone>(z), s.tearFrom);
    s.tearFrom = -1.0f;
  }
  if (IsCrushing()) {
    const float dt = engine().GetTime().FixedDeltaTime();
    for (int z = 0; z < kZoneCount; ++z)
      if (state_[static_cast<size_t>(z)].hit.active) Step(static_cast<Zone>(z), dt);
  }
  preVelocity_ = rb->Velocity();
  preAngular_ = rb->AngularVelocity();
}

}  // namespace wf
