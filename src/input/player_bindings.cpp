/*
 * Lets the player replace the controls of driving actions and keeps those choices in a JSON file.
 * An override names an action, a device and the paths that take the place of the action's default
 * bindings on that device; the defaults themselves stay unchanged, and Bind lays the overrides
 * over a copy of them. Of loads the file once per engine; Set checks, stores, saves and then
 * pushes the bindings to the live inputs, and ResetAll drops them. Apply is the shared core:
 * loading, checking and binding go through it, so they agree on what fits.
 */
#include "input/player_bindings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/input_actions.h"
#include "input/user_input.h"
#include "platform/input/input_context.h"
#include "platform/log/log.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/prefs_store.h"

namespace wf {

namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool OnDevice(const InputBinding& b, DeviceKind kind) {
  ControlPath p;
  return !b.path.empty() && ControlPath::Parse(b.path, p, nullptr) && p.kind == kind && !p.control.empty();
}

/// Checks one player-written path; the reason when it is not a control of a known device.
bool ValidPath(const std::string& path, ControlPath& out, std::string& why) {
  // `why` is written only on failure; Parse and Set take an empty `why` as a sign that this check
  // passed.
  std::string err;
  if (!ControlPath::Parse(path, out, &err) || out.control.empty()) {
    why = fmt::format("\"{0}\" is not a control path", path);
    return false;
  }
  if (!LayoutHasControl(out.kind, out.control)) {
    why = fmt::format("\"{0}\" names no control of the {1}", path, DeviceLayoutName(out.kind));
    return false;
  }
  return true;
}

struct Storage {
  PlayerBindings bindings;
  bool loaded = false;
};

}  // namespace

PlayerBindings& PlayerBindings::Of(Engine& engine) {
  Storage& s = engine.Statics<Storage>();
  if (!s.loaded) {
    // Set before loading, so a file that cannot be read is not tried again on the next call. The
    // content folder goes in first, because Load checks entries against the defaults read from
    // there.
    s.loaded = true;
    s.bindings = PlayerBindings(engine.Assets().ContentDir());
    s.bindings.Load((std::filesystem::path(engine.Prefs().Folder()) / kFileName).string());
  }
  return s.bindings;
}

std::vector<BindingOverride> PlayerBindings::Parse(std::string_view text, const std::string& fileName,
                                                   std::vector<std::string>& errors) const {
  std::vector<BindingOverride> out;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    errors.push_back(fmt::format(
        "{0} is not a JSON object of action names and control paths; the default bindings are used",
        fileName));
    return out;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& action = it.key();
    bool known = false;
    // The known names come from the default bindings, so if those could not be read every entry is
    // reported as no action.
    for (const InputBinding& b : Defaults()) known |= b.action == action;
    if (!known) {
      errors.push_back(fmt::format("{0}: \"{1}\" is no action; the entry is ignored", fileName, action));
      continue;
    }
    if (!it->is_array() || it->empty()) {
      errors.push_back(fmt::format(
          "{0}: \"{1}\" needs a list of control paths; its default bindings are kept", fileName, action));
      continue;
    }
    // Collected apart from `out`, so one bad path drops the action's whole entry and not just
    // itself. Paths are grouped by device: two keyboard paths and one gamepad path make two
    // overrides.
    std::vector<BindingOverride> mine;
    std::string why;
    for (const auto& v : *it) {
      ControlPath p;
      if (!v.is_string()) {
        why = "an entry of its list is not a string";
        break;
      }
      if (!ValidPath(v.get<std::string>(), p, why)) break;
      // Searched anew for each path, since push_back may move the elements and leave an older
      // pointer dangling.
      BindingOverride* o = nullptr;
      for (auto& m : mine)
        if (m.device == p.kind) o = &m;
      if (!o) {
        mine.push_back({action, p.kind, {}});
        o = &mine.back();
      }
      o->paths.push_back(v.get<std::string>());
    }
    if (!why.empty()) {
      errors.push_back(
          fmt::format("{0}: \"{1}\": {2}; its default bindings are kept", fileName, action, why));
      continue;
    }
    for (auto& m : mine) out.push_back(std::move(m));
  }
  return out;
}

// Builds the new list in `out` and hands it to `b` only at the end, so a failure leaves `b` as it
// was. Bindings of the action on the override's device are left out of the copy and their
// replacements go where the first one stood; the others keep their order. An empty path list
// simply removes them.
bool PlayerBindings::Apply(std::vector<InputBinding>& b, const BindingOverride& o, std::string* error) {
  std::vector<InputBinding> out;
  out.reserve(b.size() + o.paths.size());
  int insertAt = -1, afterAction = -1;
  bool composite = false, haveSimple = false, any = false;
  InputBinding simple, compositeHead, part;
  for (size_t i = 0; i < b.size(); ++i) {
    const InputBinding& x = b[i];
    if (x.action != o.action) {
      out.push_back(x);
      continue;
    }
    any = true;
    // A composite is a head followed by its parts; j ends one past the last. It is replaced only
    // when it has parts and all are on the device, otherwise the whole group is kept.
    if (x.isComposite) {
      size_t j = i + 1;
      bool all = true;
      while (j < b.size() && b[j].isPartOfComposite) all &= OnDevice(b[j++], o.device);
      if (j > i + 1 && all) {
        if (insertAt < 0) insertAt = static_cast<int>(out.size());
        if (!composite) {
          // The first match serves as a template, so new pairs inherit its head's and part's other
          // settings.
          compositeHead = x;
          part = b[i + 1];
        }
        composite = true;
      } else {
        for (size_t k = i; k < j; ++k) out.push_back(b[k]);
        afterAction = static_cast<int>(out.size());
      }
      i = j - 1;
      continue;
    }
    if (OnDevice(x, o.device)) {
      if (insertAt < 0) insertAt = static_cast<int>(out.size());
      if (!haveSimple) simple = x;
      haveSimple = true;
      continue;
    }
    out.push_back(x);
    // Where new bindings go if the action had none on this device: behind its last kept one.
    afterAction = static_cast<int>(out.size());
  }
  if (!any) {
    if (error) *error = fmt::format("\"{0}\" has no bindings", o.action);
    return false;
  }
  std::vector<InputBinding> added;
  // Pairs are made only if the device had composites alone; with a plain binding among those
  // removed, the paths become plain bindings.
  if (composite && !haveSimple) {
    // Steering keys: each pair is one axis, negative then positive.
    if (o.paths.size() % 2 != 0) {
      if (error)
        *error = fmt::format("\"{0}\" takes its {1} controls in pairs (negative, positive)", o.action,
                             DeviceLayoutName(o.device));
      return false;
    }
    // Four paths p0 to p3 give two composites and six bindings: head, p0, p1, head, p2, p3.
    for (size_t i = 0; i < o.paths.size(); i += 2) {
      InputBinding head = compositeHead;
      // A copied id would be shared by several bindings, so it is cleared here and below.
      head.id.clear();
      added.push_back(head);
      for (int k = 0; k < 2; ++k) {
        InputBinding p = part;
        p.id.clear();
        p.name = k == 0 ? "negative" : "positive";
        p.path = o.paths[i + k];
        added.push_back(p);
      }
    }
  } else {
    InputBinding t;
    if (haveSimple)
      t = simple;
    else {
      // There is no binding to copy from on this device, so the action and group are set by hand;
      // a device other than a gamepad gets the group "Keyboard".
      t.action = o.action;
      t.groups = o.device == DeviceKind::Gamepad ? "Gamepad" : "Keyboard";
    }
    t.id.clear();
    t.name.clear();
    for (const std::string& path : o.paths) {
      t.path = path;
      added.push_back(t);
    }
  }
  // Example: in the list A on a key, A on the pad, B on a key, two new pad paths for A go in at
  // index 1, ahead of B.
  if (insertAt < 0) insertAt = afterAction < 0 ? static_cast<int>(out.size()) : afterAction;
  out.insert(out.begin() + insertAt, added.begin(), added.end());
  b = std::move(out);
  return true;
}

const std::vector<InputBinding>& PlayerBindings::Defaults() const {
  // Read from the game's own definition once: the controls screen asks for every cell.
  if (!defaultsRead_) {
    // The probe dies at the end of this block, but the bindings are copied out of it.
    P1Input probe(contentDir_);
    if (InputActionMap* map = probe.asset() ? probe.asset()->FindActionMap("Input") : nullptr)
      defaults_ = map->bindings();
    defaultsRead_ = true;
  }
  return defaults_;
}

std::vector<InputBinding> PlayerBindings::Bind(const std::vector<InputBinding>& defaults) const {
  std::vector<InputBinding> b = defaults;
  // An override that does not fit leaves the list as it was, and the next one is still applied.
  for (const BindingOverride& o : overrides_) Apply(b, o, nullptr);
  return b;
}

// Starts from the bindings the map has now, so the input should still hold the definition's own;
// ApplyToLive starts from the defaults instead, which lets a dropped override disappear.
void PlayerBindings::ApplyTo(P1Input& input) const {
  if (overrides_.empty() || !input.asset()) return;
  if (InputActionMap* map = input.asset()->FindActionMap("Input")) map->SetBindings(Bind(map->bindings()));
}

void PlayerBindings::ApplyToLive(Engine& engine) const {
  (void)engine;
  const std::vector<InputBinding> bound = Bind(Defaults());
  for (UserInput* u : FindObjectsOfType<UserInput>(true)) {
    if (!u->PlayerInputActions || !u->PlayerInputActions->asset()) continue;
    if (InputActionMap* map = u->PlayerInputActions->asset()->FindActionMap("Input")) map->SetBindings(bound);
  }
}

std::vector<std::string> PlayerBindings::PathsOf(std::string_view action, DeviceKind device) const {
  std::vector<std::string> paths;
  for (const InputBinding& b : Bind(Defaults()))
    if (b.action == action && !b.isComposite && OnDevice(b, device)) paths.push_back(b.path);
  return paths;
}

std::vector<std::string> PlayerBindings::ConflictsOf(std::string_view action, std::string_view path) const {
  std::vector<std::string> names;
  ControlPath p;
  if (!ControlPath::Parse(path, p, nullptr)) return names;
  // Checks the bindings with overrides in place, so a default control the player moved away no
  // longer counts.
  for (const InputBinding& b : Bind(Defaults())) {
    if (b.action == action || b.isComposite || !SameText(b.path, path)) continue;
    if (std::find(names.begin(), names.end(), b.action) == names.end()) names.push_back(b.action);
  }
  return names;
}

bool PlayerBindings::Set(Engine& engine, const BindingOverride& o, std::string* error) {
  std::string why;
  for (const std::string& path : o.paths) {
    ControlPath p;
    if (!ValidPath(path, p, why) || p.kind != o.device) {
      if (error)
        *error =
            why.empty() ? fmt::format("\"{0}\" is not a {1} control", path, DeviceLayoutName(o.device)) : why;
      return false;
    }
  }
  std::vector<BindingOverride> next = overrides_;
  bool replaced = false;
  for (BindingOverride& m : next)
    if (m.action == o.action && m.device == o.device) {
      m.paths = o.paths;
      replaced = true;
    }
  if (!replaced) next.push_back(o);
  // Tried on the defaults first: a set that does not fit returns here with overrides_, the file
  // and the live inputs untouched.
  std::vector<InputBinding> check = Defaults();
  if (!Apply(check, o, error)) return false;
  overrides_ = std::move(next);
  // A failed save is logged without failing the call; the new controls still apply to the running
  // game.
  if (!Save(error)) log::Error("[Input] The bindings cannot be saved to {0}", path_);
  ApplyToLive(engine);
  return true;
}

void PlayerBindings::ResetAll(Engine& engine) {
  overrides_.clear();
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove(path_, ec);
  ApplyToLive(engine);
}

void PlayerBindings::Load(const std::string& path) {
  // Kept even if there is no file yet, since Save writes to it later.
  path_ = path;
  overrides_.clear();
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    log::Error("[Input] {0} cannot be read; the default bindings are used", path);
    return;
  }
  std::vector<std::string> errors;
  std::vector<BindingOverride> parsed = Parse(text.str(), path, errors);
  // An entry that reads well but does not fit its action is dropped too.
  std::vector<InputBinding> check = Defaults();
  for (BindingOverride& o : parsed) {
    std::string why;
    if (!Apply(check, o, &why)) {
      errors.push_back(fmt::format("{0}: {1}; its default bindings are kept", path, why));
      continue;
    }
    overrides_.push_back(std::move(o));
  }
  for (const std::string& e : errors) log::Error("[Input] {0}", e);
}

bool PlayerBindings::Save(std::string* error) const {
  if (path_.empty()) return false;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const BindingOverride& o : overrides_) {
    // An action's overrides for several devices share one list; Parse sorts them apart again by
    // each path's device.
    auto& list = j[o.action];
    if (!list.is_array()) list = nlohmann::ordered_json::array();
    for (const std::string& p : o.paths) list.push_back(p);
  }
  std::error_code ec;
  const std::filesystem::path file(path_);
  std::filesystem::create_directories(file.parent_path(), ec);
  // The text goes to a side file that then replaces the old one, so a failed write leaves the
  // earlier bindings intact.
  const std::filesystem::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << "\n";
    // Flushed before the test, so a write that fails only on leaving the buffer is noticed; the
    // block closes the file before the rename.
    out.flush();
    if (!out) {
      if (error) *error = fmt::format("{0} cannot be written", tmp.string());
      return false;
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    if (error) *error = fmt::format("{0} cannot be written: {1}", path_, ec.message());
    return false;
  }
  return true;
}

// Turns a control path into a short label. Fixed names are tried first, then the patterns; text
// that is no control path comes back as it is.
std::string ControlDisplayName(std::string_view path) {
  ControlPath p;
  if (path.empty() || !ControlPath::Parse(path, p, nullptr)) return std::string(path);
  const std::string c = p.control;
  static const std::pair<const char*, const char*> kNames[] = {{"upArrow", "Up"},
                                                               {"downArrow", "Down"},
                                                               {"leftArrow", "Left"},
                                                               {"rightArrow", "Right"},
                                                               {"leftShift", "L Shift"},
                                                               {"rightShift", "R Shift"},
                                                               {"leftCtrl", "L Ctrl"},
                                                               {"rightCtrl", "R Ctrl"},
                                                               {"leftAlt", "L Alt"},
                                                               {"rightAlt", "R Alt"},
                                                               {"space", "Space"},
                                                               {"enter", "Enter"},
                                                               {"tab", "Tab"},
                                                               {"backspace", "Backspace"},
                                                               {"escape", "Esc"},
                                                               {"buttonSouth", "A"},
                                                               {"buttonEast", "B"},
                                                               {"buttonWest", "X"},
                                                               {"buttonNorth", "Y"},
                                                               {"leftShoulder", "LB"},
                                                               {"rightShoulder", "RB"},
                                                               {"leftTrigger", "LT"},
                                                               {"rightTrigger", "RT"},
                                                               {"leftStickPress", "L3"},
                                                               {"rightStickPress", "R3"},
                                                               {"start", "Start"},
                                                               {"select", "Back"},
                                                               {"dpad/up", "D-pad up"},
                                                               {"dpad/down", "D-pad down"},
                                                               {"dpad/left", "D-pad left"},
                                                               {"dpad/right", "D-pad right"},
                                                               {"leftStick/x", "Left stick"},
                                                               {"rightStick/x", "Right stick"},
                                                               {"leftStick", "Left stick"},
                                                               {"rightStick", "Right stick"}};
  if (SameText(c, "delta")) return p.kind == DeviceKind::Mouse ? "Mouse" : "Swipe";
  for (const auto& [name, shown] : kNames)
    if (SameText(c, name)) return shown;
  if (c.size() == 1) return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c[0]))));
  // "digit5" becomes "5", and below "numpad7" becomes "Num 7".
  if (c.rfind("digit", 0) == 0) return c.substr(5);
  if (c.rfind("numpad", 0) == 0) return "Num " + c.substr(6);
  // At most three characters, as in "f12"; a lone "f" was already handled as a letter.
  if (c.size() <= 3 && (c[0] == 'f' || c[0] == 'F')) return "F" + c.substr(1);
  return c;
}

}  // namespace wf
