/*
 * Checks car.json values one by one and copies them into a UserCarConfig, stopping at the first
 * bad one with a message that names the field. ParseUserCarConfig resets the output, checks the
 * top-level fields and that the nested sections are objects, then hands each section to its own
 * reader. A missing key is no error and leaves its field unset. After a failure the output may
 * still hold the values read so far, so callers must not use it.
 */
#include "session/user_car_config.h"

#include <fmt/format.h>

#include <cmath>

namespace wf {
namespace {

using nlohmann::json;

// Leaves `out` untouched when the key is absent, but a key present with null is refused as not a
// number. The limits are tested on the double, before it is narrowed to float: a mass of 49.9 is
// refused, 50 passes. `where` only prefixes the name in the message, as in "engine.maxRpm".
bool Number(const json& j, const char* key, float lo, float hi, std::optional<float>& out, std::string& why,
            const std::string& where = "") {
  if (!j.contains(key)) return true;
  const json& v = j[key];
  const std::string name = "\"" + where + key + "\"";
  if (!v.is_number() || !std::isfinite(v.get<double>())) {
    why = name + " must be a number";
    return false;
  }
  const double d = v.get<double>();
  if (d < lo || d > hi) {
    why = fmt::format("{} must be from {:g} to {:g}", name, lo, hi);
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

// Appends in file order and keeps duplicates; an empty list passes and adds nothing.
bool Strings(const json& j, const char* key, std::vector<std::string>& out, std::string& why) {
  if (!j.contains(key)) return true;
  const json& v = j[key];
  if (!v.is_array()) {
    why = std::string("\"") + key + "\" must be a list of names";
    return false;
  }
  for (const json& e : v) {
    if (!e.is_string() || e.get<std::string>().empty()) {
      why = std::string("\"") + key + "\" must be a list of names";
      return false;
    }
    out.push_back(e.get<std::string>());
  }
  return true;
}

// Lets an absent key pass. contains() is false on anything but an object, so without this check
// "engine": 5 would be skipped in silence.
bool Object(const json& j, const char* key, std::string& why) {
  if (!j.contains(key) || j[key].is_object()) return true;
  why = std::string("\"") + key + "\" must be an object";
  return false;
}

bool Engine(const json& e, UserCarConfig& out, std::string& why) {
  if (!Number(e, "maxTorque", 1, 100000, out.maxTorque, why, "engine.") ||
      !Number(e, "maxRpm", 1000, 30000, out.maxRpm, why, "engine."))
    return false;
  if (!e.contains("torqueCurve")) return true;
  const json& c = e["torqueCurve"];
  const char* shape = "\"engine.torqueCurve\" must be a list of [rpm, share] pairs with rising rpm";
  if (!c.is_array() || c.size() < 2) {
    why = shape;
    return false;
  }
  for (const json& p : c) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
      why = shape;
      return false;
    }
    const float rpm = p[0].get<float>(), share = p[1].get<float>();
    // A huge double can become infinite as a float, hence the finite test after the conversion.
    // Each rpm is compared with the last point stored, so [[1000, 0.6], [1000, 0.8]] fails at the
    // second pair. The curve must therefore be empty on entry.
    if (!std::isfinite(rpm) || !std::isfinite(share) || rpm < 0 || share < 0 || share > 2 ||
        (!out.torqueCurve.empty() && rpm <= out.torqueCurve.back().first)) {
      why = shape;
      return false;
    }
    out.torqueCurve.emplace_back(rpm, share);
  }
  return true;
}

bool Gearbox(const json& g, UserCarConfig& out, std::string& why) {
  if (!Number(g, "final", 0.5f, 20, out.finalRatio, why, "gearbox.")) return false;
  if (g.contains("automatic")) {
    if (!g["automatic"].is_boolean()) {
      why = "\"gearbox.automatic\" must be true or false";
      return false;
    }
    out.automatic = g["automatic"].get<bool>();
  }
  if (!g.contains("ratios")) return true;
  const json& r = g["ratios"];
  const char* shape = "\"gearbox.ratios\" must be a list of 1 to 12 positive numbers";
  if (!r.is_array() || r.empty() || r.size() > 12) {
    why = shape;
    return false;
  }
  for (const json& v : r) {
    // Both bounds are exclusive: 0 and 50 are refused, 49.9 passes.
    if (!v.is_number() || !(v.get<double>() > 0) || !(v.get<double>() < 50)) {
      why = shape;
      return false;
    }
    out.gearRatios.push_back(v.get<float>());
  }
  return true;
}

bool Lamps(const json& l, UserCarConfig& out, std::string& why) {
  for (const auto& [kind, v] : l.items()) {
    if (kind != "head" && kind != "tail" && kind != "brake" && kind != "indicator" && kind != "reverse") {
      why = "\"lampColours\" has no lamp kind \"" + kind + "\" (head, tail, brake, indicator, reverse)";
      return false;
    }
    std::array<float, 3> rgb{};
    bool ok = v.is_array() && v.size() == 3;
    // `ok` guards the indexing, so a value that is not a three-item array is never indexed, and
    // the first bad component ends the loop.
    for (size_t i = 0; ok && i < 3; ++i) {
      ok = v[i].is_number() && v[i].get<double>() >= 0 && v[i].get<double>() <= 1;
      if (ok) rgb[i] = v[i].get<float>();
    }
    if (!ok) {
      why = "\"lampColours." + kind + "\" must be [red, green, blue] from 0 to 1";
      return false;
    }
    out.lampColours.emplace_back(kind, rgb);
  }
  return true;
}

}  // namespace

bool ParseUserCarConfig(const json& j, UserCarConfig& out, std::string& why) {
  // The list readers append, so a reused object would otherwise mix in entries from an earlier
  // parse.
  out = UserCarConfig{};
  if (!j.is_object()) {
    why = "must hold one JSON object";
    return false;
  }
  if (!Number(j, "mass", 50, 100000, out.mass, why) || !Number(j, "tyreGrip", 0.1f, 5, out.tyreGrip, why) ||
      !Object(j, "engine", why) || !Object(j, "gearbox", why) || !Object(j, "lampColours", why) ||
      !Strings(j, "driveAxles", out.driveAxles, why) || !Strings(j, "steerAxles", out.steerAxles, why) ||
      !Strings(j, "paintSlots", out.paintSlots, why) || !Strings(j, "rimPaintSlots", out.rimPaintSlots, why))
    return false;
  if (j.contains("engine") && !Engine(j["engine"], out, why)) return false;
  if (j.contains("gearbox") && !Gearbox(j["gearbox"], out, why)) return false;
  if (j.contains("lampColours") && !Lamps(j["lampColours"], out, why)) return false;
  return true;
}

}  // namespace wf
