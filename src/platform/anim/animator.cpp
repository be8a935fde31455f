/*
 * Drives object transforms and renderer colours from named bool parameters. Awake copies the
 * parameter defaults and records a channel with the rest pose of each animated target. SetBool
 * only stores a value; on the next frame Advance selects a state, and Enter starts a blend from
 * what is shown at that moment. Apply then writes the mix of start and target to each channel
 * until the blend reaches 1, after which nothing is written until the state changes.
 */
#include "platform/anim/animator.h"

#include <mutex>
#include <unordered_map>

#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void AnimParameter::VisitFields(FieldVisitor& f) {
  f("Name", Name);
  f("Default", Default);
}

void AnimCondition::VisitFields(FieldVisitor& f) {
  f("Parameter", Parameter);
  f("Value", Value);
}

void TransformPose::VisitFields(FieldVisitor& f) {
  f("Target", Target);
  f("Position", Position);
  f("Rotation", Rotation);
  f("Scale", Scale);
}

void ColorPose::VisitFields(FieldVisitor& f) {
  f("Target", Target);
  f("Property", Property);
  f("Value", Value);
}

void AnimState::VisitFields(FieldVisitor& f) {
  f("Name", Name);
  f("When", When);
  f("BlendTime", BlendTime);
  f("Transforms", Transforms);
  f("Colors", Colors);
}

void Animator::VisitFields(FieldVisitor& f) {
  f("Parameters", Parameters);
  f("States", States);
}

// Hands out running numbers, not a computed hash: the first name asked for gets 1, the next new
// one 2, and a known name keeps its number. They depend on the order of asking, so they hold only
// within one run of the program. 0 is never issued. The lock covers the table shared by all
// callers.
int Animator::StringToHash(std::string_view name) {
  static std::mutex mu;
  static std::unordered_map<std::string, int> ids;
  std::lock_guard<std::mutex> lock(mu);
  auto [it, added] = ids.try_emplace(std::string(name), static_cast<int>(ids.size()) + 1);
  return it->second;
}

void Animator::Awake() {
  // ids_ and values_ run in parallel: one index names the same parameter in both.
  ids_.clear();
  values_.clear();
  for (const AnimParameter& p : Parameters) {
    ids_.push_back(StringToHash(p.Name));
    values_.push_back(p.Default);
  }
  CaptureChannels();
}

void Animator::CaptureChannels() {
  // One channel per animated target across all states, with its rest pose as it stands now.
  captured_ = true;
  channels_.clear();
  for (const AnimState& s : States) {
    for (const TransformPose& p : s.Transforms) {
      Object* o = p.Target.Get();
      if (!o) continue;
      bool known = false;
      for (const Channel& c : channels_) known = known || c.transform.Get() == o;
      if (known) continue;
      Channel c;
      c.transform = o;
      c.restPos = c.fromPos = o->transform().LocalPosition();
      c.restRot = c.fromRot = o->transform().LocalRotation();
      c.restScale = c.fromScale = o->transform().LocalScale();
      channels_.push_back(c);
    }
    for (const ColorPose& p : s.Colors) {
      Renderer* r = p.Target.Get();
      if (!r) continue;
      const int id = PropertyId(p.Property);
      bool known = false;
      for (const Channel& c : channels_) known = known || (c.renderer.Get() == r && c.property == id);
      if (known) continue;
      Channel c;
      c.renderer = r;
      c.property = id;
      AssetRef<Material> m = r->SharedMaterial();
      // The rest colour comes from the shared material, or black without one, not from the
      // property block, which may already hold another user's colour.
      c.restColor = m ? m->GetColor(id) : Color::Black();
      c.fromColor = r->PropertyBlock().GetColor(id, c.restColor);
      channels_.push_back(c);
    }
  }
}

int Animator::FindParam(int id) const {
  for (size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id) return static_cast<int>(i);
  return -1;
}

void Animator::Warn(std::string_view name) const {
  // Each name is reported once per animator. SelectState runs every frame and would otherwise
  // repeat the warning each time.
  for (const std::string& w : warned_)
    if (w == name) return;
  warned_.emplace_back(name);
  log::Warning("[{0}] Animator has no parameter \"{1}\"", object().Name(), std::string(name));
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = FindParam(StringToHash(name));
  if (i < 0) return Warn(name);
  values_[static_cast<size_t>(i)] = value;
}

void Animator::SetBool(int id, bool value) {
  const int i = FindParam(id);
  // The name cannot be recovered from an id here, so id 5 is reported as "#5".
  if (i < 0) return Warn(fmt::format("#{0}", id));
  values_[static_cast<size_t>(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
  const int i = FindParam(StringToHash(name));
  if (i < 0) {
    Warn(name);
    return false;
  }
  return values_[static_cast<size_t>(i)];
}

bool Animator::GetBool(int id) const {
  const int i = FindParam(id);
  if (i < 0) {
    Warn(fmt::format("#{0}", id));
    return false;
  }
  return values_[static_cast<size_t>(i)];
}

std::string Animator::CurrentStateName() const {
  return state_ >= 0 ? States[static_cast<size_t>(state_)].Name : std::string();
}

// The first state in authored order whose conditions all hold wins. A state without conditions
// always holds, so it serves as a default and hides those after it. An unknown parameter rules its
// state out, and -1 means that none holds.
int Animator::SelectState() const {
  for (size_t s = 0; s < States.size(); ++s) {
    bool holds = true;
    for (const AnimCondition& c : States[s].When) {
      const int i = FindParam(StringToHash(c.Parameter));
      if (i < 0) {
        Warn(c.Parameter);
        holds = false;
        break;
      }
      if (values_[static_cast<size_t>(i)] != c.Value) {
        holds = false;
        break;
      }
    }
    if (holds) return static_cast<int>(s);
  }
  return -1;
}

Animator::Target Animator::TargetOf(int state, const Channel& c) const {
  // Starts from the rest pose, so a target the state does not mention returns to rest.
  Target t{c.restPos, c.restScale, c.restRot, c.restColor};
  if (state < 0) return t;
  const AnimState& s = States[static_cast<size_t>(state)];
  if (Object* o = c.transform.Get()) {
    for (const TransformPose& p : s.Transforms) {
      if (p.Target.Get() != o) continue;
      // Poses are relative to rest: position is added, rotation and scale are multiplied, so a
      // rest scale of 2 with a pose scale of 1.5 gives 3. Colours below replace the rest colour
      // outright.
      t.pos = c.restPos + p.Position;
      t.rot = c.restRot * Quat::Euler(p.Rotation);
      t.scale = Vec3(c.restScale.x * p.Scale.x, c.restScale.y * p.Scale.y, c.restScale.z * p.Scale.z);
    }
  } else if (Renderer* r = c.renderer.Get()) {
    for (const ColorPose& p : s.Colors)
      if (p.Target.Get() == r && PropertyId(p.Property) == c.property) t.color = p.Value;
  }
  return t;
}

void Animator::Enter(int state, bool snap) {
  state_ = state;
  // The blend starts from what is shown now, so an interrupted blend turns back smoothly.
  for (Channel& c : channels_) {
    if (Object* o = c.transform.Get()) {
      c.fromPos = o->transform().LocalPosition();
      c.fromRot = o->transform().LocalRotation();
      c.fromScale = o->transform().LocalScale();
    } else if (Renderer* r = c.renderer.Get()) {
      c.fromColor = r->PropertyBlock().GetColor(c.property, c.restColor);
    }
  }
  const float time = state >= 0 ? States[static_cast<size_t>(state)].BlendTime : 0.0f;
  // A blend time of zero or less, or no state at all, finishes at once. This also keeps Advance
  // from dividing by a zero time.
  blend_ = (snap || time <= 0.0f) ? 1.0f : 0.0f;
  Apply(blend_);
}

void Animator::Apply(float t) {
  for (const Channel& c : channels_) {
    const Target target = TargetOf(state_, c);
    if (Object* o = c.transform.Get()) {
      Transform& tr = o->transform();
      tr.SetLocalPositionAndRotation(Vec3::Lerp(c.fromPos, target.pos, t),
                                     Quat::Lerp(c.fromRot, target.rot, t));
      tr.SetLocalScale(Vec3::Lerp(c.fromScale, target.scale, t));
    } else if (Renderer* r = c.renderer.Get()) {
      // Only this property changes: other users of the block (a lamp's fade) keep theirs.
      MaterialPropertyBlock block;
      r->GetPropertyBlock(block);
      block.SetColor(c.property, Color::Lerp(c.fromColor, target.color, t));
      r->SetPropertyBlock(block);
    }
  }
}

void Animator::Advance(float dt) {
  // Covers a call to Advance before Awake has recorded the channels.
  if (!captured_) CaptureChannels();
  const int selected = SelectState();
  if (!started_) {
    started_ = true;
    // The first state is snapped to, so nothing visibly blends in from the rest pose at the start.
    Enter(selected, true);
    return;
  }
  if (selected != state_) {
    Enter(selected, false);
    // A blend that has just begun falls through and already uses this frame's time.
    if (blend_ >= 1.0f) return;
  }
  if (blend_ >= 1.0f || state_ < 0) return;
  const float time = States[static_cast<size_t>(state_)].BlendTime;
  // With a BlendTime of 0.5 s and frames of 0.1 s, blend_ grows by 0.2 a frame. The clamp keeps a
  // long frame from overshooting the target.
  blend_ = mathf::Clamp01(blend_ + dt / time);
  Apply(blend_);
}

void Animator::Update() { Advance(engine().GetTime().DeltaTime()); }

}  // namespace wf
