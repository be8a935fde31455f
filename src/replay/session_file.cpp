/*
 * Turns a recorded input session into a checksummed block of bytes and back, in memory or through
 * a file. Encoding builds the payload first, then wraps it in a mark, a version, a length and a
 * closing CRC. Decoding tests that wrapping before it reads any payload, then takes the header,
 * the starting devices and the frames in the order they were written. Each event read passes
 * through one checker that remembers which devices are plugged in, so events have to be checked in
 * file order. The caller's session is replaced only when everything was accepted.
 */
#include "replay/session_file.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/input/input_context.h"

namespace wf {

namespace {

// The closing NUL is part of the mark: all eight bytes are compared.
constexpr char kMagic[8] = {'W', 'F', 'S', 'E', 'S', 'S', 'N', '\0'};
// Limits well above any real session (a day of frames at 60 Hz; far more events per frame
// than SDL delivers), so a damaged count cannot make the reader allocate without bound.
constexpr uint32_t kMaxFrames = 6'000'000;
constexpr uint32_t kMaxInputsPerFrame = 4096;
constexpr uint32_t kMaxDevices = 256;
constexpr size_t kMaxName = 64;
// Also the largest length the single length byte of Writer::Str can hold.
constexpr size_t kMaxCarName = 255;  // a folder name's bytes

// The common reflected CRC-32, one table lookup per byte, with the register inverted at the start
// and the end. The text "123456789" gives 0xCBF43926. The table is built on the first call and
// kept.
uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Appends values lowest byte first whatever the machine's own byte order, so 0x01020304 is stored
// as 04 03 02 01. Reader must mirror any change here.
class Writer {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The bit pattern is stored, not a rounded text, so a replay gets exactly the recorded value.
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  // The length takes one byte, so `s` may have at most 255 bytes; a longer one would store a
  // wrapped length and shift everything after it.
  void Str(std::string_view s) {
    U8(static_cast<uint8_t>(s.size()));
    out_.append(s);
  }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

// Reads what Writer wrote. The first read past the end fails the reader for good: later reads give
// zero or an empty string, so callers can read a group of fields and ask ok() once. After a
// failure atEnd() is true as well, so it does not prove success by itself.
class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == b_.size(); }
  uint8_t U8() {
    if (pos_ + 1 > b_.size()) return Fail(), 0;
    return static_cast<uint8_t>(b_[pos_++]);
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(U8()) << (8 * i);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(U8()) << (8 * i);
    return v;
  }
  float F32() {
    const uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  // `max` is tested before any bytes are copied. The result is a copy and does not depend on the
  // buffer.
  std::string Str(size_t max = kMaxName) {
    const size_t n = U8();
    if (n > max || pos_ + n > b_.size()) return Fail(), std::string();
    std::string s(b_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  size_t left() const { return b_.size() - pos_; }
  // Moving to the end makes every later U8 fail too, and brings left() to 0.
  void Fail() {
    ok_ = false;
    pos_ = b_.size();
  }

 private:
  std::string_view b_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Writes the kind, the device and then only the fields that kind uses, so the sizes differ: a
// RemoveDevice takes 5 bytes, a MouseMove 21. GetInput has to read the same fields in the same
// order.
void PutInput(Writer& w, const SessionInput& e) {
  w.U8(static_cast<uint8_t>(e.kind));
  w.U32(e.device);
  switch (e.kind) {
    case SessionInput::Kind::AddDevice:
      w.U8(static_cast<uint8_t>(e.deviceKind));
      break;
    case SessionInput::Kind::RemoveDevice:
      break;
    case SessionInput::Kind::Write:
      w.Str(e.control);
      w.F32(e.value);
      break;
    case SessionInput::Kind::MouseMove:
      w.F32(e.a.x), w.F32(e.a.y), w.F32(e.b.x), w.F32(e.b.y);
      break;
    case SessionInput::Kind::MouseScroll:
      w.F32(e.a.x), w.F32(e.a.y);
      break;
    case SessionInput::Kind::Touch:
      w.U64(static_cast<uint64_t>(e.finger));
      w.U8(static_cast<uint8_t>(e.phase));
      w.F32(e.a.x), w.F32(e.a.y);
      break;
    case SessionInput::Kind::Accelerate:
      w.F32(e.g.x), w.F32(e.g.y), w.F32(e.g.z);
      break;
  }
}

/// Checks each event against the devices the session has plugged in so far and the controls
/// their layouts have, so a replay only ever writes controls that exist.
class InputChecker {
 public:
  InputChecker() {
    // One device of each kind is made just to be asked which controls it has. The kind's value is
    // the index, so the five kinds must be numbered 0 to 4.
    for (DeviceKind k : {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::Gamepad,
                         DeviceKind::Touchscreen, DeviceKind::Accelerometer}) {
      probes_[static_cast<int>(k)] = &probe_.AddDevice(k, "probe");
    }
  }
  // Returns an empty string when the event is acceptable, otherwise the reason. AddDevice and
  // RemoveDevice also update `kinds_`, so each event must be passed exactly once.
  std::string Check(const SessionInput& e) {
    using K = SessionInput::Kind;
    if (e.kind == K::AddDevice) {
      if (kinds_.count(e.device)) return fmt::format("device {0} is plugged in twice", e.device);
      // Counts the devices plugged in at this moment, not all those the session ever had.
      if (kinds_.size() >= kMaxDevices) return "too many devices";
      kinds_[e.device] = e.deviceKind;
      return {};
    }
    auto it = kinds_.find(e.device);
    if (it == kinds_.end())
      return fmt::format("an event names device {0}, which is not plugged in", e.device);
    const DeviceKind kind = it->second;
    // Gives the empty string when the device is of the kind the event calls for.
    auto needs = [&](DeviceKind k) -> std::string {
      return kind == k ? std::string()
                       : fmt::format("a {0} event on a {1}", DeviceLayoutName(k), DeviceLayoutName(kind));
    };
    switch (e.kind) {
      case K::RemoveDevice:
        // The number is free again afterwards, so a later AddDevice may reuse it, even with
        // another kind.
        kinds_.erase(it);
        return {};
      case K::Write: {
        const InputControl* c = probes_[static_cast<int>(kind)]->TryGetControl(e.control);
        // A control with children is a group, not a single button or axis, and cannot be written
        // as one value.
        if (!c || !c->children().empty() || e.control.empty()) {
          return fmt::format("the {0} has no button or axis \"{1}\"", DeviceLayoutName(kind), e.control);
        }
        if (!std::isfinite(e.value)) return "a control value is not finite";
        return {};
      }
      case K::MouseMove:
        if (!Finite(e.a) || !Finite(e.b)) return "a pointer position is not finite";
        return needs(DeviceKind::Mouse);
      case K::MouseScroll:
        if (!Finite(e.a)) return "a scroll amount is not finite";
        return needs(DeviceKind::Mouse);
      case K::Touch:
        if (!Finite(e.a)) return "a touch position is not finite";
        // GetInput casts the phase byte without a range test, so values outside the enum are
        // caught here.
        if (e.phase != TouchPhase::Began && e.phase != TouchPhase::Moved &&
            e.phase != TouchPhase::Stationary && e.phase != TouchPhase::Ended &&
            e.phase != TouchPhase::Canceled) {
          return "a touch has an unknown phase";
        }
        return needs(DeviceKind::Touchscreen);
      case K::Accelerate:
        if (!std::isfinite(e.g.x) || !std::isfinite(e.g.y) || !std::isfinite(e.g.z))
          return "an acceleration is not finite";
        return needs(DeviceKind::Accelerometer);
      case K::AddDevice:
        break;
    }
    return {};
  }

 private:
  static bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
  InputContext probe_;
  InputDevice* probes_[5] = {};
  std::map<uint32_t, DeviceKind> kinds_;
};

// Reads one event and checks only that it is complete and its kinds are known; whether it makes
// sense for its device is left to InputChecker. On failure `e` may be partly filled.
bool GetInput(Reader& r, SessionInput& e, std::string& why) {
  const uint8_t kind = r.U8();
  if (kind > static_cast<uint8_t>(SessionInput::Kind::Accelerate)) {
    why = "an input event of an unknown kind";
    return false;
  }
  e.kind = static_cast<SessionInput::Kind>(kind);
  e.device = r.U32();
  switch (e.kind) {
    case SessionInput::Kind::AddDevice: {
      const uint8_t k = r.U8();
      // Tested before the cast, because InputChecker uses the kind as an array index.
      if (k > static_cast<uint8_t>(DeviceKind::Accelerometer)) {
        why = "a device of an unknown kind";
        return false;
      }
      e.deviceKind = static_cast<DeviceKind>(k);
      break;
    }
    case SessionInput::Kind::RemoveDevice:
      break;
    case SessionInput::Kind::Write:
      e.control = r.Str();
      e.value = r.F32();
      break;
    case SessionInput::Kind::MouseMove:
      e.a.x = r.F32(), e.a.y = r.F32(), e.b.x = r.F32(), e.b.y = r.F32();
      break;
    case SessionInput::Kind::MouseScroll:
      e.a.x = r.F32(), e.a.y = r.F32();
      break;
    case SessionInput::Kind::Touch:
      e.finger = static_cast<int64_t>(r.U64());
      e.phase = static_cast<TouchPhase>(r.U8());
      e.a.x = r.F32(), e.a.y = r.F32();
      break;
    case SessionInput::Kind::Accelerate:
      e.g.x = r.F32(), e.g.y = r.F32(), e.g.z = r.F32();
      break;
  }
  if (!r.ok()) why = "it ends in the middle of an input event";
  return r.ok();
}

}  // namespace

// Only ASCII letters, digits, '_' and '-' pass, which leaves no dots, slashes or spaces.
bool IsSessionLevelName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Looser than the level name: spaces and bytes from 0x80 up, as in UTF-8, are accepted. The cast
// to unsigned matters, since where char is signed those bytes would be negative and count as
// control characters.
bool IsSessionCarName(std::string_view name) {
  if (name.empty() || name.size() > kMaxCarName || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// Checks nothing itself, so the session must already keep the limits DecodeSession applies. The
// payload goes into its own writer because its length has to be written ahead of it.
std::string EncodeSession(const SessionFile& s) {
  Writer p;
  p.Str(s.header.level);
  p.U32(static_cast<uint32_t>(s.header.car));
  p.Str(s.header.carName);
  p.U64(s.header.seed);
  p.F32(s.header.fixedStep);
  p.U8(s.header.mobile ? 1 : 0);
  p.U32(static_cast<uint32_t>(s.devices.size()));
  for (const SessionInput& d : s.devices) PutInput(p, d);
  p.U32(static_cast<uint32_t>(s.frames.size()));
  for (const SessionFrame& f : s.frames) {
    p.F32(f.dt);
    p.U32(static_cast<uint32_t>(f.inputs.size()));
    for (const SessionInput& e : f.inputs) PutInput(p, e);
  }
  Writer w;
  w.bytes().append(kMagic, sizeof kMagic);
  w.U32(kSessionFormatVersion);
  w.U32(static_cast<uint32_t>(p.bytes().size()));
  w.bytes() += p.bytes();
  // The sum is worked out before its own four bytes are appended, so it covers the mark, version,
  // length and payload.
  w.U32(Crc32(w.bytes()));
  return std::move(w.bytes());
}

// On failure `out` is left untouched and `error`, when given, receives the reason.
bool DecodeSession(std::string_view bytes, SessionFile& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return fail("not a recorded session");
  }
  Reader head(bytes.substr(sizeof kMagic));
  const uint32_t version = head.U32();
  const uint32_t length = head.U32();
  if (!head.ok()) return fail("the file is cut short");
  // Tested ahead of the size and checksum, so a file of another format is reported as such and not
  // as damaged.
  if (version != kSessionFormatVersion) {
    return fail(
        fmt::format("recorded by another version of the game (session format {0}, this game reads {1})",
                    version, kSessionFormatVersion));
  }
  // Eight bytes of mark, four of version and four of length put the payload at 16. With the four
  // checksum bytes, a payload of 100 makes a file of exactly 120.
  const size_t payloadAt = sizeof kMagic + 8;
  if (bytes.size() != payloadAt + size_t(length) + 4) return fail("the file is cut short or has bytes added");
  Reader tail(bytes.substr(payloadAt + length));
  if (tail.U32() != Crc32(bytes.substr(0, payloadAt + length)))
    return fail("the file is damaged (checksum mismatch)");

  Reader r(bytes.substr(payloadAt, length));
  SessionFile s;
  s.header.level = r.Str();
  const uint32_t car = r.U32();
  s.header.carName = r.Str(kMaxCarName);
  s.header.seed = r.U64();
  s.header.fixedStep = r.F32();
  const uint8_t mobile = r.U8();
  if (!r.ok()) return fail("the header is cut short");
  if (!IsSessionLevelName(s.header.level)) return fail("the level name is not a plain name");
  // A negative index is refused here too, since it was written as unsigned: -1 arrives as
  // 4294967295.
  if (car > 1000) return fail("the car index is out of range");
  if (!s.header.carName.empty() && !IsSessionCarName(s.header.carName))
    return fail("the car name is not a plain name");
  s.header.car = static_cast<int>(car);
  // Written as a negated range so that NaN, which fails every comparison, is refused. The frame
  // length below is tested the same way.
  if (!(s.header.fixedStep >= 1e-4f && s.header.fixedStep <= 1.0f))
    return fail("the physics step is out of range");
  if (mobile > 1) return fail("the header is damaged");
  s.header.mobile = mobile == 1;

  InputChecker checker;
  std::string why;
  // Reads and checks one event. `n` is the device's or the frame's index, so a message about a
  // frame does not tell which of its events was bad.
  auto input = [&](SessionInput& e, const char* where, size_t n) {
    if (!GetInput(r, e, why)) return fail(fmt::format("{0} {1}: {2}", where, n, why));
    if (auto bad = checker.Check(e); !bad.empty()) return fail(fmt::format("{0} {1}: {2}", where, n, bad));
    return true;
  };
  const uint32_t devices = r.U32();
  if (!r.ok() || devices > kMaxDevices) return fail("the device list is damaged");
  s.devices.resize(devices);
  for (uint32_t i = 0; i < devices; ++i) {
    if (!input(s.devices[i], "device", i)) return false;
    // The starting list may only plug devices in; the checker has already noted them for the
    // frames that follow.
    if (s.devices[i].kind != SessionInput::Kind::AddDevice) return fail("the device list is damaged");
  }
  const uint32_t frames = r.U32();
  // A frame takes at least 8 bytes, which bounds the count by what is left.
  if (!r.ok() || frames > kMaxFrames || size_t(frames) * 8 > r.left())
    return fail("the frame count is damaged");
  s.frames.resize(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    SessionFrame& f = s.frames[i];
    f.dt = r.F32();
    const uint32_t n = r.U32();
    if (!r.ok()) return fail(fmt::format("frame {0}: cut short", i));
    if (!(f.dt >= 0.0f && f.dt <= 10.0f))
      return fail(fmt::format("frame {0}: its length is out of range", i));
    // The shortest event is 5 bytes, a kind and a device number. With 50 bytes left, a count of 11
    // is refused before any memory is taken for it.
    if (n > kMaxInputsPerFrame || size_t(n) * 5 > r.left())
      return fail(fmt::format("frame {0}: the event count is damaged", i));
    f.inputs.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
      if (!input(f.inputs[k], "frame", i)) return false;
    }
  }
  if (!r.atEnd()) return fail("the file has bytes after its last frame");
  out = std::move(s);
  return true;
}

bool SaveSession(const std::string& path, const SessionFile& session, std::string* error) {
  const std::string bytes = EncodeSession(session);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the stream is tested again afterwards to catch a
  // write that fails only then.
  if (out) out.close();
  if (!out) {
    if (error) *error = fmt::format("cannot write {0}", path);
    return false;
  }
  return true;
}

bool LoadSession(const std::string& path, SessionFile& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("{0} cannot be read", path);
    return false;
  }
  std::stringstream ss;
  // The whole file is read into memory first, because the checksum is compared before the payload
  // is parsed. An empty file is refused for lacking the mark.
  ss << in.rdbuf();
  std::string why;
  if (!DecodeSession(ss.str(), out, &why)) {
    if (error) *error = fmt::format("{0} is refused: {1}", path, why);
    return false;
  }
  return true;
}

}  // namespace wf
