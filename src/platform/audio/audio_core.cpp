/*
 * Turns loaded event descriptions into playing instances and mixes them into interleaved stereo,
 * block by block. Handles given to callers hold only a slot index and a generation, and each call
 * through them looks the slot up again, so a handle to a freed slot fails instead of reaching its
 * next user. The control calls mostly set targets (parameters, fades, volumes), and Render moves
 * the current values towards them. A slot goes from Created to Playing, perhaps Stopping, then
 * Stopped, and returns to the free list once it has been released and is silent.
 */
#include "platform/audio/audio_core.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/audio/voices.h"
#include "platform/log/log.h"

namespace wf {

namespace {
/// Shortest ramp of any gain change: long enough to hide steps, short enough to feel instant.
constexpr float kMinRamp = 0.004f;
// Fade-in time of a fresh start. The fade is stepped once per block and the gain ramps across that
// block, so the audible attack is at least one block long.
constexpr float kAttack = 0.002f;

// Created and Stopped are the silent states and hold no voice; Playing and Stopping are the ones
// the mixer visits.
enum class SlotState { Created, Playing, Stopping, Stopped };
}  // namespace

// One pooled instance. NewInstance and FreeSlot reset the whole struct and carry only the
// generation over, so a new field needs a default that suits a fresh instance.
struct AudioCore::Slot {
  // Counts the uses of this slot and skips 0, so a handle with generation 0 matches nothing.
  uint32_t gen = 1;
  bool used = false;
  // Set when the owner lets go. Find then refuses the slot, while the mixer plays it to its end
  // and frees it.
  bool released = false;
  SlotState state = SlotState::Created;
  std::shared_ptr<const EventDesc> desc;
  // Present only while Playing or Stopping; the mixing code dereferences it without a check in
  // those states.
  std::unique_ptr<Voice> voice;
  float volume = 1.0f;
  // Until a position is set, even a spatial event plays centred and without roll-off.
  bool positioned = false;
  Vec3 position;
  // target and current are indexed like the event's parameters, inputs like the voice's own
  // inputs; voiceInputs in the description maps the second to the first.
  std::vector<float> target, current, inputs;
  // Fade level from 0 to 1, kept apart from volume so that a stop or restart does not disturb what
  // the caller set.
  float fade = 0.0f, fadeTarget = 0.0f, fadeRate = 1.0f;  // fadeRate: units per second
  // The next block ramps from these, which keeps the gain continuous across block borders.
  float gainL = 0.0f, gainR = 0.0f;                       // gains applied at the end of the last block
  /// Per parameter, the share of the way to its target a block of glideSeconds covers.
  std::vector<float> glideK;
  // Block length that glideK was worked out for; -1 equals no real length, so the first block
  // fills the table.
  float glideSeconds = -1.0f;
};

// ---------------------------------------------------------------------------------------------
// EventDescription

static const std::string kEmpty;

const std::string& EventDescription::Path() const { return desc_ ? desc_->path : kEmpty; }
EventId EventDescription::Id() const { return desc_ ? desc_->id : EventId{}; }
bool EventDescription::IsOneShot() const { return desc_ && desc_->oneShot; }
int EventDescription::ParameterCount() const {
  return desc_ ? static_cast<int>(desc_->parameters.size()) : 0;
}
// The pointer leads into the event data shared with this description, so a bank that later
// replaces the event does not change what it points to.
const ParameterDescription* EventDescription::Parameter(int index) const {
  if (!desc_ || index < 0 || index >= ParameterCount()) return nullptr;
  return &desc_->parameters[index];
}

// The result is copied out, and out is left alone on any failure.
AudioResult EventDescription::GetParameterDescriptionByName(std::string_view name,
                                                            ParameterDescription& out) const {
  if (!desc_) return AudioResult::InvalidHandle;
  const int i = desc_->FindParameter(name);
  if (i < 0) return AudioResult::ParameterNotFound;
  out = desc_->parameters[i];
  return AudioResult::Ok;
}

AudioResult EventDescription::GetParameterIdByName(std::string_view name, ParameterId& out) const {
  ParameterDescription pd;
  const AudioResult r = GetParameterDescriptionByName(name, pd);
  if (r == AudioResult::Ok) out = pd.id;
  return r;
}

// The core is held weakly: a description can outlive it, and then creating an instance fails with
// InvalidHandle.
AudioResult EventDescription::CreateInstance(EventInstance& out) const {
  auto core = core_.lock();
  if (!core || !desc_) return AudioResult::InvalidHandle;
  return core->NewInstance(desc_, out);
}

// ---------------------------------------------------------------------------------------------
// EventInstance

bool EventInstance::IsValid() const {
  AudioCore* core = Core();
  return core && core->Find(slot_, gen_) != nullptr;
}

// Resolves the handle or returns InvalidHandle from the enclosing method. It declares core and the
// named slot in the caller's scope and expands to several statements, so it must stand alone at
// the top of a method that returns AudioResult, not under an if.
#define WF_INSTANCE_SLOT(var)                   \
  AudioCore* core = Core();                     \
  if (!core) return AudioResult::InvalidHandle; \
  auto* var = core->Find(slot_, gen_);          \
  if (!var) return AudioResult::InvalidHandle

AudioResult EventInstance::Start() {
  WF_INSTANCE_SLOT(s);
  core->StartSlot(*s);
  return AudioResult::Ok;
}

AudioResult EventInstance::Stop(StopMode mode) {
  WF_INSTANCE_SLOT(s);
  core->StopSlot(*s, mode);
  return AudioResult::Ok;
}

// A silent slot is freed here, as the mixer never visits it; a sounding one is left for the mixer
// to free. A loop has to be stopped before this call, because afterwards no handle reaches it and
// only StopAll does. The handle itself is invalid from here on.
AudioResult EventInstance::Release() {
  WF_INSTANCE_SLOT(s);
  s->released = true;
  if (s->state == SlotState::Created || s->state == SlotState::Stopped) core->FreeSlot(slot_);
  core_.reset();
  coreRaw_ = nullptr;
  return AudioResult::Ok;
}

AudioResult EventInstance::GetPlaybackState(PlaybackState& out) const {
  WF_INSTANCE_SLOT(s);
  // An instance that was never started reports Stopped too.
  out = s->state == SlotState::Playing    ? PlaybackState::Playing
        : s->state == SlotState::Stopping ? PlaybackState::Stopping
                                          : PlaybackState::Stopped;
  return AudioResult::Ok;
}

// False for an invalid handle and also during the fade-out, when the state is Stopping.
bool EventInstance::IsPlaying() const {
  PlaybackState st = PlaybackState::Stopped;
  return GetPlaybackState(st) == AudioResult::Ok && st == PlaybackState::Playing;
}

AudioResult EventInstance::SetVolume(float volume) {
  WF_INSTANCE_SLOT(s);
  // NaN would pass through clamp unchanged and end up in the mix, so it is turned away first.
  if (!std::isfinite(volume)) return AudioResult::InvalidParam;
  s->volume = std::clamp(volume, 0.0f, 4.0f);
  return AudioResult::Ok;
}

AudioResult EventInstance::GetVolume(float& out) const {
  WF_INSTANCE_SLOT(s);
  out = s->volume;
  return AudioResult::Ok;
}

AudioResult EventInstance::Set3DAttributes(const Vec3& position) {
  WF_INSTANCE_SLOT(s);
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    return AudioResult::InvalidParam;
  s->position = position;
  s->positioned = true;
  return AudioResult::Ok;
}

AudioResult EventInstance::SetParameterByID(ParameterId id, float value) {
  WF_INSTANCE_SLOT(s);
  const int i = s->desc->FindParameter(id);
  if (i < 0) return AudioResult::ParameterNotFound;
  if (!std::isfinite(value)) return AudioResult::InvalidParam;
  const auto& pd = s->desc->parameters[i];
  // Stored within the parameter's range; a playing voice then glides to it at the parameter's own
  // rate instead of jumping.
  s->target[i] = std::clamp(value, pd.minimum, pd.maximum);
  // Before the first block the value is taken as is: a voice starts at what it was given.
  if (s->state == SlotState::Created || s->state == SlotState::Stopped) s->current[i] = s->target[i];
  return AudioResult::Ok;
}

AudioResult EventInstance::SetParameterByName(std::string_view name, float value) {
  return SetParameterByID(ParameterId::FromName(name), value);
}

// Gives the value that was set (after clamping), not the gliding one the voice hears at the
// moment.
AudioResult EventInstance::GetParameterByID(ParameterId id, float& out) const {
  WF_INSTANCE_SLOT(s);
  const int i = s->desc->FindParameter(id);
  if (i < 0) return AudioResult::ParameterNotFound;
  out = s->target[i];
  return AudioResult::Ok;
}

AudioResult EventInstance::GetDescription(EventDescription& out) const {
  WF_INSTANCE_SLOT(s);
  out = core->MakeDescription(s->desc);
  return AudioResult::Ok;
}

#undef WF_INSTANCE_SLOT

// ---------------------------------------------------------------------------------------------
// AudioCore: banks and lookups

std::shared_ptr<AudioCore> AudioCore::Create(int sampleRate) {
  // The core must be owned by a shared_ptr, since MakeDescription and NewInstance hand out
  // weak_from_this.
  return std::shared_ptr<AudioCore>(new AudioCore(sampleRate));
}

// One mono block for the voice being rendered and one stereo block for the sum. RenderBlock relies
// on these sizes, so it must not be asked for more than kBlock frames.
AudioCore::AudioCore(int sampleRate) : rate_(std::clamp(sampleRate, 8000, 192000)) {
  voiceBuf_.resize(kBlock);
  busBuf_.resize(kBlock * 2);
}

// Defined here because Slot is a complete type only in this file, and destroying the slots needs
// that.
AudioCore::~AudioCore() = default;

// Returns how many events were added, not how many were read: a bank of three events of which one
// replaces an earlier event adds 2. A file that fails is logged and the others still load.
int AudioCore::LoadBanksFrom(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    log::Warning("[Audio] No bank folder at {0}; every event will be reported as not found", folder);
    return 0;
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path().string());
  // Directory order is unspecified, and a later bank overrides an earlier one; sorting makes the
  // winner depend on the file names alone.
  std::sort(files.begin(), files.end());
  const size_t before = events_.size();
  for (const auto& f : files) LoadBankFile(f);
  return static_cast<int>(events_.size() - before);
}

bool AudioCore::LoadBankFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log::Error("[Audio] Cannot read bank {0}", file);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string dir = std::filesystem::path(file).parent_path().string();
  return LoadBankText(ss.str(), file, dir);
}

bool AudioCore::LoadBankText(std::string_view text, const std::string& name, const std::string& baseDir) {
  std::vector<std::shared_ptr<const EventDesc>> events;
  std::vector<std::string> errors;
  // The parser can report errors and still succeed, so they are logged either way. On failure none
  // of the bank's events are added.
  const bool ok = ParseBank(text, baseDir, events, errors);
  for (const auto& e : errors) log::Error("[Audio] Bank {0}: {1}", name, e);
  if (!ok) return false;
  AddEvents(events, name);
  return true;
}

// Takes the pointers out of the given vector, which holds nulls afterwards. An event counts as the
// same if its path or its id matches. Instances already made keep the old description through
// their own shared pointer, so a replacement reaches only later lookups.
void AudioCore::AddEvents(std::vector<std::shared_ptr<const EventDesc>>& events,
                          const std::string& bankName) {
  for (auto& d : events) {
    auto same = std::find_if(events_.begin(), events_.end(),
                             [&](const auto& e) { return e->path == d->path || e->id == d->id; });
    if (same != events_.end()) {
      // A later bank overrides an earlier one: that is how players replace shipped sounds.
      log::Warning("[Audio] Bank {0}: {1} replaces an event loaded before", bankName, d->path);
      *same = std::move(d);
    } else {
      events_.push_back(std::move(d));
    }
  }
}

std::vector<std::string> AudioCore::EventPaths() const {
  std::vector<std::string> paths;
  for (const auto& e : events_) paths.push_back(e->path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

EventDescription AudioCore::MakeDescription(std::shared_ptr<const EventDesc> d) {
  EventDescription ed;
  ed.core_ = weak_from_this();
  ed.desc_ = std::move(d);
  return ed;
}

AudioResult AudioCore::GetEvent(std::string_view path, EventDescription& out) {
  if (path.empty()) return AudioResult::InvalidParam;
  for (const auto& e : events_)
    if (e->path == path) {
      out = MakeDescription(e);
      return AudioResult::Ok;
    }
  return AudioResult::EventNotFound;
}

AudioResult AudioCore::GetEventById(const EventId& id, EventDescription& out) {
  if (id.IsNull()) return AudioResult::InvalidParam;
  for (const auto& e : events_)
    if (e->id == id) {
      out = MakeDescription(e);
      return AudioResult::Ok;
    }
  return AudioResult::EventNotFound;
}

AudioResult AudioCore::LookupId(std::string_view path, EventId& out) const {
  for (const auto& e : events_)
    if (e->path == path) {
      out = e->id;
      return AudioResult::Ok;
    }
  return AudioResult::EventNotFound;
}

AudioResult AudioCore::PlayOneShot(std::string_view path, const Vec3& position, float volume) {
  EventId id;
  const AudioResult r = LookupId(path, id);
  if (r != AudioResult::Ok) return r;
  return PlayOneShot(id, position, volume);
}

// Position and volume go in before Start, because the voice takes its strength from the volume at
// that moment. Release then leaves the slot to the mixer. A non-finite position or volume is
// refused by its setter and the sound still plays, unpositioned or at volume 1.
AudioResult AudioCore::PlayOneShot(const EventId& id, const Vec3& position, float volume) {
  EventDescription d;
  AudioResult r = GetEventById(id, d);
  if (r != AudioResult::Ok) return r;
  EventInstance inst;
  if ((r = d.CreateInstance(inst)) != AudioResult::Ok) return r;
  inst.Set3DAttributes(position);
  inst.SetVolume(volume);
  inst.Start();
  return inst.Release();
}

// ---------------------------------------------------------------------------------------------
// AudioCore: instances

AudioResult AudioCore::NewInstance(const std::shared_ptr<const EventDesc>& d, EventInstance& out) {
  uint32_t index;
  // Freed slots are reused before the pool grows, so the pool gets no larger than the highest
  // number of instances alive at once.
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  // The generation must survive the reset, or old handles to this slot would match again.
  const uint32_t gen = s.gen;
  s = Slot{};
  s.gen = gen;
  s.used = true;
  s.desc = d;
  for (const auto& p : d->parameters) {
    s.target.push_back(p.defaultValue);
    s.current.push_back(p.defaultValue);
  }
  // Inputs that no parameter drives keep these defaults for the life of the instance.
  s.inputs = d->voice->InputDefaults();
  out.core_ = weak_from_this();
  out.coreRaw_ = this;
  out.slot_ = index;
  out.gen_ = gen;
  return AudioResult::Ok;
}

// Example: slot 3 is handed out with generation 1 and freed, which makes it 2; a handle still
// holding (3, 1) then finds nothing. The returned pointer is for use within one call and not for
// keeping.
AudioCore::Slot* AudioCore::Find(uint32_t slot, uint32_t gen) {
  if (slot >= slots_.size()) return nullptr;
  Slot& s = slots_[slot];
  return s.used && !s.released && s.gen == gen ? &s : nullptr;
}

const AudioCore::Slot* AudioCore::Find(uint32_t slot, uint32_t gen) const {
  // The non-const Find changes nothing, so casting const away here is harmless.
  return const_cast<AudioCore*>(this)->Find(slot, gen);
}

void AudioCore::StartSlot(Slot& s) {
  if (s.state == SlotState::Playing) return;  // already playing: nothing to restart
  if (s.state == SlotState::Stopping) {
    // Caught while fading out: fade back in from where it is, no restart, no click.
    s.state = SlotState::Playing;
    // From a fade of 0.4, at 250 units per second, full level is back after 2.4 ms.
    s.fadeTarget = 1.0f;
    s.fadeRate = 1.0f / kMinRamp;
    return;
  }
  VoiceStart vs;
  vs.sampleRate = static_cast<float>(rate_);
  // The counter moves on with each start, so two starts of the same event get different seeds.
  vs.seed = 0x2545F491u * ++seedCounter_ + 0x9E3779B9u;
  // Strength is fixed for this run; a later SetVolume changes only the mixing gain.
  vs.strength = s.volume;
  s.voice = s.desc->voice->Create(vs);
  // A new run begins at the set values, with no glide left over from the previous one.
  s.current = s.target;
  s.state = SlotState::Playing;
  s.fade = 0.0f;
  s.fadeTarget = 1.0f;
  s.fadeRate = 1.0f / kAttack;
  // Starting from zero gain makes the first block ramp up from silence.
  s.gainL = s.gainR = 0.0f;
}

void AudioCore::StopSlot(Slot& s, StopMode mode) {
  if (s.state != SlotState::Playing && s.state != SlotState::Stopping) {
    // Nothing sounds yet, so there is nothing to fade; the instance can still be started later.
    if (s.state == SlotState::Created) s.state = SlotState::Stopped;
    return;
  }
  const float t = mode == StopMode::Immediate ? kMinRamp : std::max(kMinRamp, s.desc->fadeOut);
  // Linear fade from where it is; an immediate stop during a long fade speeds it up.
  s.fadeRate = s.state == SlotState::Stopping ? std::max(s.fadeRate, 1.0f / t) : 1.0f / t;
  s.state = SlotState::Stopping;
  s.fadeTarget = 0.0f;
}

// Call this once per use, on a slot in use: a second call would list the index twice and give two
// instances the same slot. References to the slot see a blank one afterwards, so callers do this
// last.
void AudioCore::FreeSlot(uint32_t index) {
  Slot& s = slots_[index];
  const uint32_t gen = s.gen + 1;
  s = Slot{};
  // Generation 0 is skipped when the counter wraps.
  s.gen = gen ? gen : 1;
  freeSlots_.push_back(index);
}

void AudioCore::SetListener(const Vec3& position, const Quat& rotation) {
  listenerPos_ = position;
  listenerRot_ = rotation;
}

void AudioCore::SetMasterVolume(float volume) {
  if (std::isfinite(volume)) masterTarget_ = std::clamp(volume, 0.0f, 2.0f);
}

void AudioCore::SetBankVolume(std::string_view bank, float volume) {
  if (!std::isfinite(volume)) return;
  volume = std::clamp(volume, 0.0f, 2.0f);
  // The entry is kept by name, whether or not an event of that bank is loaded; banks without an
  // entry play at 1.
  for (auto& [name, v] : bankVolumes_)
    if (name == bank) {
      v = volume;
      return;
    }
  bankVolumes_.emplace_back(std::string(bank), volume);
}

float AudioCore::BankVolume(std::string_view bank) const {
  for (const auto& [name, v] : bankVolumes_)
    if (name == bank) return v;
  return 1.0f;
}

// Walks the slots directly and so also reaches released instances, which no handle can stop any
// more.
void AudioCore::StopAll(StopMode mode) {
  for (auto& s : slots_)
    if (s.used) StopSlot(s, mode);
}

// Includes instances that are silent but not yet released, so a count that keeps rising points to
// handles that were never released.
int AudioCore::LiveInstances() const {
  int n = 0;
  for (const auto& s : slots_) n += s.used;
  return n;
}

int AudioCore::SoundingInstances() const {
  int n = 0;
  for (const auto& s : slots_)
    n += s.used && (s.state == SlotState::Playing || s.state == SlotState::Stopping);
  return n;
}

// ---------------------------------------------------------------------------------------------
// AudioCore: mixing

void AudioCore::Render(float* out, int frames) {
  // The exact comparison works because RenderBlock stores a plain 0 once it has ramped the master
  // down. The first call after a pause therefore still renders the ramp, and later calls come
  // here.
  if (paused_ && masterCurrent_ == 0.0f && frames > 0) {
    // Faded out: nothing moves on until the pause ends.
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    framesRendered_ += frames;
    return;
  }
  if (!synthesize_ && frames > 0) {
    AdvanceUnheard(frames);
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    framesRendered_ += frames;
    return;
  }
  // Long requests are cut into blocks: if kBlock were 256, 600 frames would become 256, 256 and
  // 88. Gains, glides and the limiter all step once per block.
  while (frames > 0) {
    const int n = std::min(frames, kBlock);
    RenderBlock(out, n);
    out += 2 * n;
    frames -= n;
    framesRendered_ += n;
  }
}

void AudioCore::AdvanceUnheard(int frames) {
  // Nobody hears the mix, so no voice makes samples and there are no blocks: each instance
  // moves on by the whole span at once. Parameters stand where they were set (no one hears
  // them glide), fades run on, one-shots count their way to their end, and whatever has
  // ended or faded out is freed as a rendered mix would have done by the end of the span.
  const float seconds = static_cast<float>(frames) / rate_;
  // Goes by index because FreeSlot needs it; freeing leaves the slot array's size alone, so the
  // loop can go on.
  for (uint32_t index = 0; index < slots_.size(); ++index) {
    Slot& s = slots_[index];
    if (!s.used || (s.state != SlotState::Playing && s.state != SlotState::Stopping)) continue;
    const EventDesc& d = *s.desc;
    s.current = s.target;
    // Entry i names the parameter that feeds voice input i; a negative one leaves the input at its
    // default.
    for (size_t i = 0; i < d.voiceInputs.size(); ++i)
      if (d.voiceInputs[i] >= 0) s.inputs[i] = s.current[d.voiceInputs[i]];
    s.fade = mathf::MoveTowards(s.fade, s.fadeTarget, s.fadeRate * seconds);
    // If synthesis is switched on again, the first rendered block ramps up from silence.
    s.gainL = s.gainR = 0.0f;
    if (d.oneShot) s.voice->Skip(frames, s.inputs.data());
    if ((s.state == SlotState::Stopping && s.fade <= 0.0f) || s.voice->Finished()) {
      s.state = SlotState::Stopped;
      s.voice.reset();
      if (s.released) FreeSlot(index);
    }
  }
  masterCurrent_ = paused_ ? 0.0f : masterTarget_;
}

void AudioCore::RenderBlock(float* out, int n) {
  const float blockSeconds = static_cast<float>(n) / rate_;
  // Turns world offsets into the listener's axes, where x decides left and right.
  const Quat toListener = Quat::Inverse(listenerRot_);
  std::fill(busBuf_.begin(), busBuf_.begin() + 2 * n, 0.0f);

  for (uint32_t index = 0; index < slots_.size(); ++index) {
    Slot& s = slots_[index];
    if (!s.used || (s.state != SlotState::Playing && s.state != SlotState::Stopping)) continue;
    const EventDesc& d = *s.desc;

    // The exponentials are recomputed only when the block length changes, as it does for the short
    // block at the end of a request.
    if (s.glideSeconds != blockSeconds) {
      s.glideK.resize(s.current.size());
      for (size_t p = 0; p < s.current.size(); ++p) {
        const float glide = d.parameters[p].glide;
        // Exponential approach with glide as its time constant: a glide of 0.1 s and a block of
        // 0.01 s cover 1 - exp(-0.1), about 9.5% of the remaining way. The curve thus does not
        // depend on how time is cut into blocks. A glide of 0 jumps at once.
        s.glideK[p] = glide > 0.0f ? 1.0f - std::exp(-blockSeconds / glide) : 1.0f;
      }
      s.glideSeconds = blockSeconds;
    }
    for (size_t p = 0; p < s.current.size(); ++p) s.current[p] += (s.target[p] - s.current[p]) * s.glideK[p];
    for (size_t i = 0; i < d.voiceInputs.size(); ++i)
      if (d.voiceInputs[i] >= 0) s.inputs[i] = s.current[d.voiceInputs[i]];
    // Distance roll-off and equal-power panning in the listener's frame.
    float att = 1.0f, pan = 0.0f;
    if (d.spatial && s.positioned) {
      const Vec3 local = toListener * (s.position - listenerPos_);
      const float dist = local.Magnitude();
      // Inverse distance beyond minDistance: with a minimum of 2, a source at 8 gets 0.25.
      if (dist > d.minDistance) att = d.minDistance / dist;
      // Over the last fifth of the range the level also goes linearly to 0, since the inverse law
      // alone never gets there. With a maximum of 50 the factor is 1 at 40, 0.5 at 45 and 0 at 50.
      att *= std::clamp((d.maxDistance - dist) / (0.2f * d.maxDistance), 0.0f, 1.0f);
      // Within one unit of the listener the divisor stays 1, which avoids a division by zero and
      // eases the pan to the centre: 0.3 to the right at distance 0.3 pans 0.3, not 1.
      pan = std::clamp(local.x / std::max(dist, 1.0f), -1.0f, 1.0f);
    }
    // Maps pan -1..1 to an angle of 0..90 degrees. The centre is 45 degrees, about 0.707 on each
    // side, and the squares of both gains always add up to the same power.
    const float angle = (pan + 1.0f) * 0.25f * kPi;
    // The level at the end of the block; the sample loop below ramps to the gain it yields.
    const float fadeEnd = mathf::MoveTowards(s.fade, s.fadeTarget, s.fadeRate * blockSeconds);
    const float g = d.volume * s.volume * att * fadeEnd * (bankVolumes_.empty() ? 1.0f : BankVolume(d.bank));
    const float gl = g * std::cos(angle), gr = g * std::sin(angle);
    // All four must be zero: if the last block ended above zero, this one still has to be rendered
    // to ramp down without a click.
    if (gl == 0.0f && gr == 0.0f && s.gainL == 0.0f && s.gainR == 0.0f) {
      // Out of earshot now and at the end of the last block: the samples would add nothing.
      // A one-shot moves on all the same, to end when it would have; a loop waits where it is
      // until it is heard again.
      if (d.oneShot) s.voice->Skip(n, s.inputs.data());
      s.gainL = s.gainR = 0.0f;
    } else {
      s.voice->Render(voiceBuf_.data(), n, s.inputs.data());
      // The step is chosen so that the last sample of the block lands on the new gain.
      const float stepL = (gl - s.gainL) / n, stepR = (gr - s.gainR) / n;
      float l = s.gainL, r = s.gainR;
      for (int i = 0; i < n; ++i) {
        l += stepL;
        r += stepR;
        busBuf_[2 * i] += voiceBuf_[i] * l;
        busBuf_[2 * i + 1] += voiceBuf_[i] * r;
      }
      // Stores the exact gain and not the summed l and r, whose rounding error would add up and
      // defeat the test for zero above.
      s.gainL = gl;
      s.gainR = gr;
    }
    s.fade = fadeEnd;

    // The block just mixed has ramped to zero when a fade ends, so the voice can be dropped
    // without a click. A voice that finishes by itself ends in either state.
    if ((s.state == SlotState::Stopping && s.fade <= 0.0f) || s.voice->Finished()) {
      s.state = SlotState::Stopped;
      s.voice.reset();
      s.gainL = s.gainR = 0.0f;
      // Must stay the last use of s in this pass, as it blanks the slot.
      if (s.released) FreeSlot(index);
    }
  }

  // The mix sits this far under full scale, so the loud moments (a crash on top of a revving
  // engine) have room above it before the limiter has to act.
  constexpr float kHeadroom = 0.5f;
  const float m0 = masterCurrent_ * kHeadroom, m1 = (paused_ ? 0.0f : masterTarget_) * kHeadroom;
  if (m0 == m1 && std::isfinite(m0)) {
    const float m = m0 + 0.0f;  // what the ramp below gives when it has nowhere to go
    for (int i = 0; i < 2 * n; ++i) out[i] = busBuf_[i] * m;
  } else {
    for (int i = 0; i < n; ++i) {
      // Using i + 1 makes the last frame reach m1: with n = 4 the steps are 0.25, 0.5, 0.75 and 1.
      const float m = m0 + (m1 - m0) * (i + 1) / n;
      out[2 * i] = busBuf_[2 * i] * m;
      out[2 * i + 1] = busBuf_[2 * i + 1] * m;
    }
  }
  masterCurrent_ = paused_ ? 0.0f : masterTarget_;
  Limit(out, n, blockSeconds);
}

// Peak limiter with one gain for both channels, so the stereo image does not shift. It looks at
// the whole block before changing it, which lets the gain drop from the first sample on without a
// delay line.
void AudioCore::Limit(float* out, int n, float blockSeconds) {
  // Release time constant of the limiter: short enough that a crash does not duck the engine
  // for long, long enough that the gain does not follow the waveform.
  constexpr float kRelease = 0.25f;
  float peak = 0.0f;
  for (int i = 0; i < 2 * n; ++i) peak = std::max(peak, std::fabs(out[i]));
  // Recovery covers a share of the gap to 1: from 0.5, a block of 0.01 s gives 0.5 + 0.5 * 0.039,
  // about 0.52.
  float recovered = limiterGain_ + (1.0f - limiterGain_) * (1.0f - std::exp(-blockSeconds / kRelease));
  if (recovered > 0.9999f) recovered = 1.0f;  // back to unity, not creeping up on it for ever
  // The recovered gain is used if the peak fits under the ceiling with it, otherwise the gain that
  // puts the peak exactly on it. A silent block has peak 0 and never reaches the division.
  const float wanted = peak * recovered > kCeiling ? kCeiling / peak : recovered;
  // At unity before and after, the block is already under the ceiling and passes unchanged.
  if (wanted == 1.0f && limiterGain_ == 1.0f) return;
  // Down at once (this block is already too loud), back up along the ramp.
  const float g0 = wanted < limiterGain_ ? wanted : limiterGain_;
  for (int i = 0; i < n; ++i) {
    const float g = g0 + (wanted - g0) * static_cast<float>(i + 1) / static_cast<float>(n);
    // The gain already keeps the peak at the ceiling, so the clamp only takes off rounding.
    out[2 * i] = std::clamp(out[2 * i] * g, -kCeiling, kCeiling);
    out[2 * i + 1] = std::clamp(out[2 * i + 1] * g, -kCeiling, kCeiling);
  }
  limiterGain_ = wanted;
}

}  // namespace wf
