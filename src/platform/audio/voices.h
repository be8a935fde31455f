// Procedural voices: the sound generators behind events. A bank names a voice kind and its
// settings; each event instance gets its own Voice, fed with the event's parameter values.
//
// Kinds and the parameters they read (by name, from the event's parameters):
//   engine    "RPM", "Load"      firing pulses at rpm/60 * cylinders/2, load brightens
//   tyres     "Slip", "Speed"    rolling noise per surface, squeal on grippy surfaces
//   scrape    "Speed", "Time"    metal grinding that fades as "Time" reaches its fade time
//   impact    (one-shot volume)  light knock .. heavy crunch by strength
//   glass     (one-shot)         crack and falling shards; small sizes are lamps
//   backfire  (one-shot)         exhaust pop
//   sample    "Pitch"            WAV playback, looping or once
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wf {

struct VoiceStart {
  float sampleRate = 48000.0f;
  /// Seed of the voice's noise, so renders are reproducible.
  uint32_t seed = 1;
  /// The instance volume when it started (one-shots: how hard the hit was), 0..1.
  float strength = 1.0f;
};

class Voice {
 public:
  virtual ~Voice() = default;
  /// Overwrites out[0..frames) with mono samples. `inputs` holds the current value of each
  /// input of the voice's kind, in the order of VoiceSpec::Inputs().
  virtual void Render(float* out, int frames, const float* inputs) = 0;
  /// True once a one-shot has nothing more to say; looping voices never finish.
  virtual bool Finished() const { return false; }
  /// Moves on by `frames` as Render would when nobody hears the samples, so that a one-shot
  /// still finishes on the same frame. This default renders them into a scratch buffer; voices
  /// that can count their way forward do so instead.
  virtual void Skip(int frames, const float* inputs);
};

/// The authored settings of one voice kind; makes the voices of an event's instances.
class VoiceSpec {
 public:
  virtual ~VoiceSpec() = default;
  virtual std::unique_ptr<Voice> Create(const VoiceStart& start) const = 0;
  const std::string& Kind() const { return kind_; }
  /// Parameter names the voice reads, and their values when the event lacks them.
  const std::vector<std::string>& Inputs() const { return inputs_; }
  const std::vector<float>& InputDefaults() const { return defaults_; }
  bool OneShot() const { return oneShot_; }

 protected:
  std::string kind_;
  std::vector<std::string> inputs_;
  std::vector<float> defaults_;
  bool oneShot_ = false;
};

/// Builds the voice settings from a bank's "voice" object; nullptr with `error` set when the kind is
/// unknown or a setting is malformed. `baseDir` resolves sample file names.
std::shared_ptr<const VoiceSpec> MakeVoiceSpec(const nlohmann::json& voice, const std::string& baseDir,
                                               std::string& error);

namespace voices {
// One builder per kind, used by MakeVoiceSpec.
std::shared_ptr<const VoiceSpec> MakeEngine(const nlohmann::json& j, std::string& error);
std::shared_ptr<const VoiceSpec> MakeTyres(const nlohmann::json& j, std::string& error);
std::shared_ptr<const VoiceSpec> MakeScrape(const nlohmann::json& j, std::string& error);
std::shared_ptr<const VoiceSpec> MakeImpact(const nlohmann::json& j, std::string& error);
std::shared_ptr<const VoiceSpec> MakeGlass(const nlohmann::json& j, std::string& error);
std::shared_ptr<const VoiceSpec> MakeBackfire(const nlohmann::json& j, std::string& error);
std::shared_ptr<const VoiceSpec> MakeSample(const nlohmann::json& j, const std::string& baseDir,
                                            std::string& error);
/// Reads a number setting; keeps `value` when absent, false (with `error`) when not a number.
bool ReadSetting(const nlohmann::json& j, const char* key, float& value, std::string& error);
}  // namespace voices

}  // namespace wf
