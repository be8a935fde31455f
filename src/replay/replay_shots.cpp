#include "replay/replay_shots.h"

#include <cmath>

namespace wf {

namespace {

/// A flat unit vector across `dir` (to its right); x when dir is vertical.
Vec3 Across(const Vec3& dir) {
  const Vec3 flat{dir.x, 0.0f, dir.z};
  if (flat.SqrMagnitude() < 1e-6f) return {1, 0, 0};
  const Vec3 f = flat.Normalized();
  return {f.z, 0.0f, -f.x};
}

Quat Looking(const Vec3& from, const Vec3& at) {
  const Vec3 d = at - from;
  return d.SqrMagnitude() < 1e-8f ? Quat() : Quat::LookRotation(d.Normalized());
}

}  // namespace

const char* ReplayShotName(ReplayShot shot) {
  switch (shot) {
    case ReplayShot::Chase:
      return "Chase";
    case ReplayShot::Trackside:
      return "Trackside";
    case ReplayShot::Orbit:
      return "Orbit";
    case ReplayShot::Bumper:
      return "Bumper";
  }
  return "";
}

ShotPose ShotFor(ReplayShot shot, const ShotInput& in) {
  const Vec3 up = Vec3::Up();
  const Vec3 target = in.carPosition + up * 0.8f;
  ShotPose p;
  switch (shot) {
    case ReplayShot::Chase: {
      // Behind the car along its heading, kept level so a rolling car does not roll the view.
      Vec3 fwd = in.carRotation * Vec3::Forward();
      fwd.y = 0.0f;
      fwd = fwd.SqrMagnitude() < 1e-6f ? Vec3::Forward() : fwd.Normalized();
      p.position = in.carPosition - fwd * (in.carHalfLength + 5.0f) + up * 2.4f;
      p.rotation = Looking(p.position, target);
      break;
    }
    case ReplayShot::Trackside: {
      // Beside the path, a little ahead of the impact, at eye height.
      const Vec3 side = Across(in.impactDirection);
      p.position = in.impactPoint + side * 11.0f - in.impactDirection * 4.0f + up * 1.6f;
      p.rotation = Looking(p.position, target);
      p.fieldOfView = 40.0f;
      break;
    }
    case ReplayShot::Orbit: {
      // A slow half circle round the impact, 25 degrees a second of replay time, on the side
      // the car came from (beyond the impact is what it hit), there and back.
      float deg = std::fmod(in.time * 25.0f, 360.0f);
      if (deg > 180.0f) deg = 360.0f - deg;
      const float a = deg * 3.14159265f / 180.0f;
      const Vec3 side = Across(in.impactDirection);
      const Vec3 radial = side * std::cos(a) - in.impactDirection * std::sin(a);
      p.position = in.impactPoint + radial * 7.5f + up * 2.8f;
      p.rotation = Looking(p.position, (in.impactPoint + target) * 0.5f);
      break;
    }
    case ReplayShot::Bumper: {
      const Vec3 fwd = in.carRotation * Vec3::Forward();
      p.position = in.carPosition + fwd * (in.carHalfLength + 0.25f) + in.carRotation * Vec3(0, 0.55f, 0);
      p.rotation = in.carRotation;
      p.fieldOfView = 70.0f;
      break;
    }
  }
  return p;
}

ReplayShot ScheduledShot(float sinceImpact) {
  if (sinceImpact < -1.6f) return ReplayShot::Chase;
  if (sinceImpact < -0.5f) return ReplayShot::Bumper;
  if (sinceImpact < 0.9f) return ReplayShot::Trackside;
  return ReplayShot::Orbit;
}

}  // namespace wf
