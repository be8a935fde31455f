// The sound device through SDL's queue: the main thread renders each frame what keeps the
// device's queue topped up to a small lead, so playback never runs dry on a slow frame and
// latency stays near the lead. Works the same in a browser, where nothing may block.
#include <SDL.h>

#include <algorithm>

#include "platform/audio/audio_output.h"

namespace wf {

namespace {

class SdlAudioOutput final : public AudioOutput {
 public:
  SdlAudioOutput(SDL_AudioDeviceID dev, int rate) : dev_(dev), rate_(rate) {}
  ~SdlAudioOutput() override {
    SDL_CloseAudioDevice(dev_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int FramesFor(double seconds) override {
    // Lead: two frames' worth, at least 40 ms, at most 200 ms.
    const double lead = std::clamp(2.0 * seconds, 0.04, 0.2);
    const int queued = static_cast<int>(SDL_GetQueuedAudioSize(dev_) / (2 * sizeof(float)));
    const int want = static_cast<int>(lead * rate_) - queued;
    return std::max(0, want);
  }
  void Write(const float* stereo, int frames) override {
    SDL_QueueAudio(dev_, stereo, static_cast<Uint32>(frames * 2 * sizeof(float)));
  }
  const char* Name() const override { return "sdl"; }
  int Rate() const { return rate_; }

 private:
  SDL_AudioDeviceID dev_;
  int rate_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlAudioOutput(int sampleRate, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = nullptr;  // queued from the main thread
  // Format and channel count are fixed (SDL converts); the rate must match the mixer's.
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(dev, 0);
  return std::make_unique<SdlAudioOutput>(dev, have.freq);
}

}  // namespace wf
