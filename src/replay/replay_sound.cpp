// The sound of a replay: the vehicles' sound follows the moment shown (its time, speeds,
// engine and wheel slip as recorded), and the mix is heard although game time stands still.
#include <algorithm>

#include "audio/vehicle_sfx.h"
#include "platform/audio/audio_system.h"
#include "platform/scene/object.h"
#include "replay/replay_director.h"
#include "replay/world_recorder.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// Looks the component up once per track and keeps it. While none is found the entry stays empty,
// so the next call searches again, and callers must accept null.
VehicleSFX* ReplayDirector::SoundOf(uint32_t track) {
  if (track >= sounds_.size()) sounds_.resize(track + 1);
  Ref<VehicleSFX>& ref = sounds_[track];
  if (!ref)
    if (VehicleController* v = recorder_.VehicleOf(track))
      ref = v->object().GetComponentInChildren<VehicleSFX>();
  return ref.Get();
}

// When the recorder has no such step, the sounds stay as they were last set.
void ReplayDirector::ShowSoundAt(uint64_t step, float t) {
  const StepRecord* a = recorder_.At(step);
  if (!a) return;
  const StepRecord* b = t > 0.0f ? recorder_.At(step + 1) : nullptr;
  SoundMoment m;
  // Both lists are in track order.
  size_t j = 0;
  // `j` only moves forward, which the shared order allows. With tracks 0, 2, 5 here and 0, 5 in
  // `b`, track 2 finds no partner and leaves `j` at 5 for the next turn.
  for (const SoundSample& s : a->sounds) {
    VehicleSFX* sfx = SoundOf(s.vehicle);
    if (!sfx) continue;
    const SoundSample* next = nullptr;
    if (b) {
      while (j < b->sounds.size() && b->sounds[j].vehicle < s.vehicle) ++j;
      if (j < b->sounds.size() && b->sounds[j].vehicle == s.vehicle) next = &b->sounds[j];
    }
    // Without a partner the vehicle gets its values and time at `step`, unblended. With one,
    // speeds 10 and 14 at t 0.25 give 11.
    const float u = next ? t : 0.0f;
    m.time = b ? a->time + (b->time - a->time) * u : a->time;
    m.speed = next ? Lerp(s.speed, next->speed, u) : s.speed;
    m.rpm = next ? Lerp(s.rpm, next->rpm, u) : s.rpm;
    m.load = next ? Lerp(s.load, next->load, u) : s.load;
    m.wheelSlip.assign(a->slips.begin() + s.firstSlip, a->slips.begin() + s.firstSlip + s.slipCount);
    if (next && next->slipCount == s.slipCount)
      for (uint32_t k = 0; k < s.slipCount; ++k)
        m.wheelSlip[k] = Lerp(m.wheelSlip[k], b->slips[next->firstSlip + k], u);
    sfx->ShowMoment(m);
  }
}

// ShowLive must run before the clear, because this list tells which vehicles ShowSoundAt took
// over.
void ReplayDirector::ShowLiveSound() {
  for (const Ref<VehicleSFX>& ref : sounds_)
    if (VehicleSFX* sfx = ref.Get()) sfx->ShowLive();
  sounds_.clear();
  HearWhilePaused(false);
}

void ReplayDirector::HearWhilePaused(bool on) {
  if (AudioSystem* audio = engine_.Get<AudioSystem>()) audio->SetHeardWhilePaused(on);
}

}  // namespace wf
