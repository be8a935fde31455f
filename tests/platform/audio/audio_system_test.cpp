// The audio subsystem inside an engine: emitters and the listener on scene objects, the
// frame loop rendering in step with game frames, outputs, and authored emitters.
#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/audio/audio_emitter.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_output.h"
#include "platform/log/log.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"
#include "signal_probe.h"
#include "support/test_engine.h"

namespace wf {
namespace {

using test::Channel;
using test::Fundamental;
using test::MaxStep;
using test::Mono;
using test::Rms;

// Steps an engine at a fixed frame time and judges its audio by measuring the samples it renders.
// The fixture supplies a temporary content folder, a listener and an output that records into
// memory. The usual path is to place an emitter, set its parameters, advance with Run, then check
// the level, pitch or largest step of the newest samples. The recording grows with the game
// frames, so a window can only be measured after enough frames have run. Tests that switch outputs
// read their result from the new output.
constexpr int kRate = 48000;
constexpr float kDt = 0.02f;
constexpr int kFramePerFrame = 960;  // 0.02 s at 48 kHz

class AudioSystemTest : public test::EngineTest {
 protected:
  test::EngineSetup Setup() const override {
    test::EngineSetup s;
    s.fixedDelta = kDt;
    s.contentDir = content.Path();
    return s;
  }
  void SetUp() override {
    // A content folder holding the shipped banks, plus whatever a test writes.
    std::filesystem::create_directories(content.Path() + "/audio");
    // The iterator does not descend into subfolders, and copy_file throws on a folder or an
    // existing target, so the source folder has to stay flat.
    for (const auto& f : std::filesystem::directory_iterator(test::AudioContentDir() + "/audio"))
      std::filesystem::copy_file(f.path(), content.Path() + "/audio/" + f.path().filename().string());
    // Trigger numbers 1 and 2 must load as ObjectStart and ObjectDestroy; the template test checks
    // this, so renumbering that enum breaks it.
    content.Write("templates/siren.json", R"({"type": "Template", "root": {
      "name": "Siren", "components": [{"type": "AudioEmitter", "Event": "event:/Vehicle/Engine",
        "PlayEvent": 1, "StopEvent": 2, "AllowFadeout": false, "Volume": 0.5,
        "Params": [{"Name": "RPM", "Value": 3000}, {"Name": "Load", "Value": 0.5}]}]}})");
    // The files are written before the base set-up, and engine is used only after it.
    EngineTest::SetUp();
    audio = engine->Get<AudioSystem>();
    if (!audio) audio = &engine->AddSubsystem<AudioSystem>(*engine);
    // The helpers below read through this pointer, so a test that switches to a new memory output
    // must assign it again.
    mem = &audio->UseMemoryOutput();
    Object* ear = CreateObject("Ear");
    listener = ear->AddComponent<AudioListener>();
  }

  // Rounds instead of truncating, because a quotient such as 0.3 / 0.02 may land just under 15 in
  // floating point and lose a frame.
  void Run(float seconds) { Frames(static_cast<int>(std::lround(seconds / kDt)), kDt); }
  size_t FramesOut() const { return mem->samples.size() / 2; }
  /// Stereo rendered from frame `from` on.
  std::vector<float> Since(size_t from) const {
    // The start must not exceed FramesOut(). Callers subtract from that unsigned count, so they
    // must first have rendered at least the window they ask for: kRate / 10 is 4800 frames, or
    // five game frames.
    return std::vector<float>(mem->samples.begin() + 2 * from, mem->samples.end());
  }

  // Returns an emitter that has not played yet: its start trigger fires once frames run, which
  // leaves the caller time to set parameters. The object owns the component, so the pointer is
  // dead once the object is destroyed.
  AudioEmitter* Emitter(const char* name, const char* event, Vec3 at) {
    Object* o = CreateObject(name);
    o->transform().SetPosition(at);
    auto* e = o->AddComponent<AudioEmitter>();
    e->Event = event;
    e->PlayEvent = EmitterGameEvent::ObjectStart;
    e->StopEvent = EmitterGameEvent::ObjectDestroy;
    return e;
  }

  test::TempDir content;
  AudioSystem* audio = nullptr;
  MemoryOutput* mem = nullptr;
  AudioListener* listener = nullptr;
};

TEST_F(AudioSystemTest, EmitterPlaysOnStartFollowsRpmAndStopsWithoutAClick) {
  AudioEmitter* engineSound = Emitter("Car", "event:/Vehicle/Engine", {0, 0, 3});
  ParameterId rpm, load;
  ASSERT_EQ(engineSound->Description().GetParameterIdByName("RPM", rpm), AudioResult::Ok);
  ASSERT_EQ(engineSound->Description().GetParameterIdByName("Load", load), AudioResult::Ok);
  EXPECT_EQ(engineSound->SetParameter(load, 0.0f), AudioResult::Ok) << "kept until it plays";
  EXPECT_FALSE(engineSound->IsPlaying());
  Run(kDt);
  EXPECT_TRUE(engineSound->IsPlaying()) << "played by its start trigger";
  EXPECT_EQ(FramesOut(), size_t(kFramePerFrame)) << "one frame of 0.02 s renders 960 frames";

  for (float r : {1200.0f, 4800.0f}) {
    EXPECT_EQ(engineSound->SetParameter(rpm, r), AudioResult::Ok);
    const size_t from = FramesOut();
    Run(0.5f);
    // Skips the first 0.2 s after the change so that only the settled pitch is measured. The
    // expected pitch is rpm / 30, so 1200 gives 40 Hz and 4800 gives 160 Hz, each within 3 %.
    EXPECT_NEAR(Fundamental(Mono(Since(from), kRate / 5), kRate, 15, 600), r / 30.0f, r / 30.0f * 0.03) << r;
  }

  // At idle, a cut would jump far beyond any step of the running sound.
  engineSound->SetParameter(rpm, 900.0f);
  Run(0.5f);
  const auto steady = Channel(Since(FramesOut() - kRate / 4), 0);
  const size_t stopAt = FramesOut();
  engineSound->Stop();
  EXPECT_FALSE(engineSound->IsPlaying());
  Run(0.5f);
  // Starts one frame before the stop, so the step from the last running sample to the first
  // stopping one is measured too.
  const auto tail = Channel(Since(stopAt - 1), 0);
  EXPECT_LE(MaxStep(tail), MaxStep(steady) * 1.2f + 1e-5f);
  // Shows that the step check means something: the peak is over ten times the largest normal step,
  // so a cut near the peak would stand out.
  EXPECT_GT(test::Peak(steady), 10.0f * MaxStep(steady));
  // The fade has to be over 0.3 s after the stop; the remaining 0.2 s of the run must be exactly
  // zero.
  EXPECT_EQ(test::Peak(Channel(Since(stopAt + kRate * 3 / 10), 0)), 0.0f);
  // 1 first frame, 2 x 25 for the two speeds, 25 at idle and 25 after the stop make 101.
  EXPECT_EQ(FramesOut(), size_t(kFramePerFrame) * 101) << "rendered in step with the frames";

  engineSound->Play();
  Run(0.1f);
  EXPECT_TRUE(engineSound->IsPlaying()) << "plays again after a stop, at the values it was given";
}

TEST_F(AudioSystemTest, DestroyingTheObjectStopsItsLoopQuietly) {
  AudioEmitter* e = Emitter("Car", "event:/Tyres/Asphalt", {0, 0, 2});
  e->SetParameter("Speed", 20.0f);
  Run(0.3f);
  // The loop must be audible first, or the silence measured later would prove nothing.
  ASSERT_GT(Rms(Mono(Since(FramesOut() - kRate / 10))), 0.005);
  Destroy(&e->object());
  Run(0.5f);
  EXPECT_EQ(test::Peak(Mono(Since(FramesOut() - kRate / 10))), 0.0f);
  // Silence alone could hide a muted instance that still runs, so the count must reach zero as
  // well.
  EXPECT_EQ(audio->Core().LiveInstances(), 0);
}

TEST_F(AudioSystemTest, ListenerOrientationPansAndEmittersFollowTheirObjects) {
  // The ear faces +x: world -z is on its right.
  listener->transform().SetPositionAndRotation(Vec3{10, 0, 0}, Quat::Euler(0, 90, 0));
  AudioEmitter* e = Emitter("Car", "event:/Vehicle/Engine", {10, 0, -5});
  e->SetParameter("RPM", 3000.0f);
  Run(0.3f);
  // Each call measures the newest 0.1 s, so run frames after a change before calling it again.
  auto level = [&](int ch) { return Rms(Channel(Since(FramesOut() - kRate / 10), ch)); };
  EXPECT_GT(level(1), 3.0 * level(0)) << "right louder";
  e->transform().SetPosition(Vec3{10, 0, 5});
  Run(0.3f);
  EXPECT_GT(level(0), 3.0 * level(1)) << "moved to the left of the ear";

  // A second listener enabled later takes over; disabling it hands back to the first.
  Object* other = CreateObject("OtherEar");
  other->transform().SetPosition(Vec3{10, 0, 0});  // faces +z: the car (z = 5) is ahead
  auto* second = other->AddComponent<AudioListener>();
  EXPECT_EQ(audio->ActiveListener(), second);
  Run(0.3f);
  // With the car straight ahead both channels should match. This fails if the first listener,
  // which has the car on its left, is still in use.
  EXPECT_NEAR(level(0) / level(1), 1.0, 0.05);
  second->SetEnabled(false);
  EXPECT_EQ(audio->ActiveListener(), listener);
}

TEST_F(AudioSystemTest, EmittersMovedWhileNobodyListensAreHeardWhereTheyAre) {
  // Under a silent output the emitters are not placed each frame; the first heard frame places
  // them before it renders.
  listener->transform().SetPositionAndRotation(Vec3{0, 0, 0}, Quat::Identity());  // right is +x
  AudioEmitter* e = Emitter("Car", "event:/Vehicle/Engine", {-5, 0, 0});
  e->SetParameter("RPM", 3000.0f);
  Run(0.2f);
  audio->UseSilentOutput();
  Run(0.2f);
  e->transform().SetPosition(Vec3{5, 0, 0});
  Run(0.2f);
  // Fetches the pointer again, since Since() must read the new output and not the one used before
  // the silent stretch.
  mem = &audio->UseMemoryOutput();
  Run(0.1f);
  // Reads from frame 0, so the first heard frames count and a late placement would add sound on
  // the left.
  const auto heard = Since(0);
  ASSERT_GT(heard.size(), 0u);
  EXPECT_GT(Rms(Channel(heard, 1)), 3.0 * Rms(Channel(heard, 0))) << "heard on the right, where it went";
}

TEST_F(AudioSystemTest, UnknownEventsAreReportedAndPlayNothing) {
  LogCapture logs;
  AudioEmitter* e = Emitter("Ghost", "event:/Nope", {0, 0, 1});
  Run(0.1f);
  e->Play();
  EXPECT_FALSE(e->IsPlaying());
  // An unresolved event is reported ahead of the parameter; the known event at the end of this
  // test gives ParameterNotFound instead.
  EXPECT_EQ(e->SetParameter("RPM", 1.0f), AudioResult::EventNotFound);
  // The start trigger, the explicit Play and SetParameter have all met the bad path by now, yet a
  // single warning is allowed.
  EXPECT_EQ(logs.Count(LogLevel::Warning, "Event not found: event:/Nope"), 1) << "once per emitter";
  EXPECT_EQ(audio->PlayOneShot("event:/Nope", Vec3{}, 1.0f), AudioResult::EventNotFound);
  EventId id;
  EXPECT_EQ(audio->LookupId("event:/Nope", id), AudioResult::EventNotFound);
  Run(0.1f);
  EXPECT_EQ(test::Peak(mem->samples), 0.0f);

  // Fixing the path makes it work; the warning belonged to the old one.
  e->Event = "event:/Vehicle/Engine";
  e->Play();
  EXPECT_TRUE(e->IsPlaying());
  EXPECT_EQ(e->SetParameter("Slip", 1.0f), AudioResult::ParameterNotFound);
}

TEST_F(AudioSystemTest, OneShotsFreeThemselvesInTheFrameLoop) {
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(audio->PlayOneShot(i % 2 ? "event:/Collisions/ImpactHeavy" : "event:/Collisions/GlassBreak",
                                 Vec3{float(i), 0, 5}, 0.05f * i),
              AudioResult::Ok);
  // All 20 count before any frame runs, including the first, whose volume is 0.05 x 0 = 0.
  EXPECT_EQ(audio->Core().LiveInstances(), 20);
  Run(0.2f);
  EXPECT_GT(Rms(Mono(mem->samples)), 0.001);
  Run(3.0f);
  EXPECT_EQ(audio->Core().LiveInstances(), 0);
  EXPECT_EQ(test::Peak(Mono(Since(FramesOut() - kRate / 2))), 0.0f);
}

TEST_F(AudioSystemTest, EmittersAreAuthoredInTemplatesAndCopied) {
  auto t = engine->Assets().Load<Template>("templates/siren.json");
  ASSERT_TRUE(t);
  Object* a = Instantiate(*t, Vec3{0, 0, 2}, Quat::Identity());
  ASSERT_NE(a, nullptr);
  auto* e = a->GetComponent<AudioEmitter>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Event, "event:/Vehicle/Engine");
  EXPECT_EQ(e->PlayEvent, EmitterGameEvent::ObjectStart);
  EXPECT_EQ(e->StopEvent, EmitterGameEvent::ObjectDestroy);
  EXPECT_FALSE(e->AllowFadeout);
  EXPECT_FLOAT_EQ(e->Volume, 0.5f);
  Run(0.5f);
  // Drops the first 0.2 s, then expects 3000 / 30 = 100 Hz, which shows that the authored
  // parameter reaches the sound.
  EXPECT_NEAR(Fundamental(Mono(Since(kRate / 5)), kRate, 15, 600), 100.0, 3.0) << "authored RPM 3000";

  // Copies the live object, not the template, so the settings must survive on the component
  // itself.
  Object* copy = Instantiate(*a);
  auto* c = copy->GetComponent<AudioEmitter>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->PlayEvent, e->PlayEvent);
  EXPECT_EQ(c->StopEvent, e->StopEvent);
  ASSERT_EQ(c->Params.size(), 2u);
  EXPECT_FLOAT_EQ(c->Params[0].Value, 3000.0f);

  // By name, as scene files do.
  Object* o = CreateObject("ByName");
  EXPECT_NE(dynamic_cast<AudioEmitter*>(o->AddComponent("AudioEmitter")), nullptr);
  EXPECT_NE(dynamic_cast<AudioListener*>(o->AddComponent("AudioListener")), nullptr);
}

TEST_F(AudioSystemTest, WavFileOutputRecordsWhatWasHeardInStepWithFrames) {
  const std::string path = content.Path() + "/out.wav";
  ASSERT_TRUE(SetAudioOutputToWavFile(*engine, path));
  EXPECT_STREQ(audio->OutputName(), "wav");
  AudioEmitter* e = Emitter("Car", "event:/Vehicle/Engine", {0, 0, 3});
  e->SetParameter("RPM", 2400.0f);
  Run(1.0f);
  WavData wav;
  ASSERT_TRUE(ReadWavFile(path, wav)) << "readable while the run goes on";
  // One second is 50 game frames of 960, so the file must already hold 48000 frames.
  EXPECT_EQ(wav.Frames(), size_t(50 * kFramePerFrame));
  EXPECT_NEAR(Fundamental(Mono(wav.samples, kRate / 2), kRate, 15, 600), 80.0, 2.5);

  LogCapture logs;
  EXPECT_FALSE(SetAudioOutputToWavFile(*engine, content.Path() + "/no/such/dir/out.wav"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Cannot write audio"));
  EXPECT_STREQ(audio->OutputName(), "wav") << "a failed switch keeps the output it had";
}

TEST_F(AudioSystemTest, HeadlessRunsSilentAndAMissingDeviceNeverStopsTheGame) {
  // Comparing with a std::string compares the text; two char pointers would be compared by
  // address.
  EXPECT_NE(AudioSystem(*engine).OutputName(), std::string("sdl")) << "headless opens no device";

  const char* previous = std::getenv("SDL_AUDIODRIVER");
  // Copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous ? previous : "";
  AudioSystemOptions withDevice;
  withDevice.deviceWhenHeadless = true;
  {
    // Set before the system is constructed, as its output is checked right after construction. The
    // log capture also comes first, to catch the warning.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture logs;
    AudioSystem sys(*engine, withDevice);
    EXPECT_STREQ(sys.OutputName(), "silent");
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "runs silent"));
    sys.EndFrame();
  }
  {
    // SDL's dummy driver accepts audio without hardware, so the device path can run on any
    // machine.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioSystem sys(*engine, withDevice);
    EXPECT_STREQ(sys.OutputName(), "sdl");
    sys.PlayOneShot("event:/Collisions/ImpactLight", Vec3{}, 1.0f);
    for (int i = 0; i < 5; ++i) sys.EndFrame();
  }
  // Puts the process-wide variable back for later tests. The checks above are EXPECTs, so a failed
  // one does not skip this.
  if (previous)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace wf
