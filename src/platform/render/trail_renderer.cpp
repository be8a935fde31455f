/*
 * Records where an object has been as a list of timestamped points. Each LateUpdate runs Advance,
 * which first drops expired points and then may append the current position, so the list stays
 * ordered by age. Being enabled decides whether the trail is listed in the RenderWorld.
 */
#include "platform/render/trail_renderer.h"

#include <algorithm>

#include "platform/render/render_world.h"
#include "platform/scene/fields.h"
#include "platform/scene/transform.h"

namespace wf {

void TrailRenderer::VisitFields(FieldVisitor& f) {
  f("Time", time);
  f("StartWidth", startWidth);
  f("EndWidth", endWidth);
  f("StartColor", startColor);
  f("EndColor", endColor);
  f("MinVertexDistance", minVertexDistance);
  f("Emitting", emitting);
  f("Alignment", alignment);
  f("Blend", blend);
}

void TrailRenderer::Clear() { points_.clear(); }

void TrailRenderer::Advance() {
  const float now = engine().GetTime().Now();
  // Points are added in time order, so the expired ones are the oldest, at the front.
  auto live = points_.begin();
  while (live != points_.end() && now - live->born >= time) ++live;
  if (live != points_.begin()) points_.erase(points_.begin(), live);
  // Returns after the expiry step, so a trail that stops emitting still fades out.
  if (!emitting) return;
  const Vec3 pos = transform().Position();
  // The empty test must come first, as back() needs a point. An object at rest adds nothing until
  // its last point expires, then gets a new one.
  if (points_.empty() || Vec3::Distance(points_.back().position, pos) >= minVertexDistance)
    points_.push_back({pos, now});
}

void TrailRenderer::LateUpdate() { Advance(); }

void TrailRenderer::OnEnable() { ListAdd(WorldOf(engine()).trails, this); }
void TrailRenderer::OnDisable() { ListRemove(WorldOf(engine()).trails, this); }

}  // namespace wf
