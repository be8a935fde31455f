// The audition tool: an event rendered into a WAV file with its parameters held or swept.
#include "platform/audio/audition.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/wav.h"
#include "platform/log/log.h"
#include "signal_probe.h"

namespace wf {
namespace {

// Renders events offline from a request and checks the result by pitch, level or error report.
// RunAudition writes a WAV file and returns an exit code, while RenderAudition fills a sample
// vector, which spares the file when only the sound matters.
constexpr int kRate = 48000;

// Each parameter has a start and an end value; equal values hold it, different ones sweep it.
// outPath stays empty, so a caller of RunAudition that expects success must set it.
AuditionRequest Engine(std::vector<AuditionParam> params, float seconds) {
  AuditionRequest r;
  r.contentDir = test::AudioContentDir();
  r.eventPath = "event:/Vehicle/Engine";
  r.params = std::move(params);
  r.seconds = seconds;
  return r;
}

TEST(Audition, WritesTheEngineAtTheHeldRpmIntoAWavFile) {
  const auto path = (std::filesystem::temp_directory_path() / "wf_audition_test.wav").string();
  AuditionRequest r = Engine({{"RPM", 3000, 3000}, {"Load", 0.5f, 0.5f}}, 1.0f);
  r.outPath = path;
  ASSERT_EQ(RunAudition(r), 0);
  WavData wav;
  ASSERT_TRUE(ReadWavFile(path, wav));
  EXPECT_EQ(wav.sampleRate, kRate);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.Frames(), size_t(kRate));
  // Measures the second half only, away from the start of the sound; 3000 rpm is 100 Hz.
  const auto mono = test::Mono(wav.samples, kRate / 2);
  EXPECT_NEAR(test::Fundamental(mono, kRate, 15, 600), 100.0, 3.0);
  std::filesystem::remove(path);
}

TEST(Audition, SweptRpmRaisesThePitch) {
  std::vector<float> s;
  ASSERT_EQ(RenderAudition(Engine({{"RPM", 1200, 6000}, {"Load", 1, 1}}, 2.0f), s), 0);
  ASSERT_EQ(s.size(), size_t(2 * 2 * kRate));
  // Around 0.3 s the sweep is near 1920 rpm (64 Hz), around 1.8 s near 5520 rpm (184 Hz).
  const double early = test::Fundamental(test::Mono(s, kRate / 5, kRate * 2 / 5), kRate, 15, 600);
  const double late = test::Fundamental(test::Mono(s, kRate * 17 / 10, kRate * 19 / 10), kRate, 15, 600);
  // The pitch moves inside each window, from about 56 to 72 Hz here and 176 to 192 Hz in the late
  // one, hence the wide 8 %.
  EXPECT_NEAR(early, 64.0, 64.0 * 0.08);
  EXPECT_NEAR(late, 184.0, 184.0 * 0.08);
}

TEST(Audition, OneShotVolumeIsTheHitStrength) {
  auto level = [](float v) {
    AuditionRequest r;
    r.contentDir = test::AudioContentDir();
    r.eventPath = "event:/Collisions/ImpactHeavy";
    r.params = {{"Volume", v, v}};
    r.seconds = 1.0f;
    std::vector<float> s;
    // An EXPECT, because ASSERT returns without a value and cannot be used in a lambda that
    // returns a number.
    EXPECT_EQ(RenderAudition(r, s), 0);
    return test::Rms(test::Mono(s));
  };
  // A level proportional to volume would give a ratio of about 3.3, so 2.5 leaves some room.
  EXPECT_GT(level(1.0f), 2.5 * level(0.3f));
}

TEST(Audition, BadRequestsFailWithOneErrorLine) {
  // The code is the expected exit code, and the message only has to occur within the logged error.
  struct Case {
    AuditionRequest request;
    int code;
    const char* message;
  };
  AuditionRequest badPath = Engine({}, 1.0f);
  badPath.eventPath = "event:/Vehicle/Nope";
  AuditionRequest badParam = Engine({{"Throttle", 1, 1}}, 1.0f);
  AuditionRequest badSeconds = Engine({}, 0.0f);
  AuditionRequest noOut = Engine({}, 1.0f);
  AuditionRequest badOut = Engine({}, 1.0f);
  badOut.outPath = "/nonexistent-folder/x.wav";
  for (const Case& c :
       {Case{badPath, 1, "Event not found: event:/Vehicle/Nope"},
        Case{badParam, 2, "no parameter \"Throttle\" (it has: RPM, Load)"}, Case{badSeconds, 3, "--seconds"},
        Case{noOut, 4, "--audio-out"}, Case{badOut, 4, "Cannot write /nonexistent-folder/x.wav"}}) {
    AuditionRequest r = c.request;
    // Gives the other cases a valid path so that they fail for their own reason; code 4 cases keep
    // theirs, since the path is what they test.
    if (r.outPath.empty() && c.code != 4)
      r.outPath = (std::filesystem::temp_directory_path() / "wf_never.wav").string();
    // A fresh capture for each case keeps earlier errors out of the count.
    LogCapture logs;
    EXPECT_EQ(RunAudition(r), c.code) << c.message;
    EXPECT_TRUE(logs.Contains(LogLevel::Error, c.message)) << c.message;
    EXPECT_EQ(logs.Count(LogLevel::Error, ""), 1) << c.message;
    // A rejected request must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "wf_never.wav"));
  }
}

}  // namespace
}  // namespace wf
