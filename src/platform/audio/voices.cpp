/*
 * Turns a bank's voice object into a spec and holds the helpers that voices share. MakeVoiceSpec
 * checks only the object and its "kind", then hands over to that kind's builder, which reports
 * through the same error string. Of the builders, only the sample one receives baseDir.
 */
#include "platform/audio/voices.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace wf {

void Voice::Skip(int frames, const float* inputs) {
  static thread_local std::vector<float> scratch;
  // The buffer only grows and serves all voices skipped on this thread; its contents mean nothing
  // between calls.
  if (scratch.size() < static_cast<size_t>(frames)) scratch.resize(static_cast<size_t>(frames));
  Render(scratch.data(), frames, inputs);
}

namespace voices {

bool ReadSetting(const nlohmann::json& j, const char* key, float& value, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  // On failure value is left as it was, and an absent key counts as success, so callers preload
  // their defaults.
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    error = std::string("voice setting \"") + key + "\" must be a number";
    return false;
  }
  value = it->get<float>();
  return true;
}

}  // namespace voices

std::shared_ptr<const VoiceSpec> MakeVoiceSpec(const nlohmann::json& voice, const std::string& baseDir,
                                               std::string& error) {
  if (!voice.is_object()) {
    error = "\"voice\" must be an object";
    return nullptr;
  }
  auto kindIt = voice.find("kind");
  if (kindIt == voice.end() || !kindIt->is_string()) {
    error = "voice without a \"kind\"";
    return nullptr;
  }
  const std::string kind = kindIt->get<std::string>();
  if (kind == "engine") return voices::MakeEngine(voice, error);
  if (kind == "tyres") return voices::MakeTyres(voice, error);
  if (kind == "scrape") return voices::MakeScrape(voice, error);
  if (kind == "impact") return voices::MakeImpact(voice, error);
  if (kind == "glass") return voices::MakeGlass(voice, error);
  if (kind == "backfire") return voices::MakeBackfire(voice, error);
  if (kind == "sample") return voices::MakeSample(voice, baseDir, error);
  error = "unknown voice kind \"" + kind + "\"";
  return nullptr;
}

}  // namespace wf
