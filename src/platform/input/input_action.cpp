/*
 * Turns text-described bindings into live input events. An asset owns maps, a map owns actions and
 * one shared binding list, and an action's Resolve matches its bindings to the controls of an
 * input context. Evaluate then reads those controls, lets the strongest binding win, runs the
 * processors and moves the action through its phases, raising started, performed and canceled
 * through ActionNotification. An action must be enabled, which registers it with the current
 * context, before Evaluate does anything. Resolved controls are cached, so a change to the
 * devices, the asset's filters or the map's bindings has to make that cache stale.
 */
#include "platform/input/input_action.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/input/input_context.h"
#include "platform/input/input_device.h"
#include "platform/log/log.h"

namespace wf {

namespace {

// Buttons let go at three quarters of the press point rather than at the press point itself, so an
// analog trigger hovering around the threshold does not press and release over and over.
constexpr float kReleasePoint = InputControl::kPressPoint * 0.75f;

// Folds ASCII letters only and ignores the locale; other bytes pass through unchanged and must
// match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Pieces are trimmed and empty ones dropped, so "a; ;b" gives a and b, and an empty text gives an
// empty list. The views point into `s`, which must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(sep, start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view part = Trim(s.substr(start, end - start));
    if (!part.empty()) out.push_back(part);
    start = end + 1;
  }
  return out;
}

/// "name(a=1,b=2)" -> name and parameters; false when the parentheses do not close.
bool ParseCall(std::string_view text, std::string_view& name,
               std::vector<std::pair<std::string_view, std::string_view>>& params) {
  params.clear();
  const size_t open = text.find('(');
  if (open == std::string_view::npos) {
    name = Trim(text);
    return true;
  }
  // The last character is ')' and the one at `open` is '(', so the text has at least open + 2
  // characters and the length computed below cannot wrap around.
  if (text.back() != ')') return false;
  name = Trim(text.substr(0, open));
  for (std::string_view p : Split(text.substr(open + 1, text.size() - open - 2), ',')) {
    const size_t eq = p.find('=');
    if (eq == std::string_view::npos) return false;
    params.emplace_back(Trim(p.substr(0, eq)), Trim(p.substr(eq + 1)));
  }
  return true;
}

// Accepts true and false as 1 and 0, so switches and numbers share one parameter syntax. The whole
// text must be a finite number: "1.5x" and an empty value both fail and leave `out` untouched.
bool ParseNumber(std::string_view text, float& out) {
  if (EqualsNoCase(text, "true")) {
    out = 1.0f;
    return true;
  }
  if (EqualsNoCase(text, "false")) {
    out = 0.0f;
    return true;
  }
  // strtod needs a terminated string, which a view does not promise, hence the copy.
  std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  out = float(v);
  return true;
}

// Decides how Evaluate reads and compares controls: by vector length for these types, by the
// absolute value of x for all others.
bool IsVectorType(const std::string& expected) {
  return EqualsNoCase(expected, "Vector2") || EqualsNoCase(expected, "Vector3") ||
         EqualsNoCase(expected, "Stick") || EqualsNoCase(expected, "Dpad") || EqualsNoCase(expected, "Delta");
}

}  // namespace

const char* PhaseName(InputActionPhase phase) {
  switch (phase) {
    case InputActionPhase::Disabled:
      return "Disabled";
    case InputActionPhase::Waiting:
      return "Waiting";
    case InputActionPhase::Started:
      return "Started";
    case InputActionPhase::Performed:
      return "Performed";
    case InputActionPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

InputDevice* CallbackContext::device() const { return control ? &control->device() : nullptr; }

// --- ActionNotification ----------------------------------------------------------------------

namespace {
// One counter serves all notifications, so an id from one does not match an entry in another.
// Counting starts at 1, which leaves 0 free to mean no handler.
ActionNotification::HandlerId g_nextHandler = 1;
}

ActionNotification::HandlerId ActionNotification::Add(Handler handler) {
  const HandlerId id = g_nextHandler++;
  entries_.push_back({id, std::move(handler)});
  return id;
}

bool ActionNotification::Remove(HandlerId id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // An entry already cleared during a raise is passed over, so removing the same id twice
    // returns false the second time, whether or not a raise is running.
    if (it->id != id || !it->handler) continue;
    if (raising_ > 0) {
      it->handler = nullptr;  // compacted when the raise ends
    } else {
      entries_.erase(it);
    }
    return true;
  }
  return false;
}

// Counts only entries that still have a handler, since those removed during a raise stay in the
// list until it ends.
size_t ActionNotification::size() const {
  return size_t(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return bool(e.handler); }));
}

void ActionNotification::Raise(const CallbackContext& context) {
  // A depth count rather than a flag, because a handler may raise the same notification again.
  // Only the outermost raise compacts the list; erasing in an inner one would shift entries under
  // the outer loop's index.
  ++raising_;
  const size_t n = entries_.size();  // handlers added during the raise wait for the next one
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    if (entries_[i].handler) {
      Handler h = entries_[i].handler;  // the entry may be cleared while it runs
      h(context);
    }
  }
  if (--raising_ == 0) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handler; }),
        entries_.end());
  }
}

// --- processors, bindings, schemes ------------------------------------------------------------

Vec2 InputProcessor::Apply(Vec2 v) const {
  switch (kind) {
    case Kind::Scale:
      return v * x;
    case Kind::ScaleVector2:
      return {v.x * x, v.y * y};
    case Kind::Invert:
      return -v;
    case Kind::InvertVector2:
      return {x != 0.0f ? -v.x : v.x, y != 0.0f ? -v.y : v.y};
    case Kind::Clamp:
      return {mathf::Clamp(v.x, x, y), mathf::Clamp(v.y, x, y)};
  }
  return v;
}

// Parses a list such as "invert;scale(factor=2)" into processors kept in written order, which is
// the order they are applied in. It stops at the first bad item and returns false; `out` then
// holds the processors that came before it.
bool InputProcessor::ParseList(std::string_view text, std::vector<InputProcessor>& out, std::string* error) {
  out.clear();
  for (std::string_view item : Split(text, ';')) {
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> params;
    auto fail = [&](const std::string& why) {
      if (error) *error = fmt::format("processor \"{0}\": {1}", item, why);
      return false;
    };
    if (!ParseCall(item, name, params)) return fail("malformed parameters");
    InputProcessor p;
    std::vector<std::string_view> allowed;
    if (EqualsNoCase(name, "scale")) {
      p.kind = Kind::Scale;
      allowed = {"factor"};
    } else if (EqualsNoCase(name, "scaleVector2")) {
      p.kind = Kind::ScaleVector2;
      allowed = {"x", "y"};
    } else if (EqualsNoCase(name, "invert")) {
      p.kind = Kind::Invert;
    } else if (EqualsNoCase(name, "invertVector2")) {
      p.kind = Kind::InvertVector2;
      allowed = {"invertX", "invertY"};
    } else if (EqualsNoCase(name, "clamp")) {
      p.kind = Kind::Clamp;
      // A bound that is not given counts as 0, so "clamp(max=1)" limits to 0..1.
      p.x = 0.0f;
      p.y = 0.0f;
      allowed = {"min", "max"};
    } else {
      return fail("unknown processor");
    }
    for (const auto& param : params) {
      // Named copies: lambdas cannot capture structured bindings in every compiler we build with.
      const auto& key = param.first;
      const auto& value = param.second;
      float v = 0.0f;
      if (!ParseNumber(value, v)) return fail(fmt::format("parameter {0}: not a number", key));
      // Position in `allowed` picks the field: the first name goes to x, the second to y.
      // "clamp(min=-1,max=0.5)" therefore stores x = -1 and y = 0.5, in whichever order the two
      // are written. For a processor with no allowed names, each parameter is an error.
      const auto at = std::find_if(allowed.begin(), allowed.end(),
                                   [&](std::string_view a) { return EqualsNoCase(a, key); });
      if (at == allowed.end()) return fail(fmt::format("unknown parameter {0}", key));
      if (at == allowed.begin())
        p.x = v;
      else
        p.y = v;
      if (p.kind == Kind::Scale) p.y = p.x;
    }
    out.push_back(p);
  }
  return true;
}

bool InputBinding::InGroup(std::string_view group) const {
  for (std::string_view g : Split(groups, ';')) {
    if (EqualsNoCase(g, group)) return true;
  }
  return false;
}

// Every non-empty field of the mask must agree, and an empty field accepts anything, so a default
// mask matches all bindings. Sharing one group with the mask is enough. The path is compared as
// text, not by the controls it finds, and the id is the one field where case matters.
bool InputBinding::Matches(const InputBinding& mask) const {
  if (!mask.groups.empty()) {
    bool any = false;
    for (std::string_view g : Split(mask.groups, ';')) any = any || InGroup(g);
    if (!any) return false;
  }
  if (!mask.path.empty() && !EqualsNoCase(mask.path, path)) return false;
  if (!mask.action.empty() && !EqualsNoCase(mask.action, action)) return false;
  if (!mask.id.empty() && mask.id != id) return false;
  return true;
}

InputBinding InputBinding::MaskByGroup(std::string group) {
  InputBinding b;
  b.groups = std::move(group);
  return b;
}

bool InputControlScheme::SupportsDevices(const std::vector<InputDevice*>& devices) const {
  // Requirements in order; an "OR" entry may stand in for the required one before it.
  bool ok = true;
  bool previousMet = true;
  for (size_t i = 0; i < deviceRequirements.size(); ++i) {
    const DeviceRequirement& r = deviceRequirements[i];
    ControlPath p;
    // Met only by a connected device of the path's kind; a path that does not parse stays unmet.
    // Devices are not used up, so one device can meet several requirements.
    bool met = false;
    if (ControlPath::Parse(r.controlPath, p, nullptr)) {
      for (InputDevice* d : devices) met = met || (d && d->connected() && d->kind() == p.kind);
    }
    if (r.isOR && i > 0) {
      if (!previousMet && met) ok = true;
      previousMet = previousMet || met;
      continue;
    }
    if (!met && !r.isOptional) ok = false;
    previousMet = met || r.isOptional;
  }
  return ok;
}

// --- InputAction -----------------------------------------------------------------------------

InputAction::InputAction(InputActionMap& map, std::string name, std::string id, InputActionType type,
                         std::string expectedControlType)
    : map_(&map),
      name_(std::move(name)),
      id_(std::move(id)),
      type_(type),
      expectedControlType_(std::move(expectedControlType)) {}

// An action destroyed while enabled leaves its context's list without raising canceled.
InputAction::~InputAction() {
  if (context_) context_->UnregisterAction(this);
}

// Picks this action's bindings out of the map's shared list. A composite's parts follow it
// directly and belong to whichever action the composite names; their own action field is not
// looked at. The pointers lead into the map's list and go stale when it changes.
std::vector<const InputBinding*> InputAction::bindings() const {
  std::vector<const InputBinding*> out;
  bool inMine = false;
  for (const InputBinding& b : map_->bindings()) {
    if (b.isPartOfComposite) {
      if (inMine) out.push_back(&b);
      continue;
    }
    inMine = EqualsNoCase(b.action, name_) || (!id_.empty() && b.action == id_);
    if (inMine) out.push_back(&b);
  }
  return out;
}

// Also works on an action that is not enabled, by resolving against the current context; without
// one the list is empty. A control reached through two bindings appears twice.
std::vector<const InputControl*> InputAction::controls() {
  std::vector<const InputControl*> out;
  InputContext* ctx = context_ ? context_ : InputContext::Current();
  if (!ctx) return out;
  Resolve(*ctx);
  for (const Resolved& r : resolved_) {
    for (InputControl* c : r.controls) out.push_back(c);
    for (const Part& p : r.parts)
      for (InputControl* c : p.controls) out.push_back(c);
  }
  return out;
}

void InputAction::Resolve(InputContext& ctx) {
  const InputActionAsset* asset = map_->asset();
  const uint64_t filter = asset ? asset->filterVersion() : 0;
  // The cache holds for one pair of device and filter versions. Evaluate calls this each time, so
  // the early return keeps the usual case cheap. Binding edits change neither version, which is
  // why AddBinding and SetBindings invalidate the actions themselves.
  if (resolvedDevices_ == ctx.deviceVersion() && resolvedFilter_ == filter) return;
  resolvedDevices_ = ctx.deviceVersion();
  resolvedFilter_ = filter;
  resolved_.clear();
  // The action's own processor text is parsed once and kept over later resolves. A parse error is
  // not reported here; the processors before the bad item still apply.
  if (actionProcessors_.empty() && !processors_.empty()) {
    InputProcessor::ParseList(processors_, actionProcessors_, nullptr);
  }
  const std::optional<InputBinding>* mask = asset ? &asset->bindingMask() : nullptr;
  const std::optional<std::vector<InputDevice*>>* only = asset ? &asset->devices() : nullptr;
  // Without an asset, or with no mask set, every binding is live.
  auto live = [&](const InputBinding& b) { return !mask || !mask->has_value() || b.Matches(**mask); };
  auto controlsOf = [&](const std::string& path) {
    std::vector<InputControl*> out;
    if (path.empty()) return out;
    out = ctx.FindControls(path);
    // No device list means no restriction, while a list that is set but empty removes every
    // control.
    if (only && only->has_value()) {
      const auto& list = **only;
      out.erase(std::remove_if(out.begin(), out.end(),
                               [&](InputControl* c) {
                                 return std::find(list.begin(), list.end(), &c->device()) == list.end();
                               }),
                out.end());
    }
    return out;
  };
  const auto mine = bindings();
  for (size_t i = 0; i < mine.size(); ++i) {
    const InputBinding& b = *mine[i];
    if (b.isPartOfComposite) continue;  // consumed by its composite below
    Resolved r;
    r.binding = &b;
    InputProcessor::ParseList(b.processors, r.processors, nullptr);
    if (b.isComposite) {
      std::string_view name;
      std::vector<std::pair<std::string_view, std::string_view>> params;
      ParseCall(b.path, name, params);
      // Any composite name other than 2DVector is treated as a single axis.
      r.composite = EqualsNoCase(name, "2DVector") ? CompositeKind::Vector2D : CompositeKind::Axis1D;
      for (auto& [k, v] : params) {
        float f = 0.0f;
        // A parameter that is not a number is skipped and the default stays.
        if (!ParseNumber(v, f)) continue;
        if (EqualsNoCase(k, "minValue"))
          r.minValue = f;
        else if (EqualsNoCase(k, "maxValue"))
          r.maxValue = f;
        else if (EqualsNoCase(k, "whichSideWins"))
          r.whichSideWins = static_cast<WhichSideWins>(int(f));
        else if (EqualsNoCase(k, "mode"))
          r.normalize = int(f) != 1;  // 1 = analog, unnormalised
      }
      bool anyLive = false;
      for (size_t j = i + 1; j < mine.size() && mine[j]->isPartOfComposite; ++j) {
        // The mask is tested on each part and not on the composite itself, so a composite holding
        // keyboard and gamepad parts under a keyboard mask keeps just its keyboard parts. It is
        // dropped when no part is left.
        if (!live(*mine[j])) continue;
        anyLive = true;
        r.parts.push_back({mine[j]->name, controlsOf(mine[j]->path)});
      }
      if (anyLive) resolved_.push_back(std::move(r));
    } else if (!b.path.empty() && live(b)) {
      r.controls = controlsOf(b.path);
      resolved_.push_back(std::move(r));
    }
  }
}

namespace {

struct PartValue {
  float value = 0.0f;
  const InputControl* control = nullptr;
};

// Takes the control with the largest magnitude. With all controls at rest the first one is still
// returned with value 0, so `control` is null only when the part has no controls or none reads 0
// or more.
PartValue ReadPart(const std::vector<InputControl*>& controls) {
  PartValue best;
  for (const InputControl* c : controls) {
    const float v = c->Magnitude();
    if (v > best.value || (!best.control && v == 0.0f)) {
      best.value = v;
      best.control = c;
    }
  }
  return best;
}

}  // namespace

// Recomputes the action from its controls and raises whatever events follow. A `dirtySerial` of 0
// forces the work; otherwise it goes on only if some resolved control has changed at or after that
// serial.
void InputAction::Evaluate(InputContext& ctx, uint64_t dirtySerial) {
  if (!enabled_ || context_ != &ctx) return;
  Resolve(ctx);
  if (dirtySerial != 0) {
    bool dirty = false;
    for (const Resolved& r : resolved_) {
      for (const InputControl* c : r.controls) dirty = dirty || c->changedSerial >= dirtySerial;
      for (const Part& p : r.parts)
        for (const InputControl* c : p.controls) dirty = dirty || c->changedSerial >= dirtySerial;
    }
    if (!dirty) return;
  }

  const bool vector = IsVectorType(expectedControlType_);
  float bestMag = 0.0f;
  Vec2 bestValue;
  const InputControl* bestControl = nullptr;
  auto offer = [&](Vec2 v, const InputControl* src) {
    const float mag = vector ? v.Magnitude() : std::fabs(v.x);
    // On equal magnitudes the control that already drives the action keeps it, so two equally
    // pressed controls do not take turns and raise performed each time. Zero never wins: with
    // everything at rest the value stays zero and the control null.
    if (mag > bestMag || (mag == bestMag && mag > 0.0f && src == activeControl_)) {
      bestMag = mag;
      bestValue = v;
      bestControl = src;
    }
  };
  for (const Resolved& r : resolved_) {
    auto process = [&](Vec2 v) {
      for (const InputProcessor& p : r.processors) v = p.Apply(v);
      return v;
    };
    if (r.composite == CompositeKind::Axis1D) {
      PartValue neg, pos;
      for (const Part& p : r.parts) {
        const PartValue v = ReadPart(p.controls);
        // Any part not named "negative" counts as the positive side, and several parts on one side
        // contribute their strongest reading, not their sum.
        PartValue& slot = EqualsNoCase(p.name, "negative") ? neg : pos;
        if (v.value > slot.value || !slot.control) slot = v;
      }
      // Each side scales from the middle to its own end. With a range of -1 to 1 the middle is 0
      // and a negative part at 0.25 gives 0 + (-1 - 0) * 0.25 = -0.25. When both sides are pressed
      // and neither is set to win, the value stays at the middle with no control behind it.
      const float mid = (r.minValue + r.maxValue) * 0.5f;
      float value = mid;
      const InputControl* src = nullptr;
      const bool n = neg.value > 0.0f, p = pos.value > 0.0f;
      if (n && p) {
        if (r.whichSideWins == WhichSideWins::Positive) {
          value = mid + (r.maxValue - mid) * pos.value;
          src = pos.control;
        } else if (r.whichSideWins == WhichSideWins::Negative) {
          value = mid + (r.minValue - mid) * neg.value;
          src = neg.control;
        }
      } else if (n) {
        value = mid + (r.minValue - mid) * neg.value;
        src = neg.control;
      } else if (p) {
        value = mid + (r.maxValue - mid) * pos.value;
        src = pos.control;
      }
      offer(process({value, 0.0f}), src);
    } else if (r.composite == CompositeKind::Vector2D) {
      float dir[4] = {0, 0, 0, 0};  // up, down, left, right
      const InputControl* src = nullptr;
      float srcValue = 0.0f;
      const char* names[4] = {"up", "down", "left", "right"};
      for (const Part& p : r.parts) {
        for (int k = 0; k < 4; ++k) {
          if (!EqualsNoCase(p.name, names[k])) continue;
          const PartValue v = ReadPart(p.controls);
          // Several parts may share a direction; the strongest counts. The control reported for
          // the composite is the strongest over all four directions, the earlier one on a tie.
          dir[k] = std::max(dir[k], v.value);
          if (v.value > srcValue) {
            srcValue = v.value;
            src = v.control;
          }
        }
      }
      Vec2 v{dir[3] - dir[2], dir[0] - dir[1]};
      // Only vectors longer than 1 are shortened: up and right both at 1 give (1, 1) of length
      // 1.41, which becomes about (0.71, 0.71), while a half-pressed (0.5, 0) is kept. With mode=1
      // the (1, 1) stays.
      if (r.normalize && v.Magnitude() > 1.0f) v = v.Normalized();
      offer(process(v), v == Vec2{} ? nullptr : src);
    } else {
      for (const InputControl* c : r.controls) {
        const Vec2 raw = vector ? c->ReadVec2() : Vec2{c->ReadValue(), 0.0f};
        offer(process(raw), c);
      }
    }
  }
  // Binding processors have run before the comparison, so they affect which control wins. The
  // action's own run on the winner only, and the phase logic below uses the magnitude they leave.
  for (const InputProcessor& p : actionProcessors_) bestValue = p.Apply(bestValue);
  const float magnitude = vector ? bestValue.Magnitude() : std::fabs(bestValue.x);
  const double t = ctx.time();

  switch (type_) {
    case InputActionType::Value:
      if (magnitude > 0.0f) {
        // A new winning control counts as a change even when the value is the same, so handlers
        // learn which control now drives the action.
        const bool changed = !(bestValue == value_) || bestControl != activeControl_;
        value_ = bestValue;
        activeControl_ = bestControl;
        if (phase_ == InputActionPhase::Waiting) {
          phase_ = InputActionPhase::Started;
          Fire(started, InputActionPhase::Started, t);
          // The started handler may have disabled the action. Going on would overwrite the
          // Disabled phase and raise performed on an action that is off.
          if (!enabled_) return;
          phase_ = InputActionPhase::Performed;
          Fire(performed, InputActionPhase::Performed, t);
        } else if (changed) {
          Fire(performed, InputActionPhase::Performed, t);
        }
      } else if (phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed) {
        // Value and phase are reset before the handlers run, so they find the action already at
        // rest. The active control is kept, so the canceled event still names the control that was
        // let go.
        value_ = {};
        phase_ = InputActionPhase::Waiting;
        Fire(canceled, InputActionPhase::Canceled, t);
      }
      break;
    case InputActionType::Button:
      // Set by Enable when a control was already held. The evaluation that sees the release only
      // clears the flag; a press can start from the next one on.
      if (needsRelease_) {
        if (magnitude < kReleasePoint) needsRelease_ = false;
        break;
      }
      if (phase_ == InputActionPhase::Waiting && magnitude >= InputControl::kPressPoint) {
        value_ = bestValue;
        activeControl_ = bestControl;
        phase_ = InputActionPhase::Started;
        Fire(started, InputActionPhase::Started, t);
        if (!enabled_) return;
        phase_ = InputActionPhase::Performed;
        Fire(performed, InputActionPhase::Performed, t);
      } else if (phase_ == InputActionPhase::Performed) {
        // Between the release and press points the button stays performed: its value follows the
        // control without raising another event.
        if (magnitude < kReleasePoint) {
          value_ = {};
          phase_ = InputActionPhase::Waiting;
          Fire(canceled, InputActionPhase::Canceled, t);
        } else {
          value_ = bestValue;
          if (bestControl) activeControl_ = bestControl;
        }
      }
      break;
    case InputActionType::PassThrough:
      // Each change of value or control raises performed, including the return to zero; this type
      // raises no started or canceled from here. A null control does not count as a new one, so
      // the last real control is remembered.
      if (!(bestValue == value_) || (bestControl && bestControl != activeControl_)) {
        value_ = bestValue;
        if (bestControl) activeControl_ = bestControl;
        phase_ = InputActionPhase::Performed;
        Fire(performed, InputActionPhase::Performed, t);
        // A handler may have disabled the action, and its Disabled phase must then survive.
        // Otherwise the phase settles on whether the input is still away from zero.
        if (enabled_) phase_ = magnitude > 0.0f ? InputActionPhase::Performed : InputActionPhase::Waiting;
      }
      break;
  }
}

void InputAction::Fire(ActionNotification& n, InputActionPhase phase, double time) {
  CallbackContext c;
  c.action = this;
  c.phase = phase;
  c.control = activeControl_;
  c.time = time;
  c.value = value_;
  n.Raise(c);
}

void InputAction::Enable() {
  if (enabled_) return;
  InputContext* ctx = InputContext::Current();
  enabled_ = true;
  phase_ = InputActionPhase::Waiting;
  // State from an earlier run is cleared before registering, so the first evaluation starts from
  // Waiting with nothing held over.
  value_ = {};
  activeControl_ = nullptr;
  needsRelease_ = false;
  context_ = ctx;
  if (!ctx) return;  // nothing drives it until an input context exists
  ctx->RegisterAction(this);
  if (type_ == InputActionType::Button) {
    // A button held while the action comes on must be released before it counts.
    Resolve(*ctx);
    for (const auto* c : controls())
      needsRelease_ = needsRelease_ || c->Magnitude() >= InputControl::kPressPoint;
  }
}

// Ends an action in progress and does nothing for one that is waiting or disabled. The phase goes
// back to Waiting before the event is raised, so a handler that disables the action again does not
// raise canceled twice. Without a context the event's time is 0.
void InputAction::Cancel(InputContext* ctx) {
  if (phase_ != InputActionPhase::Started && phase_ != InputActionPhase::Performed) return;
  value_ = {};
  phase_ = InputActionPhase::Waiting;
  Fire(canceled, InputActionPhase::Canceled, ctx ? ctx->time() : 0.0);
}

void InputAction::Disable() {
  if (!enabled_) return;
  // Cancel comes first, while the action still has its active control and its context's time to
  // put into the event.
  Cancel(context_);
  enabled_ = false;
  phase_ = InputActionPhase::Disabled;
  activeControl_ = nullptr;
  if (context_) context_->UnregisterAction(this);
  context_ = nullptr;
}

// --- InputActionMap / InputActionAsset --------------------------------------------------------

InputActionMap::InputActionMap(InputActionAsset* asset, std::string name, std::string id)
    : asset_(asset), name_(std::move(name)), id_(std::move(id)) {}

InputActionMap::~InputActionMap() = default;

// Names match without regard to case and ids exactly; the first action that fits either way is
// returned, null when there is none.
InputAction* InputActionMap::FindAction(std::string_view nameOrId) const {
  for (const auto& a : actions_) {
    if (EqualsNoCase(a->name(), nameOrId) || (!a->id().empty() && a->id() == nameOrId)) return a.get();
  }
  return nullptr;
}

void InputActionMap::Enable() {
  for (const auto& a : actions_) a->Enable();
}

void InputActionMap::Disable() {
  for (const auto& a : actions_) a->Disable();
}

// True only when all actions are on, so disabling a single one turns it false. A map without
// actions counts as disabled.
bool InputActionMap::enabled() const {
  if (actions_.empty()) return false;
  for (const auto& a : actions_) {
    if (!a->enabled()) return false;
  }
  return true;
}

InputAction& InputActionMap::AddAction(std::string name, InputActionType type,
                                       std::string expectedControlType, std::string id) {
  // Actions are held by pointer, so the returned reference stays valid as more are added. Each
  // action keeps a pointer back to this map for its bindings and asset.
  actions_.push_back(std::make_unique<InputAction>(*this, std::move(name), std::move(id), type,
                                                   std::move(expectedControlType)));
  return *actions_.back();
}

void InputActionMap::AddBinding(InputBinding binding) {
  bindings_.push_back(std::move(binding));
  // Growing the list can move the bindings that resolved entries point to, so each action has to
  // resolve again before its next use.
  for (const auto& a : actions_) a->Invalidate();
}

void InputActionMap::SetBindings(std::vector<InputBinding> bindings) {
  bindings_ = std::move(bindings);
  for (const auto& a : actions_) a->Invalidate();
}

InputActionAsset::InputActionAsset(std::string name) : name_(std::move(name)) {}

// Destroying an asset raises nothing: its handlers' owners may be half-destroyed already.
// Disable() first where the handlers should hear the cancel.
InputActionAsset::~InputActionAsset() = default;

int InputActionAsset::FindControlSchemeIndex(std::string_view name) const {
  for (size_t i = 0; i < schemes_.size(); ++i) {
    if (EqualsNoCase(schemes_[i].name, name)) return int(i);
  }
  return -1;
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view nameOrId) const {
  for (const auto& m : maps_) {
    if (EqualsNoCase(m->name(), nameOrId) || (!m->id().empty() && m->id() == nameOrId)) return m.get();
  }
  return nullptr;
}

// "map/action" looks in the named map only and does not fall back to others. A bare name or id
// searches the maps in the order they were added, so the earliest wins when two maps share an
// action name.
InputAction* InputActionAsset::FindAction(std::string_view name) const {
  const size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    InputActionMap* m = FindActionMap(name.substr(0, slash));
    return m ? m->FindAction(name.substr(slash + 1)) : nullptr;
  }
  for (const auto& m : maps_) {
    if (InputAction* a = m->FindAction(name)) return a;
  }
  return nullptr;
}

bool InputActionAsset::Contains(const InputAction* action) const {
  return action && action->actionMap().asset() == this;
}

std::vector<InputAction*> InputActionAsset::actions() const {
  std::vector<InputAction*> out;
  for (const auto& m : maps_)
    for (const auto& a : m->actions()) out.push_back(a.get());
  return out;
}

void InputActionAsset::SetBindingMask(std::optional<InputBinding> mask) {
  bindingMask_ = std::move(mask);
  // Nothing is resolved here; each action sees the new version at its next Resolve and rebuilds
  // its controls then.
  ++filterVersion_;
}

void InputActionAsset::SetDevices(std::optional<std::vector<InputDevice*>> devices) {
  devices_ = std::move(devices);
  ++filterVersion_;
}

void InputActionAsset::Enable() {
  for (const auto& m : maps_) m->Enable();
}

void InputActionAsset::Disable() {
  for (const auto& m : maps_) m->Disable();
}

InputActionMap& InputActionAsset::AddActionMap(std::string name, std::string id) {
  maps_.push_back(std::make_unique<InputActionMap>(this, std::move(name), std::move(id)));
  return *maps_.back();
}

}  // namespace wf
