// What a driver hears, measured on the mix: a sedan on the test level with the listener on
// the car and the audio rendered to memory. Full throttle down the straight into the crash
// wall: the engine's pitch follows its rpm through the gear changes, and the crash is heard.
// On the skid pad, a hand-brake slide makes the tyres squeal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/signal_probe.h"
#include "platform/render/camera.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf {
namespace {

/// Energy of a signal at one frequency (Goertzel).
double Tone(const std::vector<float>& x, double hz, double rate) {
  const double w = 2 * 3.14159265358979 * hz / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (float v : x) {
    const double s = v + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / (double(x.size()) * x.size());
}

/// Energy of the squeal band (the tyre tone sits near 1 kHz and rises with slip).
double SquealBand(const std::vector<float>& x, double rate) {
  double e = 0;
  for (double hz = 900; hz <= 1300; hz += 10) e += Tone(x, hz, rate);
  return e;
}

struct Sample {
  float t, rpm, speed, slip;
  int gear;
};

class DriveSoundTest : public test::TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    audio = engine->Get<AudioSystem>();
    ASSERT_NE(audio, nullptr);
    mem = &audio->UseMemoryOutput();
  }
  CarController* Spawn(const Vec3& at, float heading) {
    CarController* car = SpawnCar("templates/vehicles/sedan.json", at, heading);
    if (car) car->object().AddComponent<AudioListener>();
    return car;
  }
  void Record(CarController& car, float seconds) {
    const int n = static_cast<int>(std::lround(seconds / kDt));
    for (int i = 0; i < n; ++i) {
      Steps(1);
      float slip = 0;
      for (const auto& w : car.Wheels)
        if (w) slip = std::max(slip, w->SlipNormalized());
      samples.push_back(
          {engine->GetTime().Now(), car.EngineRPM(), car.CurrentSpeed(), slip, car.CurrentGear()});
    }
  }
  /// Mono mix of the frames rendered during the game-time span [t0, t1).
  std::vector<float> Audio(float t0, float t1) const {
    const double rate = audio->Core().SampleRate();
    return test::Mono(mem->samples, static_cast<size_t>(t0 * rate), static_cast<size_t>(t1 * rate));
  }
  double Rate() const { return audio->Core().SampleRate(); }

  AudioSystem* audio = nullptr;
  MemoryOutput* mem = nullptr;
  std::vector<Sample> samples;
};

TEST_F(DriveSoundTest, EnginePitchFollowsRpmThroughGearsAndTheCrashIsHeard) {
  CarController* car = Spawn({0, 0.1f, -175}, 0);
  ASSERT_NE(car, nullptr);
  // Impacts are only heard from a vehicle some camera sees: a camera watches the last
  // stretch before the wall.
  Object* cam = CreateObject("Watcher");
  cam->transform().SetPositionAndRotation({0, 6, 140}, Quat::Euler(5, 0, 0));
  cam->AddComponent<Camera>();
  Seconds(1);  // settle at idle
  control.accel = 1;
  Record(*car, 22);
  // Windows of 0.1 s: measured fundamental against the firing frequency of a four-cylinder
  // four-stroke engine (rpm / 30), while the rpm holds still enough to have one pitch (and is
  // high enough for a window to hold a few periods).
  int windows = 0, close = 0;
  std::vector<std::pair<float, double>> pitchByTime;
  for (size_t i = 5; i + 5 < samples.size(); i += 5) {
    const Sample& s = samples[i];
    if (s.speed < 0.5f || s.rpm < 1400 || std::fabs(samples[i + 2].rpm - samples[i - 3].rpm) > 150) continue;
    if (samples[i + 4].speed < samples[i].speed - 1.0f) break;  // the crash
    const double expected = s.rpm / 30.0;
    const double f = test::Fundamental(Audio(s.t - 0.05f, s.t + 0.05f), Rate(), 40, 300);
    ++windows;
    if (f > 0 && std::fabs(f / expected - 1) < 0.06) ++close;
    pitchByTime.push_back({s.t, f});
  }
  ASSERT_GT(windows, 40);
  EXPECT_GT(close, windows * 8 / 10) << close << " of " << windows << " windows within 6 % of rpm/30";

  // The crash: the step where the speed collapses at the wall.
  size_t crash = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    if (samples[i].speed < samples[i - 1].speed - 2.0f) {
      crash = i;
      break;
    }
  ASSERT_GT(crash, 0u) << "no crash in the run";

  // Every up-shift on the way to the wall drops both the rpm and the pitch heard. (Pinned
  // against the wall afterwards, the spinning wheels may still rev the engine into a higher
  // gear; that is no shift of the drive.)
  int shifts = 0;
  for (size_t i = 10; i + 10 < samples.size() && i < crash; ++i) {
    if (samples[i].gear <= samples[i - 1].gear || samples[i - 1].gear < 1) continue;
    const Sample& before = samples[i - 3];
    // The rpm settles a few steps after the shift ends.
    size_t j = i;
    while (j + 1 < samples.size() && samples[j].rpm > samples[j + 1].rpm + 1) ++j;
    const Sample& after = samples[std::min(j + 3, samples.size() - 1)];
    if (after.speed < before.speed - 1) continue;  // the crash, not a shift
    const double fb = test::Fundamental(Audio(before.t - 0.06f, before.t), Rate(), 40, 300);
    const double fa = test::Fundamental(Audio(after.t, after.t + 0.06f), Rate(), 40, 300);
    EXPECT_LT(after.rpm, before.rpm * 0.9f);
    EXPECT_LT(fa, fb * 0.92) << "gear " << samples[i].gear << " at " << samples[i].t;
    ++shifts;
  }
  EXPECT_GE(shifts, 2);

  // The crash: the speed collapses at the wall; the mix jumps well above the engine's level.
  const float tc = samples[crash].t;
  const double before = test::Rms(Audio(tc - 0.3f, tc - 0.05f));
  const double at = test::Rms(Audio(tc - 0.02f, tc + 0.06f));
  EXPECT_GT(at, 1.6 * before) << "rms before " << before << ", at the crash " << at;
  // Nothing of the whole recording, the crash included, reaches full scale.
  int fullScale = 0;
  for (float x : mem->samples) fullScale += std::fabs(x) >= 0.999f ? 1 : 0;
  EXPECT_EQ(fullScale, 0) << "samples clipped";
}

TEST_F(DriveSoundTest, TyresSquealWhenTheCarSlides) {
  CarController* car = Spawn({95, 0.1f, 0}, 0);  // the skid pad
  ASSERT_NE(car, nullptr);
  Seconds(1);
  control.accel = 0.6f;
  Record(*car, 3);  // rolling straight, gripping
  const float grip0 = samples.back().t;
  control.accel = 0;
  control.steer = 1;
  control.handBrake = true;
  Record(*car, 1.5f);
  const float slideEnd = samples.back().t;
  float slideSlip = 0, gripSlip = 0;
  for (const Sample& s : samples) {
    if (s.t > grip0 - 1.0f && s.t <= grip0) gripSlip = std::max(gripSlip, s.slip);
    if (s.t > grip0 + 0.3f && s.t <= slideEnd) slideSlip = std::max(slideSlip, s.slip);
  }
  ASSERT_LT(gripSlip, 0.3f);
  ASSERT_GT(slideSlip, 0.6f);
  const double grip = SquealBand(Audio(grip0 - 1.0f, grip0), Rate());
  const double slide = SquealBand(Audio(grip0 + 0.3f, slideEnd), Rate());
  EXPECT_GT(slide, 4 * grip) << "squeal band energy rolling " << grip << ", sliding " << slide;
}

}  // namespace
}  // namespace wf
