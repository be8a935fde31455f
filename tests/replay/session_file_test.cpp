/*
 * Checks the encoding of recorded sessions from both sides. Sample builds a small valid session
 * that EncodeSession turns into bytes and DecodeSession reads back field by field. The refusal
 * tests start from the same sample and spoil one thing each: either the session before encoding,
 * so that the checksum fits the bad content, or the encoded bytes afterwards. Each refusal must
 * also give the expected reason, so a case can't pass because some other check happened to fail
 * first.
 */
#include "replay/session_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wf::test {
namespace {

SessionInput Add(uint32_t id, DeviceKind kind) {
  SessionInput e;
  e.kind = SessionInput::Kind::AddDevice;
  e.device = id;
  e.deviceKind = kind;
  return e;
}

// The control is a path within the device's own layout. "leftStick/x" names one axis and takes a
// value; "leftStick" alone is a vector, and writing to it is refused below.
SessionInput WriteOf(uint32_t id, std::string control, float value) {
  SessionInput e;
  e.kind = SessionInput::Kind::Write;
  e.device = id;
  e.control = std::move(control);
  e.value = value;
  return e;
}

/// A keyboard and a mouse from the start, a gamepad plugged in and out later, a finger and a
/// tilt: every kind of event once.
SessionFile Sample() {
  // The refusal cases reach into this session by position, for example frames[0].inputs[2] for the
  // stick axis and frames[2].inputs[0] for the touch, so reordering the events here changes what
  // those cases spoil. Device 7 lives from frame 0 to frame 3, while devices 1 and 2 exist before
  // the first frame.
  SessionFile s;
  s.header.level = "test_track";
  s.header.car = 3;
  s.header.seed = 0x123456789abcULL;
  s.header.fixedStep = 0.02f;
  s.header.mobile = true;
  s.devices = {Add(1, DeviceKind::Keyboard), Add(2, DeviceKind::Mouse)};
  s.frames.resize(4);
  s.frames[0].dt = 0.02f;
  s.frames[0].inputs = {WriteOf(1, "w", 1.0f), Add(7, DeviceKind::Gamepad),
                        WriteOf(7, "leftStick/x", -0.25f)};
  s.frames[1].dt = 0.0137f;
  SessionInput move;
  move.kind = SessionInput::Kind::MouseMove;
  move.device = 2;
  move.a = {640, 360};
  move.b = {3, -4};
  SessionInput scroll;
  scroll.kind = SessionInput::Kind::MouseScroll;
  scroll.device = 2;
  scroll.a = {0, 1};
  s.frames[1].inputs = {move, scroll, Add(9, DeviceKind::Touchscreen), Add(10, DeviceKind::Accelerometer)};
  SessionInput touch;
  touch.kind = SessionInput::Kind::Touch;
  touch.device = 9;
  // A negative finger id, so the sign has to survive the encoding too.
  touch.finger = -1000003;
  touch.phase = TouchPhase::Moved;
  touch.a = {100, 200};
  SessionInput tilt;
  tilt.kind = SessionInput::Kind::Accelerate;
  tilt.device = 10;
  tilt.g = {0.1f, -0.9f, 0.2f};
  s.frames[2].dt = 0.05f;
  s.frames[2].inputs = {touch, tilt};
  SessionInput unplug;
  unplug.kind = SessionInput::Kind::RemoveDevice;
  unplug.device = 7;
  // A frame of zero length is valid and must decode; only the negative one in the refusal cases is
  // out of range.
  s.frames[3].dt = 0.0f;
  s.frames[3].inputs = {unplug};
  return s;
}

// Compares every field whatever the kind of event, so the ones a kind doesn't use must come back
// at their defaults. Floats are compared exactly: a value such as 0.0137f must not be rounded on
// its way through the file.
void ExpectSameInput(const SessionInput& a, const SessionInput& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.deviceKind, b.deviceKind);
  EXPECT_EQ(a.control, b.control);
  EXPECT_EQ(a.value, b.value);
  EXPECT_EQ(a.a, b.a);
  EXPECT_EQ(a.b, b.b);
  EXPECT_EQ(a.g, b.g);
  EXPECT_EQ(a.finger, b.finger);
  EXPECT_EQ(a.phase, b.phase);
}

TEST(SessionFileTest, EveryFieldSurvivesTheRoundTrip) {
  SessionFile s = Sample();
  // The escape \xa9 ends before the "t" because that is not a hex digit; a letter from a to f
  // there would be read as part of it.
  s.header.carName = "My Car (v2.1) \xc3\xa9t\xc3\xa9";  // a folder name, spaces and UTF-8 included
  SessionFile back;
  std::string error;
  ASSERT_TRUE(DecodeSession(EncodeSession(s), back, &error)) << error;
  EXPECT_EQ(back.header.level, s.header.level);
  EXPECT_EQ(back.header.car, s.header.car);
  EXPECT_EQ(back.header.carName, s.header.carName);
  EXPECT_EQ(back.header.seed, s.header.seed);
  EXPECT_EQ(back.header.fixedStep, s.header.fixedStep);
  EXPECT_EQ(back.header.mobile, s.header.mobile);
  ASSERT_EQ(back.devices.size(), s.devices.size());
  for (size_t i = 0; i < s.devices.size(); ++i) ExpectSameInput(back.devices[i], s.devices[i]);
  ASSERT_EQ(back.frames.size(), s.frames.size());
  for (size_t f = 0; f < s.frames.size(); ++f) {
    EXPECT_EQ(back.frames[f].dt, s.frames[f].dt);
    ASSERT_EQ(back.frames[f].inputs.size(), s.frames[f].inputs.size());
    for (size_t i = 0; i < s.frames[f].inputs.size(); ++i)
      ExpectSameInput(back.frames[f].inputs[i], s.frames[f].inputs[i]);
  }
}

// Files whose checksum is right but whose content is not what a recording makes: the reader
// must not trust the checksum alone (anyone can write one).
TEST(SessionFileTest, RefusesContentThatNoRecordingMakes) {
  struct Case {
    const char* name;
    std::function<void(SessionFile&)> spoil;
    const char* why;
  };
  // Each change breaks one rule of an otherwise valid session. Giving the gamepad's plug-in event
  // device 1, for instance, collides with the keyboard that has held that id from the start, and
  // the write added to frame 3 comes after device 7 was removed in the same frame.
  const std::vector<Case> cases = {
      {"a path for a level", [](SessionFile& s) { s.header.level = "../../etc/passwd"; }, "not a plain name"},
      {"an empty level", [](SessionFile& s) { s.header.level.clear(); }, "not a plain name"},
      {"a control the layout lacks", [](SessionFile& s) { s.frames[0].inputs[0].control = "rm -rf"; },
       "no button or axis \"rm -rf\""},
      {"a vector control written whole", [](SessionFile& s) { s.frames[0].inputs[2].control = "leftStick"; },
       "no button or axis"},
      {"a device never plugged in", [](SessionFile& s) { s.frames[0].inputs[0].device = 42; },
       "not plugged in"},
      {"a device used after unplugging",
       [](SessionFile& s) { s.frames[3].inputs.push_back(WriteOf(7, "buttonSouth", 1.0f)); },
       "not plugged in"},
      {"a device plugged in twice", [](SessionFile& s) { s.frames[0].inputs[1].device = 1; },
       "plugged in twice"},
      {"a touch on a keyboard", [](SessionFile& s) { s.frames[2].inputs[0].device = 1; },
       "Touchscreen event on a Keyboard"},
      {"a value that is not finite", [](SessionFile& s) { s.frames[0].inputs[0].value = std::nanf(""); },
       "not finite"},
      {"a negative frame length", [](SessionFile& s) { s.frames[1].dt = -0.01f; },
       "frame 1: its length is out of range"},
      {"a physics step of zero", [](SessionFile& s) { s.header.fixedStep = 0.0f; }, "physics step"},
      {"a car index far out of range", [](SessionFile& s) { s.header.car = 1 << 30; }, "car index"},
      // A car name is matched against the loaded cars only, but what reaches the terminal in
      // the refusal and the log stays a plain name.
      {"a path for a car", [](SessionFile& s) { s.header.carName = "../other"; }, "car name"},
      {"a car name of dots", [](SessionFile& s) { s.header.carName = ".."; }, "car name"},
      {"a car name with a terminal escape", [](SessionFile& s) { s.header.carName = "car\x1b]0;x\x07"; },
       "car name"},
  };
  for (const Case& c : cases) {
    // A new sample for each case, so the changes don't add up. Encoding after the change gives the
    // bad content a matching checksum.
    SessionFile s = Sample();
    c.spoil(s);
    SessionFile out;
    std::string error;
    EXPECT_FALSE(DecodeSession(EncodeSession(s), out, &error)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
  }
}

TEST(SessionFileTest, RefusesDamagedAndForeignBytes) {
  // Encoded once and handed to each case by value, so the changes to one copy don't reach the
  // next.
  const std::string good = EncodeSession(Sample());
  struct Case {
    const char* name;
    std::function<std::string(std::string)> spoil;
    const char* why;
  };
  // These also fix which complaint wins. The altered format and length bytes leave the checksum
  // wrong as well, yet the reader must report the format or the missing bytes, which tell the
  // player more than "damaged" would.
  const std::vector<Case> cases = {
      {"empty", [](std::string) { return std::string(); }, "not a recorded session"},
      {"another kind of file", [](std::string) { return std::string("[{\"t\": 0.5}]"); },
       "not a recorded session"},
      {"cut in the header", [](std::string b) { return b.substr(0, 10); }, "cut short"},
      {"cut short", [](std::string b) { return b.substr(0, b.size() - 9); }, "cut short"},
      {"bytes added", [](std::string b) { return b + "xx"; }, "bytes added"},
      {"one byte flipped",
       [](std::string b) {
         // Flips a single bit in the middle of the file, leaving the size as it was, so only the
         // checksum can tell.
         b[b.size() / 2] ^= 0x10;
         return b;
       },
       "damaged (checksum"},
      {"the checksum flipped",
       [](std::string b) {
         b.back() ^= 1;
         return b;
       },
       "damaged (checksum"},
      {"a newer format",
       [](std::string b) {
         // Byte 8 holds the format number, so the decoder reads 3 where this game writes 2.
         b[8] = 3;
         return b;
       },
       "another version of the game (session format 3, this game reads 2)"},
      {"the format before cars had names",
       [](std::string b) {
         b[8] = 1;
         return b;
       },
       "another version of the game (session format 1, this game reads 2)"},
      {"a length that claims 4 GB",
       [](std::string b) {
         // Bytes 12 to 15 hold the length, which now reads 4294967295. Added to a 16-byte offset
         // in 32 bits that would wrap round to 15 and look as if it fitted.
         b[12] = b[13] = b[14] = b[15] = '\xff';
         return b;
       },
       "cut short"},
  };
  for (const Case& c : cases) {
    SessionFile out;
    std::string error;
    EXPECT_FALSE(DecodeSession(c.spoil(good), out, &error)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    // The reason has to stay on one line, even when the input is garbage.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace wf::test
