#include "platform/physics/physics_wheel.h"

#include <algorithm>
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

// ---- component ------------------------------------------------------------------------

PhysicsWheel::PhysicsWheel() = default;

PhysicsWheel::~PhysicsWheel() {
  if (slot_) slot_->world->RemoveWheel(*this);
}

void PhysicsWheel::OnEnable() { WorldOf(*this).AddWheel(*this); }

void PhysicsWheel::OnDisable() {
  if (slot_) slot_->world->RemoveWheel(*this);
  grounded_ = false;
  hit_ = WheelHit{};
}

void PhysicsWheel::SetMotorTorque(float t) { motorTorque_ = std::isfinite(t) ? t : 0.0f; }
void PhysicsWheel::SetBrakeTorque(float t) { brakeTorque_ = std::isfinite(t) ? std::fmax(t, 0.0f) : 0.0f; }
void PhysicsWheel::SetSteerAngle(float deg) { steerAngle_ = std::isfinite(deg) ? deg : 0.0f; }

float PhysicsWheel::Rpm() const { return omega_ * 60.0f / (2.0f * kPi); }

bool PhysicsWheel::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void PhysicsWheel::GetWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  const Quat r = t.Rotation();
  if (slot_ && slot_->body) {
    position = centreWorld_;
  } else {
    position = t.TransformPoint(center) - r * Vec3::Up() * suspensionDistance;
  }
  rotation =
      r * Quat::AngleAxis(steerAngle_, Vec3::Up()) * Quat::AngleAxis(spinAngle_ * kRad2Deg, Vec3::Right());
}

void PhysicsWheel::ConfigureSubsteps(float speedThreshold, int stepsBelow, int stepsAbove) {
  substepThreshold_ = speedThreshold;
  substepsBelow_ = std::max(1, stepsBelow);
  substepsAbove_ = std::max(1, stepsAbove);
}

RigidBody* PhysicsWheel::AttachedRigidbody() const {
  if (slot_ && slot_->body) return slot_->body->body;
  RigidBody* b = object().GetComponentInParent<RigidBody>();
  return b && b->IsActiveAndEnabled() ? b : nullptr;
}

void PhysicsWheel::VisitFields(FieldVisitor& f) {
  f("radius", radius);
  f("mass", mass);
  f("wheelDampingRate", wheelDampingRate);
  f("linkGroup", linkGroup);
  f("suspensionDistance", suspensionDistance);
  f("forceAppPointDistance", forceAppPointDistance);
  f("center", center);
  f("suspensionSpring", suspensionSpring);
  f("forwardFriction", forwardFriction);
  f("sidewaysFriction", sidewaysFriction);
  f("groundLayers", groundLayers);
}

// ---- solver ---------------------------------------------------------------------------

namespace {

/// Below this contact speed (m/s) the tyre may hold the contact still with its peak grip.
constexpr float kStaticSpeed = 1.0f;
/// Smallest ground speed the slip ratio is measured against, m/s.
constexpr float kSlipSpeedFloor = 1.0f;
/// Smallest forward speed the slip angle is measured against, m/s.
constexpr float kSlipAngleFloor = 0.5f;
/// A cast that hits at its very start began inside the ground: the wheel's mount is below the
/// surface and the suspension has nothing to push from.
constexpr float kBuriedMount = 1e-4f;
/// Cosines between the ground's normal and a wheel's up between which the bump stop fades out.
constexpr float kTreadFacing = 0.8f;
constexpr float kSidewallFacing = 0.5f;
/// Wheels spread less than this across the body make a single-track vehicle, m.
constexpr float kSingleTrackWidth = 0.2f;

float SignOf(float v) { return v >= 0 ? 1.0f : -1.0f; }

/// atan(y / d) for the slip angle (d > 0), within 3 ulp of the C library's over the whole
/// range: two range reductions and a degree-9 odd polynomial, at about half the cost of the
/// call. The reductions work on y and d themselves, so that the quotient takes one division
/// instead of two: the tyre model takes one per wheel and sub-step, in the chain of
/// operations from one wheel's impulse to the next's.
inline float SlipAngle(float y, float d) {
  const float ay = std::fabs(y);
  float base, t;
  if (ay > 2.414213562373095f * d) {  // tan(3π/8)
    base = kHalfPi;
    t = -d / ay;
  } else if (ay > 0.4142135623730950f * d) {  // tan(π/8)
    base = 0.7853981633974483f;
    t = (ay - d) / (ay + d);
  } else {
    base = 0.0f;
    t = ay / d;
  }
  // The polynomial in two halves formed side by side (z², the upper and the lower pair, and
  // z·t at once) rather than one term after the other: the same accuracy, about half the
  // chain of dependent operations.
  const float z = t * t;
  const float z2 = z * z;
  const float upper = 8.05374449538e-2f * z - 1.38776856032e-1f;
  const float lower = 1.99777106478e-1f * z - 3.33329491539e-1f;
  const float zt = z * t;
  const float r = base + ((upper * z2 + lower) * zt + t);
  return std::copysign(r, y);
}

/// A friction curve with its two quotients formed once per step rather than on every
/// evaluation (same curve as WheelFrictionCurve::Evaluate, to rounding).
struct CurveKernel {
  float extremumSlip = 0, extremumValue = 0, asymptoteSlip = 0, asymptoteValue = 0;
  float rise = 0;       // extremumValue / extremumSlip
  float invSpan = 0;    // 1 / (asymptoteSlip - extremumSlip)
  bool divide = false;  // the rise does not fit a float: divide as the curve does

  void Set(const WheelFrictionCurve& c) {
    extremumSlip = c.extremumSlip;
    extremumValue = c.extremumValue;
    asymptoteSlip = c.asymptoteSlip;
    asymptoteValue = c.asymptoteValue;
    rise = extremumSlip > 0 ? extremumValue / extremumSlip : 0.0f;
    divide = !std::isfinite(rise);
    invSpan = 1.0f / (asymptoteSlip - extremumSlip);
  }
  float Evaluate(float slip) const {
    const float s = std::fabs(slip);
    if (s <= extremumSlip) {
      if (!(extremumSlip > 0)) return extremumValue;
      return divide ? extremumValue * s / extremumSlip : s * rise;
    }
    if (s >= asymptoteSlip) return asymptoteValue;
    const float t = (s - extremumSlip) * invSpan;
    const float k = t * t * (3.0f - 2.0f * t);
    return extremumValue + (asymptoteValue - extremumValue) * k;
  }
};

/// std::fmax as the C library computes it (the larger, the second on a tie, the other one when
/// one is NaN), inlined: the tyre model calls it several times per wheel and sub-step.
inline float Fmax(float a, float b) {
  if (a > b) return a;
  if (b != b) return a;
  return b;
}

struct WheelWork {
  PhysicsWheel* wheel;
  bool grounded;
  btVector3 attach, up, centre;
  btVector3 contact, normal, fwd, side, arm;
  float compression;  // metres
  float load;         // suspension force, N
  float bumpShare;    // how much of the bump stop acts (1 with the ground square to the tread)
  float kf, ks;       // effective inverse masses along fwd and side at the contact
  float omega;
  float slipF, slipS;
  btVector3 impulse;  // friction impulse over the step
  btRigidBody* ground;
  Collider* groundCollider;
  // Fixed over the sub-steps of one step.
  float R, inertia, brake, loadStiffF, loadStiffS, denomF;
  // Their reciprocals: the sub-steps multiply, keeping divisions out of the chain from one
  // wheel's impulse to the next's.
  float invKf, invKs, invDenomF;
  CurveKernel curveF, curveS;
  btVector3 loadDv, loadDw;  // the suspension impulse's change of velocity and spin per sub-step
  // Per unit of friction impulse along fwd / side: the body's change of velocity and spin, and
  // the lever arm's cross products that turn the body's spin into contact speed along them.
  btVector3 dvF, dvS, dwF, dwS, rf, rs;
  float groundVf, groundVs;  // the ground's speed at the contact along fwd and side
  float sumP, sumPs;         // friction impulse along fwd and side over the step
};

/// Wheels linked into a group (a track's road wheels) share their spin: each group is set to
/// its wheels' mean spin weighted by their inertia, which keeps the group's angular momentum.
void LinkSpins(std::vector<WheelWork>& work) {
  for (size_t a = 0; a < work.size(); ++a) {
    const int group = work[a].wheel->linkGroup;
    if (group < 0) continue;
    bool first = true;
    for (size_t b = 0; b < a && first; ++b) first = work[b].wheel->linkGroup != group;
    if (!first) continue;
    float momentum = 0, inertia = 0;
    for (size_t b = a; b < work.size(); ++b)
      if (work[b].wheel->linkGroup == group) {
        momentum += work[b].inertia * work[b].omega;
        inertia += work[b].inertia;
      }
    if (!(inertia > 0)) continue;
    for (size_t b = a; b < work.size(); ++b)
      if (work[b].wheel->linkGroup == group) work[b].omega = momentum / inertia;
  }
}

/// Share of the body's mass each wheel carries so that the loads balance about the centre of
/// mass: the least-norm solution of Σm = M, Σm·x = 0, Σm·z = 0 (positions relative to it).
void SprungMasses(const std::vector<WheelWork>& work, const btMatrix3x3& basis, const btVector3& com,
                  float mass, std::vector<float>& out) {
  const size_t n = work.size();
  out.assign(n, n ? mass / static_cast<float>(n) : 0.0f);
  if (n < 3) return;
  double a[3][3] = {};
  static thread_local std::vector<double> xs, zs;
  xs.resize(n);
  zs.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const btVector3 local = (work[i].attach - com) * basis;  // into body axes
    xs[i] = local.x();
    zs[i] = local.z();
    const double row[3] = {1.0, xs[i], zs[i]};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[r][c] += row[r] * row[c];
  }
  // Solve a · y = (M, 0, 0) by Cramer's rule.
  auto det3 = [](double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double d = det3(a);
  if (std::fabs(d) < 1e-9) return;
  double y[3];
  for (int k = 0; k < 3; ++k) {
    double m[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = c == k ? (r == 0 ? mass : 0.0) : a[r][c];
    y[k] = det3(m) / d;
  }
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(std::fmax(0.0, y[0] + y[1] * xs[i] + y[2] * zs[i]));
    sum += out[i];
  }
  if (sum <= 0) {
    out.assign(n, mass / static_cast<float>(n));
    return;
  }
  for (float& m : out) m = static_cast<float>(m * mass / sum);
}

}  // namespace

void PhysicsWorld::SolveWheels(BodySlot& b, float dt) {
  btRigidBody& rb = *b.rb;
  const bool kinematic = b.body->IsKinematic();
  // Records are reused from body to body and step to step without being cleared: every field
  // is written below before it is read.
  static thread_local std::vector<WheelWork> work;
  static thread_local std::vector<float> sprung;
  work.resize(b.wheels.size());

  bool input = false;
  for (WheelSlot* ws : b.wheels) {
    PhysicsWheel& w = *ws->wheel;
    if (w.MotorTorque() != 0 || w.SteerAngle() != ws->prevSteer || w.BrakeTorque() != ws->prevBrake)
      input = true;
    ws->prevSteer = w.SteerAngle();
    ws->prevBrake = w.BrakeTorque();
    ws->prevMotor = w.MotorTorque();
  }
  if (input && !kinematic) rb.activate(true);
  const bool passive = kinematic || !rb.isActive();

  const btVector3 com = rb.getCenterOfMassPosition();
  const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
  const btVector3 g = b.body->UseGravity() ? ToBt(gravity) : btVector3(0, 0, 0);
  const float gmag = g.length();
  btVector3 v = rb.getLinearVelocity();
  btVector3 av = rb.getAngularVelocity();
  const float invMass = rb.getInvMass();
  const btVector3 linFactor = rb.getLinearFactor(), angFactor = rb.getAngularFactor();
  // Frozen axes take no velocity change (the world applies the same factors).
  const btMatrix3x3 invI = btMatrix3x3(angFactor.x(), 0, 0, 0, angFactor.y(), 0, 0, 0, angFactor.z()) *
                           rb.getInvInertiaTensorWorld() *
                           btMatrix3x3(angFactor.x(), 0, 0, 0, angFactor.y(), 0, 0, 0, angFactor.z());

  // Casts and suspension. The four short rays of a body share one broadphase query over the
  // span of all of them.
  static thread_local std::vector<Quat> rots;
  static thread_local std::vector<const btCollisionObject*> candidates;
  rots.clear();
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (size_t i = 0; i < work.size(); ++i) {
    PhysicsWheel& w = *b.wheels[i]->wheel;
    WheelWork& k = work[i];
    k.wheel = &w;
    k.grounded = false;
    k.load = 0;
    k.slipF = k.slipS = 0;
    k.ground = nullptr;
    k.groundCollider = nullptr;
    k.omega = w.AngularVelocity();
    const Transform& t = w.transform();
    const Quat rot = t.Rotation();
    k.attach = ToBt(t.TransformPoint(w.center));
    k.up = ToBt(rot * Vec3::Up());
    const btVector3 end =
        k.attach - k.up * (std::fmax(w.suspensionDistance, 0.0f) + std::fmax(w.radius, 0.01f));
    lo.setMin(k.attach);
    lo.setMin(end);
    hi.setMax(k.attach);
    hi.setMax(end);
    rots.push_back(rot);
  }
  // A single-track vehicle (its wheels in one line) runs leant over on round tyres; the flat
  // tread of the others meets the ground over its side wall when the body lies over.
  float leftmost = BT_LARGE_FLOAT, rightmost = -BT_LARGE_FLOAT;
  const btVector3 right = basis.getColumn(0);
  for (const WheelWork& k : work) {
    const float across = right.dot(k.attach - com);
    leftmost = across < leftmost ? across : leftmost;
    rightmost = across > rightmost ? across : rightmost;
  }
  const bool singleTrack = rightmost - leftmost < kSingleTrackWidth;
  const btVector3 pad(0.01f, 0.01f, 0.01f);
  if (!work.empty()) GatherRayCandidates(lo - pad, hi + pad, &rb, candidates);
  for (size_t i = 0; i < work.size(); ++i) {
    WheelWork& k = work[i];
    PhysicsWheel& w = *k.wheel;
    const Quat rot = rots[i];
    const float travel = std::fmax(w.suspensionDistance, 0.0f);
    const float radius = std::fmax(w.radius, 0.01f);
    RaycastHit hit;
    k.grounded = RaycastAmong(candidates, FromBt(k.attach), FromBt(-k.up), travel + radius,
                              w.groundLayers.bits, hit, &rb);
    if (k.grounded && hit.distance <= kBuriedMount) k.grounded = false;
    if (k.grounded) {
      // How squarely the ground meets the tread: past kTreadFacing the tyre is pressed over
      // its side wall, which has no bump stop.
      const float facing = Vec3::Dot(hit.normal, FromBt(k.up));
      k.bumpShare = singleTrack ? 1.0f
                                : mathf::Clamp((facing - kSidewallFacing) / (kTreadFacing - kSidewallFacing),
                                               0.0f, 1.0f);
      const float reach = travel + radius - hit.distance;  // how far the tyre is pushed up
      k.compression = std::clamp(reach, 0.0f, travel);
      k.contact = ToBt(hit.point);
      k.normal = ToBt(hit.normal);
      const Vec3 fwd = rot * (Quat::AngleAxis(w.SteerAngle(), Vec3::Up()) * Vec3::Forward());
      btVector3 f = ToBt(fwd) - k.normal * k.normal.dot(ToBt(fwd));
      if (f.length2() < 1e-8f) f = k.normal.cross(ToBt(rot * Vec3::Right()) * -1.0f);
      k.fwd = f.normalized();
      k.side = k.normal.cross(k.fwd);  // Cross(up, forward) is right in this world
      k.arm = k.contact + k.up * w.forceAppPointDistance - com;
      k.ground = nullptr;
      k.groundCollider = hit.collider;
      if (hit.rigidbody && hit.rigidbody->Slot() && hit.rigidbody->Slot()->rb &&
          !hit.rigidbody->IsKinematic())
        k.ground = hit.rigidbody->Slot()->rb.get();
      k.centre = k.attach - k.up * (travel - k.compression);
      const float penetration = std::fmax(0.0f, reach - travel);
      k.load = penetration;  // filled below once the sprung masses are known
    } else {
      k.compression = 0;
      k.centre = k.attach - k.up * travel;
    }
  }
  SprungMasses(work, basis, com, kinematic ? 0.0f : b.body->Mass(), sprung);

  for (size_t i = 0; i < work.size(); ++i) {
    WheelWork& k = work[i];
    PhysicsWheel& w = *k.wheel;
    w.SetSprungMass(sprung[i]);
    if (!k.grounded) continue;
    const btVector3 vp = v + av.cross(k.attach - com);
    btVector3 vg(0, 0, 0);
    if (k.ground) vg = k.ground->getVelocityInLocalPoint(k.contact - k.ground->getCenterOfMassPosition());
    const float compressionSpeed = -(vp - vg).dot(k.up);
    const JointSpring& s = w.suspensionSpring;
    const float travel = std::fmax(w.suspensionDistance, 0.0f);
    // The preload carries the sprung mass at the target position; the spring and damper act
    // around it, and a stiff bump stop takes over when the travel is used up.
    float force = sprung[i] * gmag + s.spring * (k.compression - s.targetPosition * travel) +
                  s.damper * compressionSpeed + s.spring * 10.0f * k.load * k.bumpShare;
    k.load = std::fmax(force, 0.0f);
  }

  // Sub-stepped tyre model on a local copy of the body's velocity.
  int steps = 1;
  const float speed = v.length();
  for (const WheelWork& k : work) {
    const PhysicsWheel& w = *k.wheel;
    steps = std::max(steps, speed < w.SubstepThreshold() ? w.SubstepsBelow() : w.SubstepsAbove());
  }
  if (passive) steps = 1;
  const float h = dt / static_cast<float>(steps);
  for (WheelWork& k : work) {
    k.impulse.setZero();
    const PhysicsWheel& w = *k.wheel;
    k.R = std::fmax(w.radius, 0.01f);
    k.inertia = std::fmax(0.5f * w.mass * k.R * k.R, 1e-3f);
    k.brake = w.BrakeTorque() * h;
    k.sumP = k.sumPs = 0;
    k.groundVf = k.groundVs = 0;
    if (k.grounded) {
      const btVector3 rf = k.arm.cross(k.fwd), rs = k.arm.cross(k.side);
      k.rf = rf;
      k.rs = rs;
      k.dvF = k.fwd * linFactor * invMass;
      k.dvS = k.side * linFactor * invMass;
      k.dwF = invI * rf;
      k.dwS = invI * rs;
      k.kf = std::fmax(invMass * (k.fwd * k.fwd).dot(linFactor) + rf.dot(k.dwF), 1e-9f);
      k.ks = std::fmax(invMass * (k.side * k.side).dot(linFactor) + rs.dot(k.dwS), 1e-9f);
      k.loadStiffF = k.load * w.forwardFriction.stiffness;
      k.loadStiffS = k.load * w.sidewaysFriction.stiffness;
      k.denomF = k.kf + k.R * k.R / k.inertia;
      k.invKf = 1.0f / k.kf;
      k.invKs = 1.0f / k.ks;
      k.invDenomF = 1.0f / k.denomF;
      k.curveF.Set(w.forwardFriction);
      k.curveS.Set(w.sidewaysFriction);
      // Nothing moves the ground body during the sub-steps.
      if (k.ground) {
        const btVector3 gv =
            k.ground->getVelocityInLocalPoint(k.contact - k.ground->getCenterOfMassPosition());
        k.groundVf = gv.dot(k.fwd);
        k.groundVs = gv.dot(k.side);
      }
      const btVector3 jn = k.up * (k.load * h);
      k.loadDv = jn * linFactor * invMass;
      k.loadDw = invI * k.arm.cross(jn);
    }
  }
  // The sub-steps work on the contact speeds themselves rather than on the body's velocity:
  // each wheel needs only its own contact's speed along fwd and side, and an impulse at one
  // contact changes every contact's speed by a fixed amount per unit of impulse, formed once
  // per step. A wheel's impulse then reaches the next wheel through one multiply-add instead of
  // an update of the body's velocity and spin and two dot products each for fwd and side.
  const size_t n = work.size();
  static thread_local std::vector<float> coupling, speeds;
  // Rows of wheel i: its unit fwd impulse's effect on every contact's fwd speed, its unit side
  // impulse's on the fwd speeds, then the same two on the side speeds.
  coupling.assign(4 * n * n, 0.0f);
  // Contact speeds along fwd (first n) and side (next n), then the per-sub-step change the
  // suspension and gravity make to them.
  speeds.assign(4 * n, 0.0f);
  float* const vfAt = speeds.data();
  float* const vsAt = vfAt + n;
  float* const pushF = vsAt + n;
  float* const pushS = pushF + n;
  {
    btVector3 pushV = g * h * linFactor, pushW(0, 0, 0);
    for (const WheelWork& k : work)
      if (k.grounded) {
        pushV += k.loadDv;
        pushW += k.loadDw;
      }
    for (size_t j = 0; j < n; ++j) {
      const WheelWork& kj = work[j];
      if (!kj.grounded) continue;
      vfAt[j] = v.dot(kj.fwd) + av.dot(kj.rf) - kj.groundVf;
      vsAt[j] = v.dot(kj.side) + av.dot(kj.rs) - kj.groundVs;
      pushF[j] = pushV.dot(kj.fwd) + pushW.dot(kj.rf);
      pushS[j] = pushV.dot(kj.side) + pushW.dot(kj.rs);
    }
    for (size_t i = 0; i < n; ++i) {
      const WheelWork& ki = work[i];
      if (!ki.grounded) continue;
      float* row = coupling.data() + 4 * n * i;
      for (size_t j = 0; j < n; ++j) {
        const WheelWork& kj = work[j];
        if (!kj.grounded) continue;
        row[j] = ki.dvF.dot(kj.fwd) + ki.dwF.dot(kj.rf);
        row[n + j] = ki.dvS.dot(kj.fwd) + ki.dwS.dot(kj.rf);
        row[2 * n + j] = ki.dvF.dot(kj.side) + ki.dwF.dot(kj.rs);
        row[3 * n + j] = ki.dvS.dot(kj.side) + ki.dwS.dot(kj.rs);
      }
    }
  }

  bool linked = false;
  for (const WheelWork& k : work) linked = linked || k.wheel->linkGroup >= 0;
  for (int step = 0; step < steps; ++step) {
    if (!passive)
      for (size_t j = 0; j < n; ++j) {
        vfAt[j] += pushF[j];
        vsAt[j] += pushS[j];
      }
    for (size_t i = 0; i < n; ++i) {
      WheelWork& k = work[i];
      const PhysicsWheel& w = *k.wheel;
      const float R = k.R;
      const float inertia = k.inertia;
      const float brake = k.brake;
      const float omegaM = k.omega + (w.MotorTorque() - w.wheelDampingRate * k.omega) * h / inertia;
      if (!k.grounded || passive) {
        if (passive && k.grounded) {
          k.omega = 0;
          continue;
        }
        k.omega = std::fabs(inertia * omegaM) <= brake ? 0.0f : omegaM - SignOf(omegaM) * brake / inertia;
        continue;
      }
      // The contact's speed over the ground along fwd and side.
      const float vf = vfAt[i];
      const float vs = vsAt[i];
      const float floorF = Fmax(std::fabs(vf), kSlipSpeedFloor);
      k.slipF = (omegaM * R - vf) / floorF;
      k.slipS = SlipAngle(vs, Fmax(std::fabs(vf), kSlipAngleFloor));
      const CurveKernel& cf = k.curveF;
      const CurveKernel& cs = k.curveS;
      // Static grip near standstill: while neither the body nor the tyre surface moves over
      // the ground, the contact may hold with the curve's peak. At a ground speed of the
      // static speed or more nothing holds whatever the tyre does, and no root is needed.
      const float groundSpeed2 = vf * vf + vs * vs;
      const bool sliding = groundSpeed2 >= kStaticSpeed * kStaticSpeed;
      const float groundSpeed = sliding ? 0.0f : std::sqrt(groundSpeed2);
      auto holdAt = [&](float slipSpeed) {
        if (sliding) return 0.0f;
        const float moving = Fmax(groundSpeed, std::fabs(slipSpeed));
        return std::clamp(1.0f - moving / kStaticSpeed, 0.0f, 1.0f);
      };
      auto limitF = [&](float slip, float hold) {
        return k.loadStiffF * Fmax(cf.Evaluate(slip), hold * cf.extremumValue) * h;
      };
      const float hold = holdAt(omegaM * R - vf);
      const float limF = limitF(k.slipF, hold);
      const float limS = k.loadStiffS * Fmax(cs.Evaluate(k.slipS), hold * cs.extremumValue) * h;

      // Longitudinal: either the brake holds the wheel still (the tyre then works against a
      // locked wheel, with the grip a locked wheel has) or the wheel turns, braked by at most
      // the brake torque.
      bool locked = false;
      float lockP = 0;
      if (brake > 0) {
        const float lockLimit = limitF(-vf / floorF, holdAt(-vf));
        lockP = std::clamp(-vf * k.invKf, -lockLimit, lockLimit);
        locked = std::fabs(inertia * omegaM - lockP * R) <= brake;
      }
      float P;
      float omegaB = omegaM;
      const float turnSign = SignOf(inertia * omegaM - lockP * R);
      auto spin = [&](float p) {
        if (locked) {
          const float q = std::clamp(inertia * omegaM - p * R, -brake, brake);
          return omegaM - (p * R + q) / inertia;
        }
        const float w2 = omegaB - p * R / inertia;
        // The brake slows the wheel; it never turns it the other way.
        return brake > 0 && SignOf(w2) != turnSign ? 0.0f : w2;
      };
      if (locked) {
        P = lockP;
        if (limF < std::fabs(P)) P = std::clamp(P, -limF, limF);
      } else {
        if (brake > 0) omegaB = omegaM - turnSign * brake / inertia;
        const float u = omegaB * R - vf;
        P = std::clamp(u * k.invDenomF, -limF, limF);
      }
      float Ps = std::clamp(-vs * k.invKs, -limS, limS);
      // Friction circle: both directions together get no more than the larger grip.
      const float budget = Fmax(limF, limS);
      const float total2 = P * P + Ps * Ps;
      if (total2 > budget * budget && total2 > 0) {
        const float sc = budget / std::sqrt(total2);
        P *= sc;
        Ps *= sc;
      }
      k.omega = spin(P);
      const float* row = coupling.data() + 4 * n * i;
      for (size_t j = 0; j < n; ++j) {
        vfAt[j] += P * row[j] + Ps * row[n + j];
        vsAt[j] += P * row[2 * n + j] + Ps * row[3 * n + j];
      }
      k.sumP += P;
      k.sumPs += Ps;
    }
    if (linked) LinkSpins(work);
  }
  for (WheelWork& k : work)
    if (k.grounded) k.impulse = k.fwd * k.sumP + k.side * k.sumPs;

  for (WheelWork& k : work) {
    PhysicsWheel& w = *k.wheel;
    WheelHit hit;
    if (k.grounded) {
      hit.point = FromBt(k.contact);
      hit.normal = FromBt(k.normal);
      hit.forwardDir = FromBt(k.fwd);
      hit.sidewaysDir = FromBt(k.side);
      hit.forwardSlip = k.slipF;
      hit.sidewaysSlip = k.slipS;
      hit.force = k.load;
      hit.collider = k.groundCollider;
      if (!passive) {
        const btVector3 total = k.impulse + k.up * (k.load * dt);
        const btVector3 force = total / dt;
        rb.applyForce(force, k.arm);
        if (k.ground) {
          k.ground->applyForce(-force, k.contact - k.ground->getCenterOfMassPosition());
          k.ground->activate(true);
        }
      }
    }
    w.SetState(k.grounded, hit, w.suspensionDistance > 0 ? k.compression / w.suspensionDistance : 0.0f,
               k.omega, std::fmod(w.SpinAngle() + k.omega * dt, 2.0f * kPi));
    w.SetCentreWorld(FromBt(k.centre));
  }
}

}  // namespace wf
