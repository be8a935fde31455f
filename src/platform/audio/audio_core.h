// The audio event system without the scene: banks, event descriptions, event instances and
// the mixer. The AudioSystem subsystem wraps one AudioCore and feeds it the listener and
// emitter positions each frame; tools (the audition) and tests use an AudioCore directly.
//
// Handles (EventDescription, EventInstance) are small values that stay safe when what they
// name is gone: a freed instance or a destroyed core makes their calls return InvalidHandle.
//
// The mixer renders stereo float at SampleRate(). Every change a caller makes is smoothed:
// gains (volume, distance, panning, start, stop) ramp linearly over each 64-frame block,
// parameters glide with their authored time constant, and a stop fades out, so nothing clicks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_types.h"
#include "platform/audio/bank.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace wf {

class AudioCore;
class EventInstance;

/// A loaded event: its path, id, parameters and how to make instances of it.
class EventDescription {
 public:
  EventDescription() = default;
  bool IsValid() const { return desc_ != nullptr; }
  const std::string& Path() const;
  EventId Id() const;
  /// True for events that end by themselves (impacts); false for loops (engine, tyres).
  bool IsOneShot() const;
  int ParameterCount() const;
  /// Parameter by index; nullptr when out of range.
  const ParameterDescription* Parameter(int index) const;
  AudioResult GetParameterDescriptionByName(std::string_view name, ParameterDescription& out) const;
  AudioResult GetParameterIdByName(std::string_view name, ParameterId& out) const;
  /// Makes a new instance (stopped until Start). EventNotFound-free: the description exists.
  AudioResult CreateInstance(EventInstance& out) const;

  const EventDesc* Desc() const { return desc_.get(); }

 private:
  friend class AudioCore;
  std::weak_ptr<AudioCore> core_;
  std::shared_ptr<const EventDesc> desc_;
};

/// One playing (or ready to play) occurrence of an event.
class EventInstance {
 public:
  EventInstance() = default;
  /// False once released and finished, or never created.
  bool IsValid() const;
  AudioResult Start();
  AudioResult Stop(StopMode mode = StopMode::AllowFadeout);
  /// The instance frees itself once stopped (or, for a one-shot, once it has finished).
  /// The handle is invalid for further calls straight away.
  AudioResult Release();
  AudioResult GetPlaybackState(PlaybackState& out) const;
  /// Playing, not stopping.
  bool IsPlaying() const;
  /// Linear gain, 0..4 (1 is the event's authored level).
  AudioResult SetVolume(float volume);
  AudioResult GetVolume(float& out) const;
  /// World position, metres. An instance without one is heard at the listener.
  AudioResult Set3DAttributes(const Vec3& position);
  /// Sets a parameter (clamped to its range); ParameterNotFound when the event has none.
  AudioResult SetParameterByID(ParameterId id, float value);
  AudioResult SetParameterByName(std::string_view name, float value);
  /// The value last set (the target, not the gliding value).
  AudioResult GetParameterByID(ParameterId id, float& out) const;
  AudioResult GetDescription(EventDescription& out) const;

  bool operator==(const EventInstance& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }

 private:
  friend class AudioCore;
  /// The mixer while it exists. The mixer and its handles live on the main thread only, so a
  /// call needs to know that the mixer is still there but not to hold it: a check of the weak
  /// pointer instead of an atomic lock and release per call (emitters make several per frame).
  AudioCore* Core() const { return core_.expired() ? nullptr : coreRaw_; }
  std::weak_ptr<AudioCore> core_;
  AudioCore* coreRaw_ = nullptr;
  uint32_t slot_ = 0, gen_ = 0;
};

class AudioCore : public std::enable_shared_from_this<AudioCore> {
 public:
  /// Off when nobody hears the mix (no sound device): no voice is synthesised, instances only
  /// live out their fades and lengths.
  void SetSynthesis(bool on) { synthesize_ = on; }
  bool Synthesis() const { return synthesize_; }
  static constexpr int kBlock = 64;

  static std::shared_ptr<AudioCore> Create(int sampleRate = 48000);
  ~AudioCore();
  AudioCore(const AudioCore&) = delete;
  AudioCore& operator=(const AudioCore&) = delete;

  int SampleRate() const { return rate_; }

  /// Loads every *.json bank in a folder (sorted by name). Problems are logged with the file;
  /// returns the number of events loaded.
  int LoadBanksFrom(const std::string& folder);
  /// One bank file; false (and one logged error) when it cannot be read at all.
  bool LoadBankFile(const std::string& file);
  /// A bank from text; `name` names it in messages, `baseDir` resolves sample files.
  bool LoadBankText(std::string_view text, const std::string& name, const std::string& baseDir = "");
  /// Paths of all loaded events, sorted.
  std::vector<std::string> EventPaths() const;

  AudioResult GetEvent(std::string_view path, EventDescription& out);
  AudioResult GetEventById(const EventId& id, EventDescription& out);
  /// Path to id; EventNotFound for unknown paths.
  AudioResult LookupId(std::string_view path, EventId& out) const;

  /// Creates, places, starts and releases an instance. EventNotFound for unknown events.
  AudioResult PlayOneShot(std::string_view path, const Vec3& position, float volume = 1.0f);
  AudioResult PlayOneShot(const EventId& id, const Vec3& position, float volume = 1.0f);

  /// The ear: world position and rotation (its right is +x, forward +z).
  void SetListener(const Vec3& position, const Quat& rotation);
  /// Linear gain applied to everything, 0..2, ramped. The one place the game's volume
  /// settings go, with the bank volumes below.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return masterTarget_; }
  /// Linear gain, 0..2, of every event of one bank ("Vehicle", "Collisions"): the mix's
  /// groups. Banks never set play at 1. Ramped like any gain change.
  void SetBankVolume(std::string_view bank, float volume);
  float BankVolume(std::string_view bank) const;
  /// A paused mix fades out within one block, then stands still: no voice moves on, so
  /// every sound carries on from where it was when the pause ends.
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  /// Full-scale headroom the mix is held under: however many loud events sound at once, no
  /// sample of the output reaches this level (the limiter pulls the whole mix down at once and
  /// lets it back up over a fraction of a second).
  static constexpr float kCeiling = 0.89f;  // about -1 dBFS
  /// Gain the limiter applies now, 0..1 (1 when the mix is under the ceiling).
  float LimiterGain() const { return limiterGain_; }
  void StopAll(StopMode mode);

  /// Renders interleaved stereo frames (overwrites `out`, 2 * frames floats).
  void Render(float* out, int frames);
  /// Frames rendered since creation.
  int64_t FramesRendered() const { return framesRendered_; }

  /// Instances that exist (created and not yet freed).
  int LiveInstances() const;
  /// Instances producing sound (playing or fading out).
  int SoundingInstances() const;

 private:
  bool synthesize_ = true;
  friend class EventInstance;
  friend class EventDescription;
  struct Slot;
  explicit AudioCore(int sampleRate);

  void AddEvents(std::vector<std::shared_ptr<const EventDesc>>& events, const std::string& bankName);
  EventDescription MakeDescription(std::shared_ptr<const EventDesc> d);
  AudioResult NewInstance(const std::shared_ptr<const EventDesc>& d, EventInstance& out);
  Slot* Find(uint32_t slot, uint32_t gen);
  const Slot* Find(uint32_t slot, uint32_t gen) const;
  void StartSlot(Slot& s);
  void StopSlot(Slot& s, StopMode mode);
  void FreeSlot(uint32_t index);
  void RenderBlock(float* out, int frames);
  /// The output limiter, on one rendered block.
  void Limit(float* out, int frames, float blockSeconds);
  void AdvanceUnheard(int frames);

  int rate_;
  std::vector<std::shared_ptr<const EventDesc>> events_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  Vec3 listenerPos_;
  Quat listenerRot_;
  float masterTarget_ = 1.0f, masterCurrent_ = 1.0f;
  float limiterGain_ = 1.0f;
  bool paused_ = false;
  std::vector<std::pair<std::string, float>> bankVolumes_;
  uint32_t seedCounter_ = 0;
  int64_t framesRendered_ = 0;
  std::vector<float> voiceBuf_, busBuf_;
};

}  // namespace wf
