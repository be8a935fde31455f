/*
 * Turns the JSON text of a bank into event descriptions. ParseBank checks the outer structure and
 * runs ParseEvent on each entry, collecting good events in one list and one error line per bad
 * event in another. ParseEvent works in a fixed order: the path first, since it prefixes later
 * errors, then the scalar settings, then the parameters, and last the voice, whose inputs are
 * matched against the parameters already read.
 */
#include "platform/audio/bank.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/audio/voices.h"

namespace wf {

int EventDesc::FindParameter(ParameterId pid) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].id == pid) return static_cast<int>(i);
  return -1;
}

int EventDesc::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

// An absent key counts as success and leaves value untouched, so callers put the default there
// beforehand. Only a present key of the wrong type or a non-finite number fails.
bool ReadNumber(const nlohmann::json& j, const char* key, float& value, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  value = it->get<float>();
  return true;
}

bool ParseEvent(const nlohmann::json& e, const std::string& baseDir, EventDesc& d, std::string& error) {
  if (!e.is_object()) {
    error = "an event must be an object";
    return false;
  }
  auto pathIt = e.find("path");
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  if (pathIt == e.end() || !pathIt->is_string() || pathIt->get<std::string>().rfind("event:/", 0) != 0) {
    error = "an event needs a \"path\" starting with \"event:/\"";
    return false;
  }
  d.path = pathIt->get<std::string>();
  // Later failures append to this prefix, so error is non-empty from here on even while all goes
  // well; it is cleared just before the successful return.
  error = d.path + ": ";
  std::string why;
  if (auto it = e.find("id"); it != e.end()) {
    if (!it->is_string() || !EventId::Parse(it->get<std::string>(), d.id) || d.id.IsNull()) {
      error += "\"id\" must be a non-zero GUID like {01234567-89ab-cdef-0123-456789abcdef}";
      return false;
    }
  } else {
    d.id = EventId::FromPath(d.path);
  }
  if (!ReadNumber(e, "volume", d.volume, why) || !ReadNumber(e, "minDistance", d.minDistance, why) ||
      !ReadNumber(e, "maxDistance", d.maxDistance, why) || !ReadNumber(e, "fadeOut", d.fadeOut, why)) {
    error += why;
    return false;
  }
  // Defaults take part in this check: an event that sets only maxDistance to 1 fails, because
  // minDistance is still 2.
  if (d.volume < 0.0f || d.volume > 4.0f || d.minDistance <= 0.0f || d.maxDistance <= d.minDistance ||
      d.fadeOut < 0.0f) {
    error += "needs volume 0..4, 0 < minDistance < maxDistance and fadeOut >= 0";
    return false;
  }
  if (auto it = e.find("spatial"); it != e.end()) {
    if (!it->is_boolean()) {
      error += "\"spatial\" must be true or false";
      return false;
    }
    d.spatial = it->get<bool>();
  }
  if (auto it = e.find("parameters"); it != e.end()) {
    if (!it->is_array()) {
      error += "\"parameters\" must be a list";
      return false;
    }
    for (const auto& p : *it) {
      ParameterDescription pd;
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
          p["name"].get<std::string>().empty()) {
        error += "each parameter needs a \"name\"";
        return false;
      }
      pd.name = p["name"].get<std::string>();
      if (!ReadNumber(p, "min", pd.minimum, why) || !ReadNumber(p, "max", pd.maximum, why) ||
          !ReadNumber(p, "glide", pd.glide, why)) {
        error += pd.name + ": " + why;
        return false;
      }
      // Without a "default" key the parameter rests at its minimum: min 800 and max 7000 give 800,
      // not the struct's 0, which would fail the range check below.
      pd.defaultValue = pd.minimum;
      if (!ReadNumber(p, "default", pd.defaultValue, why)) {
        error += pd.name + ": " + why;
        return false;
      }
      if (pd.maximum < pd.minimum || pd.defaultValue < pd.minimum || pd.defaultValue > pd.maximum ||
          pd.glide < 0.0f) {
        error += "parameter \"" + pd.name + "\" needs min <= default <= max and glide >= 0";
        return false;
      }
      // The new parameter is not in the list yet, so a hit here means an earlier entry has the
      // same name.
      if (d.FindParameter(pd.name) >= 0) {
        error += "parameter \"" + pd.name + "\" is listed twice";
        return false;
      }
      pd.id = ParameterId::FromName(pd.name);
      d.parameters.push_back(std::move(pd));
    }
  }
  auto voiceIt = e.find("voice");
  if (voiceIt == e.end()) {
    error += "needs a \"voice\"";
    return false;
  }
  d.voice = MakeVoiceSpec(*voiceIt, baseDir, why);
  if (!d.voice) {
    error += why;
    return false;
  }
  d.oneShot = d.voice->OneShot();
  // Keeps the order of the voice's inputs. An engine voice takes RPM and Load; if the event lists
  // only Load, the result is {-1, 0}.
  for (const auto& input : d.voice->Inputs()) d.voiceInputs.push_back(d.FindParameter(input));
  error.clear();
  return true;
}

}  // namespace

bool ParseBank(std::string_view text, const std::string& baseDir,
               std::vector<std::shared_ptr<const EventDesc>>& out, std::vector<std::string>& errors) {
  // The final false turns exceptions off, so bad JSON comes back as a discarded value instead of a
  // throw.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    errors.push_back("not valid JSON");
    return false;
  }
  if (!j.is_object() || !j.contains("events") || !j["events"].is_array()) {
    errors.push_back("a bank needs an \"events\" list");
    return false;
  }
  std::string bankName;
  if (auto it = j.find("bank"); it != j.end() && it->is_string()) bankName = it->get<std::string>();
  for (const auto& e : j["events"]) {
    auto d = std::make_shared<EventDesc>();
    d->bank = bankName;
    std::string error;
    // A failed event is dropped along with whatever was filled in so far, and the loop goes on to
    // the next one.
    if (ParseEvent(e, baseDir, *d, error))
      out.push_back(std::move(d));
    else
      errors.push_back(error);
  }
  return true;
}

}  // namespace wf
