/*
 * Connects the scene's listeners and emitters to the mixer, and the mixer to one output.
 * Components register themselves here, and EndFrame reads their positions, sets the pause state
 * and then renders as many frames as the output asks for. The constructor settles on an output,
 * and later switches replace it only with a ready one, so the frame loop uses it without a null
 * check.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <string_view>

#include "platform/audio/audio_emitter.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_output.h"
#include "platform/log/log.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {

AudioSystem::AudioSystem(Engine& engine, AudioSystemOptions options)
    : engine_(engine), core_(AudioCore::Create(options.sampleRate)) {
  const std::string dir = options.bankDir.empty() ? engine.Options().contentDir + "/audio" : options.bankDir;
  core_->LoadBanksFrom(dir);
  if (!engine.Options().headless || options.deviceWhenHeadless) {
    std::string error;
    output_ = OpenSdlAudioOutput(core_->SampleRate(), error);
    if (!output_) log::Warning("[Audio] No sound device ({0}); the game runs silent", error);
  }
  // Covers both a headless run and a device that failed to open.
  if (!output_) output_ = std::make_unique<SilentOutput>(core_->SampleRate());
  buffer_.resize(2 * 1024);
}

AudioSystem::~AudioSystem() {
  // Instances die with the core; their handles in surviving components turn invalid.
  output_.reset();
}

// The file is opened before the swap, so on failure the current output carries on.
bool AudioSystem::UseWavFile(const std::string& path) {
  auto out = std::make_unique<WavFileOutput>(core_->SampleRate());
  if (!out->Open(path)) {
    log::Error("[Audio] Cannot write audio to {0}", path);
    return false;
  }
  output_ = std::move(out);
  return true;
}

// The output is owned here, so the returned reference lasts only until the next switch.
MemoryOutput& AudioSystem::UseMemoryOutput() {
  auto out = std::make_unique<MemoryOutput>(core_->SampleRate());
  MemoryOutput& ref = *out;
  output_ = std::move(out);
  return ref;
}

void AudioSystem::UseSilentOutput() { output_ = std::make_unique<SilentOutput>(core_->SampleRate()); }

const char* AudioSystem::OutputName() const { return output_->Name(); }

void AudioSystem::AddEmitter(AudioEmitter& e) {
  for (const auto& r : emitters_)
    if (r.Get() == &e) return;
  emitters_.emplace_back(&e);
}

// Removing first moves a listener enabled again to the back, where ActiveListener looks first.
void AudioSystem::AddListener(AudioListener& l) {
  RemoveListener(l);
  listeners_.emplace_back(&l);
}

void AudioSystem::RemoveListener(AudioListener& l) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [&](const Ref<AudioListener>& r) { return !r || r.Get() == &l; }),
                   listeners_.end());
}

AudioListener* AudioSystem::ActiveListener() const {
  for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
    if (*it && (*it)->IsActiveAndEnabled()) return it->Get();
  return nullptr;
}

void AudioSystem::EndFrame() {
  if (AudioListener* l = ActiveListener())
    core_->SetListener(l->transform().Position(), l->transform().Rotation());
  else
    core_->SetListener(Vec3{}, Quat::Identity());

  // Empty references must go before the loop below dereferences the rest.
  emitters_.erase(
      std::remove_if(emitters_.begin(), emitters_.end(), [](const Ref<AudioEmitter>& r) { return !r; }),
      emitters_.end());
  // A paused game is silent and its sounds wait where they are.
  core_->SetPaused(engine_.GetTime().Paused() && !heardWhilePaused_);
  const bool heard = std::string_view(output_->Name()) != "silent";
  core_->SetSynthesis(heard);
  // Where the emitters are matters only to a mix that someone hears; the first frame that is
  // heard places every one of them before it renders.
  if (heard)
    for (const auto& e : emitters_) e->FollowObject();
  // Unscaled time keeps the output supplied while game time is paused or slowed.
  int frames = output_->FramesFor(engine_.GetTime().UnscaledDeltaTime());
  const int chunk = static_cast<int>(buffer_.size() / 2);
  // The buffer holds 1024 stereo frames, so a long frame is split: 2500 frames render as 1024,
  // 1024 and 452.
  while (frames > 0) {
    const int n = std::min(frames, chunk);
    core_->Render(buffer_.data(), n);
    output_->Write(buffer_.data(), n);
    frames -= n;
  }
}

// If the file cannot be opened, a subsystem added here stays, with the output its constructor
// chose.
bool SetAudioOutputToWavFile(Engine& engine, const std::string& path) {
  AudioSystem* audio = engine.Get<AudioSystem>();
  if (!audio) audio = &engine.AddSubsystem<AudioSystem>(engine);
  return audio->UseWavFile(path);
}

}  // namespace wf
