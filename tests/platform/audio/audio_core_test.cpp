// The audio event system without the scene: banks, lookups, instances and what the mixer and
// the procedural voices actually produce, measured on rendered samples.
#include "platform/audio/audio_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/audio/wav.h"
#include "platform/log/log.h"
#include "signal_probe.h"

namespace wf {
namespace {

using test::Channel;
using test::Fundamental;
using test::MaxStep;
using test::Mono;
using test::Rms;

// Each core in these tests runs at this rate, so fractions of it read as time: kRate / 10 is 4800
// frames, a tenth of a second.
constexpr int kRate = 48000;

// Gives each test a core with the shipped banks loaded. Tests that compare several sounds put a
// new core in its place before each one, because a loop goes on sounding after its handle is gone
// and would mix into the next measurement.
class AudioCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core = AudioCore::Create(kRate);
    // A fatal check, so missing content fails here and not later as a row of failed lookups.
    ASSERT_GT(core->LoadBanksFrom(test::AudioContentDir() + "/audio"), 10);
  }

  /// Renders `seconds` and returns interleaved stereo.
  std::vector<float> Render(float seconds) {
    // Two floats per frame: 0.5 s gives 24000 frames and 48000 floats. The core carries on from
    // where the last call ended, so a Render whose result is dropped simply moves time forward.
    std::vector<float> out(2 * static_cast<size_t>(seconds * kRate));
    core->Render(out.data(), static_cast<int>(out.size() / 2));
    return out;
  }

  // Returns an instance that has not been started, so the caller can set its parameters and
  // position first. The checks are EXPECTs because a fatal assertion cannot be used in a function
  // that returns a value.
  EventInstance Make(const char* path) {
    EventDescription d;
    EXPECT_EQ(core->GetEvent(path, d), AudioResult::Ok) << path;
    EventInstance i;
    EXPECT_EQ(d.CreateInstance(i), AudioResult::Ok);
    return i;
  }

  // Returns an engine loop that is already started. Dropping the returned handle does not stop the
  // sound, so a test may call this just to have an engine running.
  EventInstance Engine(float rpm, float load) {
    EventInstance e = Make("event:/Vehicle/Engine");
    e.SetParameterByName("RPM", rpm);
    e.SetParameterByName("Load", load);
    e.Start();
    return e;
  }

  // Instances do not keep the core alive: resetting or replacing this pointer turns the handles
  // made from the old core invalid.
  std::shared_ptr<AudioCore> core;
};

TEST(AudioIds, EventIdTextRoundTripsAndRejectsMalformed) {
  EventId id;
  ASSERT_TRUE(EventId::Parse("{0123abcd-4567-89ef-0a1b-2c3d4e5f6a7b}", id));
  EXPECT_EQ(id.ToString(), "{0123abcd-4567-89ef-0a1b-2c3d4e5f6a7b}");
  EventId bare;
  // Braces are optional and upper-case digits are accepted; both spellings give the same id.
  ASSERT_TRUE(EventId::Parse("0123ABCD-4567-89EF-0A1B-2C3D4E5F6A7B", bare));
  EXPECT_EQ(bare, id);
  EXPECT_FALSE(id.IsNull());
  EXPECT_TRUE(EventId{}.IsNull());

  // In order: empty text, empty braces, one digit short, a wrong separator, a letter that is not
  // hexadecimal and a brace left open.
  for (const char* bad :
       {"", "{}", "0123abcd-4567-89ef-0a1b-2c3d4e5f6a7", "0123abcd_4567-89ef-0a1b-2c3d4e5f6a7b",
        "{0123abcd-4567-89ef-0a1b-2c3d4e5f6a7g}", "{0123abcd-4567-89ef-0a1b-2c3d4e5f6a7b"}) {
    // Starts from a valid id, so a parser that writes some fields before it fails would be
    // noticed.
    EventId out = id;
    EXPECT_FALSE(EventId::Parse(bad, out)) << bad;
    EXPECT_EQ(out, id) << "a failed parse must leave the id alone: " << bad;
  }
  EXPECT_EQ(EventId::FromPath("event:/A"), EventId::FromPath("event:/A"));
  EXPECT_NE(EventId::FromPath("event:/A"), EventId::FromPath("event:/B"));
}

TEST_F(AudioCoreTest, UnknownEventsAreReportedAndPlayNothing) {
  EventDescription d;
  EXPECT_EQ(core->GetEvent("event:/Nope", d), AudioResult::EventNotFound);
  EXPECT_FALSE(d.IsValid());
  EventId id;
  EXPECT_EQ(core->LookupId("event:/Nope", id), AudioResult::EventNotFound);
  EXPECT_EQ(core->PlayOneShot("event:/Nope", Vec3{}, 1.0f), AudioResult::EventNotFound);
  EXPECT_EQ(core->PlayOneShot(EventId::FromPath("event:/Nope"), Vec3{}, 1.0f), AudioResult::EventNotFound);
  // An id that was never set gets its own result, apart from a proper id that no bank knows.
  EXPECT_EQ(core->PlayOneShot(EventId{}, Vec3{}, 1.0f), AudioResult::InvalidParam)
      << "the all-zero id is none";
  // A refused one-shot must not leave an instance behind, and the mix must be exactly zero, not
  // merely quiet.
  EXPECT_EQ(core->LiveInstances(), 0);
  EXPECT_EQ(test::Peak(Render(0.2f)), 0.0f);
}

TEST_F(AudioCoreTest, EventsResolveByPathAndIdWithTheirParameters) {
  EventId id;
  ASSERT_EQ(core->LookupId("event:/Vehicle/Engine", id), AudioResult::Ok);
  EventDescription byId;
  ASSERT_EQ(core->GetEventById(id, byId), AudioResult::Ok);
  EXPECT_EQ(byId.Path(), "event:/Vehicle/Engine");
  EXPECT_FALSE(byId.IsOneShot());

  ParameterDescription rpm;
  ASSERT_EQ(byId.GetParameterDescriptionByName("RPM", rpm), AudioResult::Ok);
  EXPECT_EQ(rpm.minimum, 0.0f);
  EXPECT_EQ(rpm.maximum, 10000.0f);
  ParameterDescription load;
  ASSERT_EQ(byId.GetParameterDescriptionByName("Load", load), AudioResult::Ok);
  EXPECT_EQ(load.minimum, -1.0f);
  EXPECT_EQ(load.maximum, 1.0f);
  ParameterId none;
  // Slip belongs to the tyre events, so the engine must report it as not found.
  EXPECT_EQ(byId.GetParameterIdByName("Slip", none), AudioResult::ParameterNotFound);

  // The "Speed" id found on a tyre event drives the scrape's "Speed" as well.
  EventDescription tyre, scrape;
  ASSERT_EQ(core->GetEvent("event:/Tyres/Asphalt", tyre), AudioResult::Ok);
  ASSERT_EQ(core->GetEvent("event:/Collisions/Scrape", scrape), AudioResult::Ok);
  ParameterId tyreSpeed, scrapeSpeed;
  ASSERT_EQ(tyre.GetParameterIdByName("Speed", tyreSpeed), AudioResult::Ok);
  ASSERT_EQ(scrape.GetParameterIdByName("Speed", scrapeSpeed), AudioResult::Ok);
  EXPECT_EQ(tyreSpeed, scrapeSpeed);
  EventInstance s;
  ASSERT_EQ(scrape.CreateInstance(s), AudioResult::Ok);
  // A value outside the range is not an error: the call returns Ok and 500 is stored as 120.
  EXPECT_EQ(s.SetParameterByID(tyreSpeed, 500.0f), AudioResult::Ok);
  float v = 0;
  ASSERT_EQ(s.GetParameterByID(tyreSpeed, v), AudioResult::Ok);
  EXPECT_EQ(v, 120.0f) << "values are clamped to the authored range";
  ParameterId slip;
  ASSERT_EQ(tyre.GetParameterIdByName("Slip", slip), AudioResult::Ok);
  // Ids are shared by name between events, but an event still refuses the id of a parameter it
  // does not have.
  EXPECT_EQ(s.SetParameterByID(slip, 1.0f), AudioResult::ParameterNotFound);
}

TEST_F(AudioCoreTest, ShippedBanksNameTheEventsTheGameUses) {
  // These paths are a contract between the banks and the game: renaming one of the events in the
  // content fails here, with the path in the message.
  for (const char* path :
       {"event:/Vehicle/Engine", "event:/Vehicle/Backfire", "event:/Tyres/Asphalt", "event:/Tyres/Grass",
        "event:/Tyres/Dirt", "event:/Tyres/Gravel", "event:/Collisions/Scrape",
        "event:/Collisions/ImpactLight", "event:/Collisions/ImpactMedium", "event:/Collisions/ImpactHeavy",
        "event:/Collisions/GlassBreak", "event:/Collisions/LampBreak"}) {
    EventDescription d;
    EXPECT_EQ(core->GetEvent(path, d), AudioResult::Ok) << path;
  }
}

TEST(AudioBanks, BadEventsAreReportedWithFileAndPathWhileGoodOnesLoad) {
  auto core = AudioCore::Create(kRate);
  // Must exist before the bank is loaded, or the errors logged by the load would be missed.
  LogCapture logs;
  // One good event among ten bad ones, each bad in its own way. The doubled backslash is JSON's
  // escape inside a raw string, so that path holds a single backslash.
  const char* bank = R"({ "bank": "T", "events": [
      { "path": "event:/Good", "voice": { "kind": "impact" } },
      { "path": "event:/NoVoice" },
      { "path": "event:/BadKind", "voice": { "kind": "theremin" } },
      { "path": "event:/BadRange", "parameters": [ { "name": "X", "min": 1, "max": 0 } ], "voice": { "kind": "engine" } },
      { "path": "event:/BadId", "id": "{00000000-0000-0000-0000-000000000000}", "voice": { "kind": "impact" } },
      { "path": "event:/BadSetting", "voice": { "kind": "engine", "cylinders": "four" } },
      { "path": "event:/NoSample", "voice": { "kind": "sample", "file": "missing.wav" } },
      { "path": "event:/AbsoluteSample", "voice": { "kind": "sample", "file": "/dev/zero" } },
      { "path": "event:/ClimbingSample", "voice": { "kind": "sample", "file": "sub/../../x.wav" } },
      { "path": "event:/BackslashSample", "voice": { "kind": "sample", "file": "..\\x.wav" } },
      { "path": "noprefix", "voice": { "kind": "impact" } } ] })";
  // The load as a whole succeeds although ten events are refused, because errors are handled event
  // by event; text that is not JSON at all makes it return false, as checked further down.
  ASSERT_TRUE(core->LoadBankText(bank, "test.json"));
  EXPECT_EQ(core->EventPaths(), std::vector<std::string>{"event:/Good"});
  for (const char* p : {"event:/NoVoice", "event:/BadKind", "event:/BadRange", "event:/BadId",
                        "event:/BadSetting", "event:/NoSample"})
    EXPECT_TRUE(logs.Contains(LogLevel::Error, std::string("test.json: ") + p)) << p;
  for (const char* p : {"event:/AbsoluteSample", "event:/ClimbingSample", "event:/BackslashSample"})
    EXPECT_TRUE(logs.Contains(LogLevel::Error, std::string("test.json: ") + p + ": sample file")) << p;
  // Absolute paths, paths that climb out with dots and paths with a backslash are all refused for
  // the same reason, while the missing file above is a plain load error.
  EXPECT_EQ(logs.Count(LogLevel::Error, "must be a path inside the content folder"), 3);
  // One error for each bad event: the nine named above and the one without the event prefix, which
  // is covered by this total alone.
  EXPECT_EQ(logs.Count(LogLevel::Error, "test.json"), 10);

  EXPECT_FALSE(core->LoadBankText("{ not json", "broken.json"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "broken.json"));
  EXPECT_FALSE(core->LoadBankFile("/nonexistent/bank.json"));
}

TEST_F(AudioCoreTest, EngineFundamentalFollowsRpm) {
  // 4-stroke, 4 cylinders: two firings per revolution.
  struct Case {
    float rpm, load;
  };
  // Load changes sign and size while the expected pitch uses rpm alone, so a load that shifted the
  // pitch would fail.
  for (Case c : {Case{900, 0.0f}, Case{1500, 0.3f}, Case{3000, 0.0f}, Case{3000, 1.0f}, Case{6000, 1.0f},
                 Case{6000, -1.0f}, Case{9000, 0.5f}}) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EventInstance e = Engine(c.rpm, c.load);
    Render(0.2f);  // settle
    const auto mono = Mono(Render(0.5f));
    // 900 rpm is 15 turns a second and so 30 Hz; 9000 rpm gives 300 Hz. Both lie inside the 15 to
    // 600 Hz range searched below.
    const double expected = c.rpm / 60.0 * 4 / 2;
    EXPECT_NEAR(Fundamental(mono, kRate, 15, 600), expected, expected * 0.03)
        << c.rpm << " rpm, load " << c.load;
    EXPECT_GT(Rms(mono), 0.02) << "audible at " << c.rpm;
  }
}

TEST_F(AudioCoreTest, EngineIsNotASineAndLoadBrightensIt) {
  // Measures brightness as the RMS frequency of the settled sound. A pure sine would give its own
  // frequency, and stronger harmonics push the figure up.
  auto rmsHz = [&](float rpm, float load) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EventInstance e = Engine(rpm, load);
    Render(0.2f);
    return test::RmsFrequency(Mono(Render(0.5f)), kRate);
  };
  for (float rpm : {800.0f, 3000.0f, 7000.0f}) {
    // The firing rate for four cylinders, 100 Hz at 3000 rpm. There the unloaded engine must
    // measure above 180 Hz, and full load at least half as much again.
    const double f0 = rpm / 30.0;
    const double light = rmsHz(rpm, 0.0f), full = rmsHz(rpm, 1.0f);
    EXPECT_GT(light, 1.8 * f0) << rpm << " rpm: rich in harmonics even without load";
    EXPECT_GT(full, 1.5 * light) << rpm << " rpm: load brightens";
    EXPECT_LT(rmsHz(rpm, -1.0f), light) << rpm << " rpm: overrun is darker";
  }
}

TEST_F(AudioCoreTest, OneShotVolumeSetsImpactLoudnessAndInstancesFreeThemselves) {
  // Plays one impact on a new core and returns the loudness of its first half second. The three
  // further seconds let the tail run out, so the instance can be seen to free itself.
  auto impact = [&](float volume) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EXPECT_EQ(core->PlayOneShot("event:/Collisions/ImpactMedium", Vec3{0, 0, 1}, volume), AudioResult::Ok);
    EXPECT_EQ(core->LiveInstances(), 1);
    const double rms = Rms(Mono(Render(0.5f)));
    Render(3.0f);
    EXPECT_EQ(core->LiveInstances(), 0) << "a released one-shot frees itself when done";
    return rms;
  };
  const double soft = impact(0.2f), medium = impact(0.5f), hard = impact(1.0f);
  // The bounds ask for a clear rise, not strict proportion: from 0.2 to 0.5 the volume grows 2.5
  // times and the level must grow at least 1.8 times; from 0.5 to 1 it doubles and 1.6 is enough.
  EXPECT_GT(soft, 0.002);
  EXPECT_GT(medium, soft * 1.8);
  EXPECT_GT(hard, medium * 1.6);
}

TEST_F(AudioCoreTest, EveryOneShotEventSoundsAndEnds) {
  for (const char* path :
       {"event:/Collisions/ImpactLight", "event:/Collisions/ImpactHeavy", "event:/Collisions/GlassBreak",
        "event:/Collisions/LampBreak", "event:/Vehicle/Backfire"}) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EventInstance i = Make(path);
    i.Set3DAttributes(Vec3{0, 0, 2});
    i.Start();
    EXPECT_GT(Rms(Mono(Render(0.3f))), 0.005) << path;
    Render(4.0f);
    // Starts as Playing, so a call that returned Ok without writing the state would fail the check
    // below.
    PlaybackState st = PlaybackState::Playing;
    ASSERT_EQ(i.GetPlaybackState(st), AudioResult::Ok) << "not released: the handle stays valid";
    EXPECT_EQ(st, PlaybackState::Stopped) << path;
    EXPECT_EQ(test::Peak(Mono(Render(0.1f))), 0.0f) << path;
    // An instance made by hand stays live after it has ended, until it is released; PlayOneShot
    // needs no such call.
    i.Release();
    EXPECT_FALSE(i.IsValid());
    EXPECT_EQ(core->LiveInstances(), 0);
  }
}

TEST_F(AudioCoreTest, StopFadesOutWithoutAClick) {
  // An idling engine moves little from sample to sample but swings wide: cutting it off
  // mid-swing would jump far more than it ever steps by itself.
  for (StopMode mode : {StopMode::AllowFadeout, StopMode::Immediate}) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EventInstance e = Engine(900, 0.0f);
    e.Set3DAttributes(Vec3{0, 0, 1});
    // One channel is used and not the stereo data, where neighbouring floats belong to different
    // ears and their difference means nothing.
    const auto before = Channel(Render(0.5f), 0);
    // The first quarter second is skipped so that the start of the sound does not count as its
    // normal movement.
    const float steady = MaxStep(std::vector<float>(before.begin() + kRate / 4, before.end()));
    // Without this the test could pass for nothing: if the wave stepped nearly as far as it
    // swings, a hard cut would look like ordinary movement.
    ASSERT_GT(test::Peak(before), 10.0f * steady) << "the fixture must be able to show a click";
    e.Stop(mode);
    // The state changes at once, even though the fade is still to be rendered.
    EXPECT_FALSE(e.IsPlaying());
    const auto after = Channel(Render(0.5f), 0);
    // Keeps the last sample from before the stop, so the step across the boundary between the two
    // renders is measured too.
    std::vector<float> joined(before.end() - 1, before.end());
    joined.insert(joined.end(), after.begin(), after.end());
    EXPECT_LE(MaxStep(joined), steady * 1.2f + 1e-5f);
    // From 0.3 s on the output must be exactly zero. This holds for both modes, so Immediate also
    // ramps down but may not trail on.
    EXPECT_EQ(test::Peak(std::vector<float>(after.begin() + kRate * 3 / 10, after.end())), 0.0f)
        << "silent after the fade-out";
    PlaybackState st;
    e.GetPlaybackState(st);
    EXPECT_EQ(st, PlaybackState::Stopped);
  }
}

TEST_F(AudioCoreTest, ParameterAndVolumeChangesGlideInsteadOfStepping) {
  EventInstance e = Engine(900, -1.0f);
  e.Set3DAttributes(Vec3{0, 0, 1});
  Render(0.3f);
  // Changes land at different points of the waveform: some of them mid-swing.
  std::vector<float> change;
  // Each part lasts 37 ms while the engine's period at 900 rpm is about 33 ms, so the changes
  // drift along the wave and do not keep hitting the same point.
  for (int k = 0; k < 12; ++k) {
    e.SetParameterByName("Load", k % 2 ? -1.0f : 0.0f);
    // Load and volume move together: even steps go to load 0 at volume 2, odd ones to load -1 at
    // volume 1, which makes each change of level as large as possible here.
    e.SetVolume(k % 2 ? 1.0f : 2.0f);
    const auto part = Channel(Render(0.037f), 0);
    change.insert(change.end(), part.begin(), part.end());
  }
  // The reference is taken in the louder of the two states, whose own steps set the limit for the
  // glides.
  e.SetParameterByName("Load", 0.0f);
  e.SetVolume(2.0f);
  const auto settled = Channel(Render(0.5f), 0);
  // Switched at once, level would jump by most of a sample's value; glided, the change never
  // steps further than the settled sound does by itself.
  EXPECT_LE(MaxStep(change), MaxStep(settled) * 1.2f);
  // The wave must swing far wider than it steps, or a jump could hide inside the limit above.
  EXPECT_GT(test::Peak(settled), 10.0f * MaxStep(settled));

  e.SetParameterByName("RPM", 7000);
  Render(0.5f);
  // 7000 rpm over 30 is 233.3 Hz. The half second rendered before this gives the glide time to
  // arrive.
  EXPECT_NEAR(Fundamental(Mono(Render(0.5f)), kRate, 15, 600), 233.3, 233.3 * 0.03);
}

TEST_F(AudioCoreTest, SourcesPanTowardsTheirSideOfTheListener) {
  struct Case {
    Vec3 source;
    Quat listener;
    bool rightLouder;
  };
  const Quat turned = Quat::Euler(0, 180, 0);  // facing -z: its right is world -x
  const Quat right90 = Quat::Euler(0, 90, 0);  // facing +x: world -z is on its right
  // The first two cases move the source, the last two turn the listener, so panning by world
  // position alone would fail: a source at +x is on the left once the listener faces -z.
  for (Case c : {Case{{5, 0, 0}, Quat::Identity(), true}, Case{{-5, 0, 0}, Quat::Identity(), false},
                 Case{{5, 0, 0}, turned, false}, Case{{0, 0, -5}, right90, true}}) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    core->SetListener(Vec3{}, c.listener);
    EventInstance e = Engine(3000, 0.5f);
    e.Set3DAttributes(c.source);
    const auto out = Render(0.5f);
    // The first tenth of a second is left out of both channels so that start-up does not blur the
    // comparison.
    const double l = Rms(Channel(out, 0, kRate / 10)), r = Rms(Channel(out, 1, kRate / 10));
    if (c.rightLouder)
      EXPECT_GT(r, 3.0 * l) << c.source.x << "," << c.source.z;
    else
      EXPECT_GT(l, 3.0 * r) << c.source.x << "," << c.source.z;
  }
}

TEST_F(AudioCoreTest, DistanceAttenuatesAndMasterVolumeScales) {
  // Renders the same engine on a new core, so position and master volume are the sole differences
  // between two levels.
  auto level = [&](Vec3 at, float master) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    core->SetMasterVolume(master);
    EventInstance e = Engine(3000, 0.5f);
    e.Set3DAttributes(at);
    return Rms(Mono(Render(0.5f), kRate / 10));
  };
  // At 2 m the source is inside the authored 4 m and plays at full level; at 16 m the level is 4 /
  // 16, a quarter of it. 500 m is past the event's range and must give exact silence, not a very
  // small value.
  const double near = level({0, 0, 2}, 1.0f), mid = level({0, 0, 16}, 1.0f), far = level({0, 0, 500}, 1.0f);
  EXPECT_NEAR(mid / near, 4.0 / 16.0, 0.03) << "inverse distance beyond the authored 4 m";
  EXPECT_EQ(far, 0.0);
  EXPECT_NEAR(level({0, 0, 2}, 0.5f) / near, 0.5, 0.01);
}

// A pile-up at the listener: a dozen heavy impacts, glass and a backfire at full volume on
// top of a revving engine. The mix is held under the ceiling (no sample at full scale), stays
// loud while it lasts, and the engine comes back to its own level once the crash has passed.
TEST_F(AudioCoreTest, LoudEventsNeverClipTheMix) {
  EventInstance engine = Engine(6000, 1.0f);
  engine.Set3DAttributes({0, 0, 4});
  // The level to return to, measured before the crash with the same length and the same skipped
  // start as the measurement at the end.
  const double engineAlone = Rms(Mono(Render(0.3f), kRate / 10));
  // A gain of 1 means the limiter is idle. If the engine alone were already held down, the
  // recovery check below would prove nothing.
  ASSERT_FLOAT_EQ(core->LimiterGain(), 1.0f) << "the engine alone is under the ceiling";
  for (int i = 0; i < 12; ++i) core->PlayOneShot("event:/Collisions/ImpactHeavy", {0, 0, 1}, 1.0f);
  core->PlayOneShot("event:/Collisions/GlassBreak", {0, 0, 1}, 1.0f);
  core->PlayOneShot("event:/Vehicle/Backfire", {0, 0, 1}, 1.0f);
  const std::vector<float> crash = Render(0.5f);
  float peak = 0;
  int fullScale = 0;
  for (float x : crash) {
    peak = std::fmax(peak, std::fabs(x));
    fullScale += std::fabs(x) >= 0.999f ? 1 : 0;
  }
  EXPECT_EQ(fullScale, 0);
  // The small margin is for float rounding alone.
  EXPECT_LE(peak, AudioCore::kCeiling + 1e-6f);
  // Keeps the ceiling check honest, since a mix turned down to almost nothing would pass it as
  // well.
  EXPECT_GT(peak, 0.5f * AudioCore::kCeiling) << "the crash is still loud";
  EXPECT_LT(MaxStep(Mono(crash, 0)), 0.5) << "the limiter does not click";
  // Long enough for the one-shots to end and for the limiter to let go again.
  Render(3.0f);
  const double after = Rms(Mono(Render(0.3f), kRate / 10));
  EXPECT_NEAR(after / engineAlone, 1.0, 0.1) << "the engine's level recovers";
  EXPECT_FLOAT_EQ(core->LimiterGain(), 1.0f);
}

TEST_F(AudioCoreTest, RendersAreReproducible) {
  // Uses noisy sounds on purpose. Two new cores must give equal floats, so any randomness in a
  // voice has to start from the same state on each core and must not depend on the clock or on
  // earlier runs.
  auto once = [&] {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EventInstance t = Make("event:/Tyres/Gravel");
    t.SetParameterByName("Speed", 15);
    t.SetParameterByName("Slip", 0.5f);
    t.Start();
    core->PlayOneShot("event:/Collisions/GlassBreak", Vec3{1, 0, 1}, 0.8f);
    return Render(0.3f);
  };
  EXPECT_EQ(once(), once());
}

TEST_F(AudioCoreTest, TyresFollowSpeedAndSlipAndOnlyAsphaltSqueals) {
  // Starts a tyre loop at fixed speed and slip, drops the first 0.1 s and returns the rest as
  // mono.
  auto tyre = [&](const char* path, float speed, float slip) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EventInstance t = Make(path);
    t.SetParameterByName("Speed", speed);
    t.SetParameterByName("Slip", slip);
    t.Start();
    Render(0.1f);
    return Mono(Render(0.5f));
  };
  for (const char* path :
       {"event:/Tyres/Asphalt", "event:/Tyres/Grass", "event:/Tyres/Dirt", "event:/Tyres/Gravel"}) {
    // A standing wheel may leave a tiny residue, so the limit is close to zero and not zero
    // itself.
    EXPECT_LT(Rms(tyre(path, 0, 0)), 1e-4) << path << ": standing still is silent";
    const double slow = Rms(tyre(path, 5, 0)), fast = Rms(tyre(path, 30, 0));
    EXPECT_GT(slow, 0.003) << path;
    EXPECT_GT(fast, slow * 1.5) << path;
    // Speed is the same on both sides, so the extra loudness comes from slip alone.
    EXPECT_GT(Rms(tyre(path, 15, 1.0f)), Rms(tyre(path, 15, 0.0f)) * 1.3) << path;
  }
  // A squeal is a tone: strongly periodic, unlike rolling or sliding noise. The probe's
  // pitch search finds it on asphalt and finds nothing on grass.
  const auto squeal = tyre("event:/Tyres/Asphalt", 15, 1.0f);
  std::vector<float> tone;
  for (size_t i = 0; i + 1 < squeal.size(); ++i) tone.push_back(squeal[i]);
  // The probe answers 0 when it finds no pitch, so any value above the lower end of the search
  // counts as a tone; the grass check below relies on that same 0.
  EXPECT_GT(Fundamental(tone, kRate, 700, 1400), 700.0);
  EXPECT_EQ(Fundamental(tyre("event:/Tyres/Grass", 15, 1.0f), kRate, 700, 1400), 0.0);
}

TEST_F(AudioCoreTest, ScrapeFollowsSpeedAndFadesWithTime) {
  // Time is an ordinary parameter that the caller sets. Here it is held still for the whole
  // render, so each result shows one point of the fade.
  auto scrape = [&](float speed, float time) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EventInstance s = Make("event:/Collisions/Scrape");
    s.SetParameterByName("Speed", speed);
    s.SetParameterByName("Time", time);
    s.Start();
    Render(0.1f);
    return Rms(Mono(Render(0.3f)));
  };
  const double fast = scrape(10, 0), slow = scrape(2, 0);
  EXPECT_GT(slow, 0.005);
  EXPECT_GT(fast, slow * 1.5);
  // The fade is gradual: at 0.25 the level is already below 70 percent of the start, and at 0.5 it
  // is gone.
  EXPECT_LT(scrape(10, 0.25f), fast * 0.7);
  EXPECT_LT(scrape(10, 0.5f), 1e-4) << "silent once Time reaches the fade time";
  EXPECT_LT(scrape(0, 0), 1e-4);
}

TEST_F(AudioCoreTest, ReleasedLoopKeepsPlayingUntilStoppedThenFrees) {
  EventDescription d;
  ASSERT_EQ(core->GetEvent("event:/Vehicle/Engine", d), AudioResult::Ok);
  EventInstance unused;
  // Creating an instance is enough to make it count as live, even if it is never started.
  d.CreateInstance(unused);
  EXPECT_EQ(core->LiveInstances(), 1);
  unused.Release();
  EXPECT_EQ(core->LiveInstances(), 0) << "released before starting: freed at once";
  EXPECT_EQ(unused.Start(), AudioResult::InvalidHandle);

  EventInstance e = Engine(2000, 0.0f);
  // A second handle to the same instance, used to show that Release ends them all and not just the
  // one it was called on.
  EventInstance copy = e;
  e.Release();
  Render(0.5f);
  // Releasing a playing loop does not stop it. No handle can reach it any more, so StopAll is what
  // ends it below.
  EXPECT_EQ(core->SoundingInstances(), 1);
  EXPECT_EQ(copy.Stop(), AudioResult::InvalidHandle) << "every handle of a released instance is dead";
  core->StopAll(StopMode::Immediate);
  // Stopping ramps the sound down inside the render, so the instance is freed after some audio has
  // been produced.
  Render(0.1f);
  EXPECT_EQ(core->LiveInstances(), 0);
}

TEST_F(AudioCoreTest, RestartDuringFadeOutResumesWithoutAClick) {
  EventInstance e = Engine(3000, 0.5f);
  const auto before = Mono(Render(0.3f), kRate / 10);
  e.Stop();
  // Stops partway through the fade, so Start meets a voice that is still sounding at a lower
  // level.
  Render(0.05f);
  EXPECT_EQ(e.Start(), AudioResult::Ok);
  EXPECT_TRUE(e.IsPlaying());
  const auto resumed = Mono(Render(0.3f));
  EXPECT_LT(MaxStep(resumed), MaxStep(before) * 1.5f + 1e-3f);
  // The first tenth of a second is skipped so that the climb back to full level does not pull the
  // average down.
  EXPECT_NEAR(Rms(std::vector<float>(resumed.begin() + kRate / 10, resumed.end())), Rms(before),
              Rms(before) * 0.3);
}

TEST_F(AudioCoreTest, HandlesOutliveTheirCore) {
  EventInstance e = Engine(2000, 0.0f);
  EventDescription d;
  core->GetEvent("event:/Collisions/ImpactLight", d);
  // Drops the last owner of the core while an instance is playing. From here each call has to
  // answer with a result code and must not touch freed memory.
  core.reset();
  EXPECT_FALSE(e.IsValid());
  EXPECT_EQ(e.Stop(), AudioResult::InvalidHandle);
  EventInstance i;
  EXPECT_EQ(d.CreateInstance(i), AudioResult::InvalidHandle);
  EXPECT_EQ(d.Path(), "event:/Collisions/ImpactLight") << "a description keeps what it describes";
}

TEST(AudioSamples, WavFilesPlayAtTheirPitchAfterResampling) {
  const auto dir = std::filesystem::temp_directory_path() / "wf_audio_sample_test";
  std::filesystem::create_directories(dir);
  // 440 Hz at 22050 Hz, mono, one second.
  std::vector<float> tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(2 * 3.14159265 * 440.0 * i / 22050.0);
  ASSERT_TRUE(WriteWavFile((dir / "tone.wav").string(), tone.data(), tone.size(), 1, 22050));
  WavData back;
  ASSERT_TRUE(ReadWavFile((dir / "tone.wav").string(), back));
  EXPECT_EQ(back.sampleRate, 22050);
  EXPECT_EQ(back.channels, 1);
  ASSERT_EQ(back.samples.size(), tone.size());
  EXPECT_NEAR(back.samples[100], tone[100], 1e-4);

  auto core = AudioCore::Create(kRate);
  // The last argument of this call is the folder in which the relative sample name is looked up.
  ASSERT_TRUE(core->LoadBankText(R"({ "events": [
      { "path": "event:/Tone", "spatial": false, "voice": { "kind": "sample", "file": "tone.wav" } },
      { "path": "event:/ToneLoop", "parameters": [ { "name": "Pitch", "min": 0.5, "max": 2, "default": 1, "glide": 0 } ],
        "voice": { "kind": "sample", "file": "tone.wav", "loop": true } } ] })",
                                 "samples.json", dir.string()));
  ASSERT_EQ(core->EventPaths().size(), 2u);
  ASSERT_EQ(core->PlayOneShot("event:/Tone", Vec3{}, 1.0f), AudioResult::Ok);
  // Two seconds of stereo, twice the length of the file, so that both the end of a one-shot and
  // the repeat of a loop fall inside it.
  std::vector<float> out(2 * kRate * 2);
  core->Render(out.data(), kRate * 2);
  // Played without resampling, the tone would come out at 440 x 48000 / 22050, about 958 Hz. That
  // lies inside the searched range, so the mistake would be found and not missed.
  EXPECT_NEAR(Fundamental(Mono(out, 1000, kRate / 2), kRate, 100, 1000), 440.0, 4.0);
  // The file lasts one second; looking from 1.05 s leaves a little room for its end.
  EXPECT_EQ(test::Peak(Mono(out, kRate + kRate / 20)), 0.0f) << "a one-shot sample ends with its file";
  EXPECT_EQ(core->LiveInstances(), 0);

  EventDescription loop;
  core->GetEvent("event:/ToneLoop", loop);
  EventInstance i;
  loop.CreateInstance(i);
  i.SetParameterByName("Pitch", 2.0f);
  i.Start();
  core->Render(out.data(), kRate * 2);
  // At pitch 2 the file is used up after half a second, so the window from 1 s to 1.5 s hears a
  // later pass of the loop.
  EXPECT_NEAR(Fundamental(Mono(out, kRate + 1000, kRate * 3 / 2), kRate, 100, 1500), 880.0, 8.0)
      << "still sounding after the file's length, at the pitch asked";

  // Broken files are refused with a reason, never read past their end.
  auto image = [](uint16_t format, uint16_t channels, uint16_t bits, uint32_t fmtLen, bool data) {
    // Builds a small file image by hand. The four zero bytes after RIFF are the overall size; the
    // good image at the end parses with them, so the parser must not depend on that field.
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    auto u32 = [&](uint32_t v) {
      // WAV numbers are little-endian: 22050 is 0x5622 and is written as 22 56 00 00.
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
    };
    u32(fmtLen);
    u16(format);
    u16(channels);
    u32(22050);
    // Byte rate and block align are left at zero as well, which the parser must accept for the
    // last image to pass.
    u32(0);
    u16(0);
    u16(bits);
    if (data) {
      b.insert(b.end(), {'d', 'a', 't', 'a'});
      // Claims 1000 bytes of data although a single one follows, so a reader that believed the
      // size would run past the end of the buffer.
      u32(1000);
      b.push_back(1);
    }
    return b;
  };
  const std::vector<std::vector<uint8_t>> broken = {
      image(1, 1, 16, 200, true),  // fmt chunk longer than the file
      image(1, 0, 16, 16, true),   // no channels
      image(1, 1, 12, 16, true),   // odd sample size
      image(2, 1, 4, 16, true),    // compressed
      image(1, 1, 16, 16, false),  // no data
      {'R', 'I', 'F', 'F', 0, 0},  // truncated header
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    WavData bad;
    std::string why;
    EXPECT_FALSE(ParseWav(broken[i].data(), broken[i].size(), bad, &why)) << i;
    EXPECT_FALSE(why.empty()) << i;
  }
  WavData shortData;
  const auto truncated = image(1, 1, 16, 16, true);
  ASSERT_TRUE(ParseWav(truncated.data(), truncated.size(), shortData))
      << "a data size past the end is cut to the file";
  EXPECT_EQ(shortData.samples.size(), 0u) << "one stray byte is not a 16-bit sample";
  // Removes the files again; both events have finished with them by now.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

// With no one listening, loops skip their synthesis but keep their life cycle: they play,
// stop after their fade and free themselves; one-shots still end on time.
TEST_F(AudioCoreTest, UnheardMixKeepsTheLifeCycleOfLoopsAndOneShots) {
  core->SetSynthesis(false);
  EventInstance e = Engine(2000, 0.0f);
  ASSERT_EQ(core->PlayOneShot("event:/Collisions/ImpactMedium", Vec3{0, 0, 1}, 1.0f), AudioResult::Ok);
  Render(0.5f);
  // Both still count as sounding although no samples are made for them, because the count follows
  // their state and not the output.
  EXPECT_EQ(core->SoundingInstances(), 2);
  Render(3.0f);
  EXPECT_EQ(core->SoundingInstances(), 1) << "the one-shot ended";
  // Stop has to come first: Release makes the handle invalid, and a loop released while playing
  // would go on for ever.
  e.Stop();
  e.Release();
  Render(0.5f);
  EXPECT_EQ(core->LiveInstances(), 0) << "the stopped loop faded out and freed itself";
}

// A voice out of earshot (beyond its event's distance) makes no samples, which changes nothing
// that is heard: the mix is the same sample for sample, and a one-shot there, or under a silent
// output, still ends on the same block as one that is heard.
TEST_F(AudioCoreTest, OutOfEarshotVoicesAddNothingAndOneShotsEndOnTime) {
  for (const char* path :
       {"event:/Collisions/ImpactHeavy", "event:/Collisions/GlassBreak", "event:/Vehicle/Backfire"}) {
    SCOPED_TRACE(path);
    // Blocks rendered until the one-shot has gone, with the mix of the first second.
    auto run = [&](Vec3 at, bool synthesis, std::vector<float>* mix) {
      core = AudioCore::Create(kRate);
      core->LoadBanksFrom(test::AudioContentDir() + "/audio");
      core->SetSynthesis(synthesis);
      // The engine plays in each run, so the mix has something to compare and the loop below waits
      // for the count to fall to one, not to zero.
      EventInstance e = Engine(2500, 0.5f);
      e.Set3DAttributes(Vec3{0, 0, 3});
      EXPECT_EQ(core->PlayOneShot(path, at, 1.0f), AudioResult::Ok);
      int blocks = 0;
      std::vector<float> block(2 * AudioCore::kBlock);
      // The second condition gives up after ten seconds of blocks, so a one-shot that never ends
      // fails the test and does not hang it.
      while (core->SoundingInstances() > 1 && blocks < 10 * kRate / AudioCore::kBlock) {
        core->Render(block.data(), AudioCore::kBlock);
        // Keeps at most the first second. If the one-shot ends sooner the mix is shorter, which is
        // why the comparison buffer takes its size from this one.
        if (mix && blocks < kRate / AudioCore::kBlock) mix->insert(mix->end(), block.begin(), block.end());
        ++blocks;
      }
      return blocks;
    };
    std::vector<float> farMix, aloneMix;
    const int heard = run({0, 0, 2}, true, nullptr);
    const int far = run({0, 0, 5000}, true, &farMix);
    const int unheard = run({0, 0, 2}, false, nullptr);
    aloneMix.resize(farMix.size());
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    EventInstance e = Engine(2500, 0.5f);
    e.Set3DAttributes(Vec3{0, 0, 3});
    // The same audio in one long call, against single blocks in the run above. Exact equality
    // therefore also requires that the way a render is split up does not change the samples.
    core->Render(aloneMix.data(), static_cast<int>(aloneMix.size() / 2));
    // Makes sure the one-shot really played for a while, since equal counts near zero would say
    // little about when it ends.
    EXPECT_GT(heard, 10);
    EXPECT_EQ(far, heard);
    EXPECT_EQ(unheard, heard);
    EXPECT_EQ(farMix, aloneMix) << "the distant one-shot adds nothing to the engine beside the listener";
  }
}

TEST_F(AudioCoreTest, PauseSilencesTheMixAndEverySoundCarriesOnAfterIt) {
  EventInstance engine = Engine(2500, 0.5f);
  EventInstance hit = Make("event:/Collisions/ImpactHeavy");
  hit.Start();
  // Short enough that the impact is still ringing when the pause begins.
  Render(0.05f);
  core->SetPaused(true);
  const std::vector<float> paused = Render(2.0f);
  // One block fades out; after it, nothing.
  EXPECT_EQ(Rms(std::vector<float>(paused.begin() + 2 * AudioCore::kBlock, paused.end())), 0.0);
  EXPECT_TRUE(hit.IsPlaying()) << "an impact is not used up while the game is paused";
  core->SetPaused(false);
  const std::vector<float> after = Render(0.1f);
  EXPECT_GT(Rms(after), 0.01);
  EXPECT_TRUE(engine.IsPlaying());
}

TEST_F(AudioCoreTest, BankVolumeScalesOnlyTheEventsOfThatBank) {
  // Sets the bank volume on a new core before the engine starts, then measures after the start-up
  // ramps. The returned handle is dropped, which leaves the loop playing.
  auto engineRms = [&](const char* bank, float volume) {
    core = AudioCore::Create(kRate);
    core->LoadBanksFrom(test::AudioContentDir() + "/audio");
    core->SetBankVolume(bank, volume);
    Engine(3000, 0.5f);
    Render(0.1f);  // past the ramps
    return Rms(Render(0.2f));
  };
  const double full = engineRms("Vehicle", 1.0f);
  ASSERT_GT(full, 0.01);
  // Volume acts linearly on the level, so half the volume must give half the RMS, within 2 percent
  // of the full level.
  EXPECT_NEAR(engineRms("Vehicle", 0.5f), 0.5 * full, 0.02 * full);
  EXPECT_EQ(engineRms("Vehicle", 0.0f), 0.0);
  EXPECT_NEAR(engineRms("Collisions", 0.0f), full, 1e-9 * full)
      << "another bank's volume leaves the engine alone";
  // A bank whose volume was never set reports 1, even after another bank has been turned down to
  // zero.
  EXPECT_FLOAT_EQ(core->BankVolume("Tyres"), 1.0f);
}

}  // namespace
}  // namespace wf
