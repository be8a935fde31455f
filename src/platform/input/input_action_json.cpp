// Reading an action asset from its JSON text. Every problem is reported with where it is
// ("map \"Input\", binding 4: ..."), and nothing half-built is returned.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/input/input_action.h"
#include "platform/input/input_context.h"
#include "platform/store/json_value.h"

namespace wf {

namespace {

using nlohmann::json;

// Absent and null count as the same thing: an error for a required key, otherwise success with
// `out` untouched. Callers use this for defaults by initialising the variable first. A required
// key that holds "" passes here, so a caller that needs text has to test for that itself.
bool GetString(const json& obj, const char* key, std::string& out, bool required, std::string& why) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) {
    if (required) why = fmt::format("missing \"{0}\"", key);
    return !required;
  }
  if (!jsonv::ReadString(*it, out, why)) {
    // The reader's reason is wrapped with the key name, and the callers' `fail` puts the location
    // in front of that.
    why = fmt::format("\"{0}\" {1}", key, why);
    return false;
  }
  return true;
}

// There is no required variant: an absent or null flag keeps the value the caller's struct starts
// with, which is false for the flags read in this way.
bool GetBool(const json& obj, const char* key, bool& out, std::string& why) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!jsonv::ReadBool(*it, out, why)) {
    why = fmt::format("\"{0}\" {1}", key, why);
    return false;
  }
  return true;
}

// The match is exact and case-sensitive, so "button" is refused. `out` is left unset on false, so
// the caller must not read it then.
bool ParseType(const std::string& s, InputActionType& out) {
  if (s == "Value")
    out = InputActionType::Value;
  else if (s == "Button")
    out = InputActionType::Button;
  else if (s == "PassThrough")
    out = InputActionType::PassThrough;
  else
    return false;
  return true;
}

/// Checks that a path names a control every device of its layout has.
bool CheckPath(InputContext& probe, const std::string& path, std::string& why) {
  ControlPath p;
  if (!ControlPath::Parse(path, p, &why)) return false;
  if (p.control.empty()) {
    why = fmt::format("control path \"{0}\" names a device, not a control", path);
    return false;
  }
  // The probe context holds one device of each kind, so an empty result means the control name is
  // unknown to that layout, not that a device is unplugged.
  if (probe.FindControls(p).empty()) {
    why = fmt::format("control path \"{0}\": the {1} has no control \"{2}\"", path, DeviceLayoutName(p.kind),
                      p.control);
    return false;
  }
  return true;
}

// Only the text before '(' selects the composite, so "1DAxis(minValue=0)" yields "1DAxis"; without
// a parenthesis, find gives npos and substr keeps the whole path. `parts` is replaced on a match
// and left alone otherwise.
bool CompositeParts(std::string_view path, std::vector<std::string>& parts) {
  const std::string_view name = path.substr(0, path.find('('));
  if (name == "1DAxis" || name == "Axis") {
    parts = {"negative", "positive"};
    return true;
  }
  if (name == "2DVector" || name == "Dpad") {
    parts = {"up", "down", "left", "right"};
    return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(std::string_view text, std::string* error) {
  // Returning through this lambda drops the local asset with everything added so far, which is why
  // the code below can fill it before all checks are done.
  auto fail = [&](const std::string& where, const std::string& why) -> std::unique_ptr<InputActionAsset> {
    if (error) *error = where.empty() ? why : where + ": " + why;
    return nullptr;
  };
  // The JSON parser takes a NUL as the end of its input, so text after one would be silently
  // ignored; checking first also gives an exact offset.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    return fail("", fmt::format("a NUL byte at offset {0} (not a text file)", nul));
  // The final false turns exceptions off: malformed text comes back as a discarded value, tested
  // on the next line.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return fail("", "not valid JSON");
  if (!doc.is_object()) return fail("", "the asset is not a JSON object");

  std::string why;
  std::string name;
  if (!GetString(doc, "name", name, false, why)) return fail("", why);
  auto asset = std::make_unique<InputActionAsset>(name);

  // A private context with one device of each kind tells which control names exist.
  InputContext probe;
  // A kind missing from this list has no controls in the probe, so bindings to it would be
  // rejected. Extend it when a device kind is added.
  for (DeviceKind k : {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::Gamepad, DeviceKind::Touchscreen,
                       DeviceKind::Accelerometer}) {
    probe.AddDevice(k, "probe");
  }

  const json empty = json::array();
  const json& maps = doc.contains("maps") ? doc["maps"] : empty;
  if (!maps.is_array()) return fail("", "\"maps\" is not a list");
  for (size_t mi = 0; mi < maps.size(); ++mi) {
    const json& m = maps[mi];
    // Errors give the map's index until its name has been read, then the name.
    std::string where = fmt::format("map {0}", mi);
    if (!m.is_object()) return fail(where, "not an object");
    std::string mapName, mapId;
    if (!GetString(m, "name", mapName, true, why) || !GetString(m, "id", mapId, false, why))
      return fail(where, why);
    where = fmt::format("map \"{0}\"", mapName);
    if (asset->FindActionMap(mapName)) return fail(where, "a second map of that name");
    InputActionMap& map = asset->AddActionMap(mapName, mapId);

    // Actions are read before bindings, whatever their order in the text, because a binding's
    // action name is looked up in the finished map.
    const json& actions = m.contains("actions") ? m["actions"] : empty;
    if (!actions.is_array()) return fail(where, "\"actions\" is not a list");
    for (size_t ai = 0; ai < actions.size(); ++ai) {
      const json& a = actions[ai];
      const std::string aw = fmt::format("{0}, action {1}", where, ai);
      if (!a.is_object()) return fail(aw, "not an object");
      // `type` starts as "Value", so an action without a type becomes a Value action.
      std::string an, id, type = "Value", expected, processors, interactions;
      if (!GetString(a, "name", an, true, why) || !GetString(a, "id", id, false, why) ||
          !GetString(a, "type", type, false, why) ||
          !GetString(a, "expectedControlType", expected, false, why) ||
          !GetString(a, "processors", processors, false, why) ||
          !GetString(a, "interactions", interactions, false, why)) {
        return fail(aw, why);
      }
      InputActionType t;
      if (!ParseType(type, t)) return fail(aw, fmt::format("unknown action type \"{0}\"", type));
      if (an.empty()) return fail(aw, "empty action name");
      if (map.FindAction(an)) return fail(aw, fmt::format("a second action named \"{0}\"", an));
      if (!interactions.empty()) return fail(aw, "interactions are not supported");
      // Parsed only to reject bad text while the location is known; the result is dropped and the
      // action keeps the string.
      std::vector<InputProcessor> procs;
      if (!InputProcessor::ParseList(processors, procs, &why)) return fail(aw, why);
      InputAction& action = map.AddAction(an, t, expected, id);
      action.SetProcessors(processors);
    }

    const json& bindings = m.contains("bindings") ? m["bindings"] : empty;
    if (!bindings.is_array()) return fail(where, "\"bindings\" is not a list");
    // Carried from one binding to the next. For example, "1DAxis" at binding 0 sets {"negative",
    // "positive"}, parts at 1 and 2 pass, a plain binding at 3 clears the list, and a part at 4
    // then fails.
    std::vector<std::string> parts;  // part names the open composite accepts
    for (size_t bi = 0; bi < bindings.size(); ++bi) {
      const json& j = bindings[bi];
      const std::string bw = fmt::format("{0}, binding {1}", where, bi);
      if (!j.is_object()) return fail(bw, "not an object");
      InputBinding b;
      if (!GetString(j, "name", b.name, false, why) || !GetString(j, "id", b.id, false, why) ||
          !GetString(j, "path", b.path, false, why) ||
          !GetString(j, "interactions", b.interactions, false, why) ||
          !GetString(j, "processors", b.processors, false, why) ||
          !GetString(j, "groups", b.groups, false, why) || !GetString(j, "action", b.action, false, why) ||
          !GetBool(j, "isComposite", b.isComposite, why) ||
          !GetBool(j, "isPartOfComposite", b.isPartOfComposite, why)) {
        return fail(bw, why);
      }
      if (b.isComposite && b.isPartOfComposite) return fail(bw, "both a composite and a part");
      if (!b.interactions.empty()) return fail(bw, "interactions are not supported");
      std::vector<InputProcessor> procs;
      if (!InputProcessor::ParseList(b.processors, procs, &why)) return fail(bw, why);
      if (b.isPartOfComposite) {
        if (parts.empty()) return fail(bw, "a composite part without a composite before it");
        // Accepted names stay in the list, so a part may occur more than once, giving one
        // direction several keys, and no part is obligatory.
        if (std::find(parts.begin(), parts.end(), b.name) == parts.end()) {
          return fail(bw, fmt::format("\"{0}\" is not a part of this composite", b.name));
        }
      } else {
        // Any binding that is not a part closes the open composite. This has to come before
        // CompositeParts below, which fills the list for a new one.
        parts.clear();
        if (!b.action.empty() && !map.FindAction(b.action)) {
          return fail(bw, fmt::format("unknown action \"{0}\"", b.action));
        }
      }
      // A composite's path holds its type name rather than a control, so it is not passed to
      // CheckPath. Parts and simple bindings are, unless their path is empty.
      if (b.isComposite) {
        if (!CompositeParts(b.path, parts)) return fail(bw, fmt::format("unknown composite \"{0}\"", b.path));
      } else if (!b.path.empty() && !CheckPath(probe, b.path, why)) {
        return fail(bw, why);
      }
      // Bindings are added in text order, which matters because parts belong to the composite
      // before them by position alone.
      map.AddBinding(std::move(b));
    }
  }

  const json& schemes = doc.contains("controlSchemes") ? doc["controlSchemes"] : empty;
  if (!schemes.is_array()) return fail("", "\"controlSchemes\" is not a list");
  for (size_t si = 0; si < schemes.size(); ++si) {
    const json& s = schemes[si];
    const std::string sw = fmt::format("control scheme {0}", si);
    if (!s.is_object()) return fail(sw, "not an object");
    InputControlScheme scheme;
    if (!GetString(s, "name", scheme.name, true, why) ||
        !GetString(s, "bindingGroup", scheme.bindingGroup, false, why)) {
      return fail(sw, why);
    }
    const json& devs = s.contains("devices") ? s["devices"] : empty;
    if (!devs.is_array()) return fail(sw, "\"devices\" is not a list");
    for (const json& d : devs) {
      DeviceRequirement r;
      // The object test comes first so that no key is looked up in a non-object.
      if (!d.is_object() || !GetString(d, "devicePath", r.controlPath, true, why) ||
          !GetBool(d, "isOptional", r.isOptional, why) || !GetBool(d, "isOR", r.isOR, why)) {
        // An empty `why` identifies the non-object case, as that test writes no message. This
        // relies on the helpers leaving `why` alone when they succeed.
        return fail(sw, why.empty() ? "a device entry is not an object" : why);
      }
      ControlPath p;
      // Only the syntax is checked, as a requirement may name a whole device such as "<Gamepad>",
      // which CheckPath would refuse.
      if (!ControlPath::Parse(r.controlPath, p, &why)) return fail(sw, why);
      scheme.deviceRequirements.push_back(std::move(r));
    }
    asset->AddControlScheme(std::move(scheme));
  }
  return asset;
}

}  // namespace wf
