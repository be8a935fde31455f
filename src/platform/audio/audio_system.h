// The audio subsystem: one per engine, found with engine.Get<AudioSystem>(). It loads the
// banks under <contentDir>/audio/, keeps the listener and the emitters of the scene, and at
// the end of every frame renders that frame's audio to its output:
//
//   - a sound device in a windowed run (or silence, with one warning, when none opens),
//   - silence in a headless run, unless UseWavFile() (or SetAudioOutputToWavFile) asks for
//     a WAV file of what would have been heard, rendered in step with the frame clock.
//
// Lookups answer EventNotFound for paths and ids no bank holds; callers log that.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_core.h"
#include "platform/scene/engine.h"
#include "platform/scene/ref.h"

namespace wf {

class AudioEmitter;
class AudioListener;
class AudioOutput;
class MemoryOutput;

struct AudioSystemOptions {
  int sampleRate = 48000;
  /// Folder of the banks; empty means <contentDir>/audio.
  std::string bankDir;
  /// Open the sound device even in a headless run (never in tests).
  bool deviceWhenHeadless = false;
};

class AudioSystem final : public Subsystem {
 public:
  explicit AudioSystem(Engine& engine, AudioSystemOptions options = {});
  ~AudioSystem() override;

  AudioCore& Core() { return *core_; }

  AudioResult GetEvent(std::string_view path, EventDescription& out) { return core_->GetEvent(path, out); }
  AudioResult GetEventById(const EventId& id, EventDescription& out) { return core_->GetEventById(id, out); }
  AudioResult LookupId(std::string_view path, EventId& out) const { return core_->LookupId(path, out); }
  /// One-shot at a world position: created, placed, given the volume, started and released.
  AudioResult PlayOneShot(std::string_view path, const Vec3& position, float volume = 1.0f) {
    return core_->PlayOneShot(path, position, volume);
  }
  AudioResult PlayOneShot(const EventId& id, const Vec3& position, float volume = 1.0f) {
    return core_->PlayOneShot(id, position, volume);
  }

  /// 0..2, ramped (no click).
  void SetMasterVolume(float volume) { core_->SetMasterVolume(volume); }
  float MasterVolume() const { return core_->MasterVolume(); }
  /// 0..2: the gain of one bank's events ("Vehicle" for engines, "Collisions", "Tyres").
  void SetBankVolume(std::string_view bank, float volume) { core_->SetBankVolume(bank, volume); }
  float BankVolume(std::string_view bank) const { return core_->BankVolume(bank); }

  /// Renders from now on into a WAV file; false (one error logged) when it cannot be written.
  bool UseWavFile(const std::string& path);
  /// Renders from now on into memory (tests read MemoryOutput::samples).
  MemoryOutput& UseMemoryOutput();
  void UseSilentOutput();
  /// "sdl", "silent", "wav" or "memory".
  const char* OutputName() const;

  /// The listener the mix is heard from: the one enabled last that is still enabled.
  AudioListener* ActiveListener() const;

  /// The mix goes on while game time stands still (a replay showing the past with its sound);
  /// off, a paused game is silent.
  void SetHeardWhilePaused(bool on) { heardWhilePaused_ = on; }
  bool HeardWhilePaused() const { return heardWhilePaused_; }

  void EndFrame() override;

  // Used by the components.
  void AddEmitter(AudioEmitter& e);
  void AddListener(AudioListener& l);
  void RemoveListener(AudioListener& l);

 private:
  Engine& engine_;
  std::shared_ptr<AudioCore> core_;
  std::unique_ptr<AudioOutput> output_;
  std::vector<Ref<AudioEmitter>> emitters_;
  std::vector<Ref<AudioListener>> listeners_;
  std::vector<float> buffer_;
  bool heardWhilePaused_ = false;
};

/// Switches the engine's audio to a WAV file (adding the audio subsystem if it has none), for
/// headless runs that record what would have been heard. False, with one error logged, when
/// the file cannot be written.
bool SetAudioOutputToWavFile(Engine& engine, const std::string& path);

}  // namespace wf
