/*
 * Builds, prints, parses and compares the ids that name events and parameters, and gives result
 * codes their text. Ids made from a path or name depend only on its bytes, so the same text gives
 * the same id in every run. Text and fields both put the most significant digits first, which lets
 * ToString and Parse round-trip.
 */
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_types.h"

namespace wf {

namespace {

// FNV-1a: xor in a byte, then multiply, wrapping at 64 bits. The seed lets one text give unrelated
// hashes. Reading unsigned chars keeps bytes above 127 from being sign-extended.
uint64_t Fnv1a64(std::string_view s, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  // Final avalanche so short names spread over all bits.
  h ^= h >> 33;
  // Multiplying carries changes only towards higher bits; the shifts around it bring them back
  // down.
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const char* ToString(AudioResult r) {
  switch (r) {
    case AudioResult::Ok:
      return "ok";
    case AudioResult::EventNotFound:
      return "event not found";
    case AudioResult::ParameterNotFound:
      return "parameter not found";
    case AudioResult::InvalidHandle:
      return "invalid handle";
    case AudioResult::InvalidParam:
      return "invalid parameter";
    case AudioResult::FileNotFound:
      return "file not found";
    case AudioResult::FileBad:
      return "bad file";
    case AudioResult::OutputFailed:
      return "output failed";
  }
  return "unknown";
}

bool EventId::IsNull() const {
  if (data1 != 0 || data2 != 0 || data3 != 0) return false;
  for (uint8_t b : data4)
    if (b != 0) return false;
  return true;
}

bool EventId::operator==(const EventId& o) const {
  return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 &&
         std::memcmp(data4, o.data4, sizeof data4) == 0;
}

// The text is 38 characters, 32 digits, 4 dashes and 2 braces, so 40 bytes hold it with its
// terminator.
std::string EventId::ToString() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                static_cast<unsigned>(data1), static_cast<unsigned>(data2), static_cast<unsigned>(data3),
                data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return buf;
}

bool EventId::Parse(std::string_view text, EventId& out) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return false;
  // 8-4-4-4-12 hex digits.
  uint8_t bytes[16];
  int n = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    // Each group has an even number of digits, so a pair never straddles a dash in valid text, and
    // i + 1 reaches at most 35.
    const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  if (n != 16) return false;
  EventId id;
  // Digits "01234567" become 0x01234567. Widening before the shift keeps a top byte of 0x80 or
  // more out of the sign bit.
  id.data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  id.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  id.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(id.data4, bytes + 8, 8);
  out = id;
  return true;
}

// Two differently seeded hashes fill the 128 bits. A first hash of 0x0123456789abcdef gives data1
// 0x01234567, data2 0x89ab and data3 0xcdef. An all-zero result would mean no id, so its last byte
// becomes 1.
EventId EventId::FromPath(std::string_view path) {
  const uint64_t a = Fnv1a64(path, 0xcbf29ce484222325ull);
  const uint64_t b = Fnv1a64(path, 0x84222325cbf29ce4ull);
  EventId id;
  id.data1 = static_cast<uint32_t>(a >> 32);
  id.data2 = static_cast<uint16_t>(a >> 16);
  id.data3 = static_cast<uint16_t>(a);
  for (int i = 0; i < 8; ++i) id.data4[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
  if (id.IsNull()) id.data4[7] = 1;
  return id;
}

ParameterId ParameterId::FromName(std::string_view name) {
  const uint64_t h = Fnv1a64(name, 0x9e3779b97f4a7c15ull);
  ParameterId id{static_cast<uint32_t>(h >> 32), static_cast<uint32_t>(h)};
  if (id.IsNull()) id.data2 = 1;
  return id;
}

}  // namespace wf
