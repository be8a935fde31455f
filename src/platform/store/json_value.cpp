/*
 * Reads typed values out of parsed JSON, checking kind and range. Each reader writes its result
 * only on success; on failure it returns false and leaves a sentence in why for the caller to
 * report. The narrower readers build on the wider ones: ReadFloat on ReadDouble, ReadInt and
 * ReadIndex on ReadInt64.
 */
#include "platform/store/json_value.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace wf::jsonv {

using nlohmann::json;

const char* KindOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "a list";
    case json::value_t::object:
      return "an object";
    case json::value_t::discarded:
      return "nothing";
    default:
      return "a number";
  }
}

namespace {

// A value of the right kind names the value itself (out of range); one of the wrong kind names
// its kind. Strings are never echoed: they may be long.
std::string Found(const json& j) {
  if (j.is_number()) return j.dump();
  return KindOf(j);
}

// Returns false so that a reader can fill why and fail in one statement.
bool Expected(std::string& why, const std::string& what, const json& j) {
  why = fmt::format("expected {0}, found {1}", what, Found(j));
  return false;
}

bool WrongKind(std::string& why, const std::string& what, const json& j) {
  why = fmt::format("expected {0}, found {1}", what, KindOf(j));
  return false;
}

// A bound at or beyond limit, the largest value of the target type, counts as no bound and is left
// out of the wording.
std::string FloatRange(double lo, double hi, double limit) {
  if (lo <= -limit && hi >= limit) return "a finite number";
  if (lo <= -limit) return fmt::format("a number up to {0}", hi);
  if (hi >= limit) return fmt::format("a number of {0} or more", lo);
  return fmt::format("a number from {0} to {1}", lo, hi);
}

template <class T>
std::string IntRange(T lo, T hi) {
  return fmt::format("a whole number from {0} to {1}", lo, hi);
}

}  // namespace

bool ReadBool(const json& j, bool& out, std::string& why) {
  if (!j.is_boolean()) return WrongKind(why, "true or false", j);
  out = j.get<bool>();
  return true;
}

bool ReadString(const json& j, std::string& out, std::string& why) {
  if (!j.is_string()) return WrongKind(why, "a string", j);
  out = j.get<std::string>();
  return true;
}

bool ReadDouble(const json& j, double& out, std::string& why, double lo, double hi) {
  if (!j.is_number()) return Expected(why, "a number", j);
  const double v = j.get<double>();
  // NaN compares false with both bounds, so it needs the separate finite check.
  if (!std::isfinite(v) || v < lo || v > hi) return Expected(why, FloatRange(lo, hi, DBL_MAX), j);
  out = v;
  return true;
}

bool ReadFloat(const json& j, float& out, std::string& why, float lo, float hi) {
  double v = 0.0;
  if (!j.is_number()) return Expected(why, "a number", j);
  if (!ReadDouble(j, v, why, lo, hi)) {
    // Worded again because ReadDouble measures against DBL_MAX and would print FLT_MAX as if it
    // were a real bound.
    why = fmt::format("expected {0}, found {1}", FloatRange(lo, hi, FLT_MAX), Found(j));
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

bool ReadInt64(const json& j, int64_t& out, std::string& why, int64_t lo, int64_t hi) {
  int64_t v = 0;
  // Tested first because is_number_integer is also true for unsigned values, and one above
  // INT64_MAX would not survive the conversion to signed.
  if (j.is_number_unsigned()) {
    const uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return Expected(why, IntRange(lo, hi), j);
    v = static_cast<int64_t>(u);
  } else if (j.is_number_integer()) {
    v = j.get<int64_t>();
  } else if (j.is_number_float()) {
    // Whole values written as floats are accepted: 3.0 reads as 3, while 3.5 is refused. The range
    // test comes before the cast, which is undefined for values that do not fit.
    const double d = j.get<double>();
    // 2^63 is the first double past INT64_MAX.
    if (!std::isfinite(d) || std::floor(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
      return Expected(why, IntRange(lo, hi), j);
    v = static_cast<int64_t>(d);
  } else {
    return WrongKind(why, "a whole number", j);
  }
  if (v < lo || v > hi) return Expected(why, IntRange(lo, hi), j);
  out = v;
  return true;
}

bool ReadInt(const json& j, int& out, std::string& why, int lo, int hi) {
  int64_t v = 0;
  if (!ReadInt64(j, v, why, lo, hi)) return false;
  out = static_cast<int>(v);
  return true;
}

bool ReadIndex(const json& j, size_t& out, size_t size, std::string& why) {
  int64_t v = 0;
  // Must come before size - 1, which would wrap around for an empty table. A size of 3 allows 0 to
  // 2.
  if (size == 0) return Expected(why, "no index (the table is empty)", j);
  const int64_t last = size - 1 > static_cast<size_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(size - 1);
  if (!ReadInt64(j, v, why, 0, last)) return false;
  out = static_cast<size_t>(v);
  return true;
}

// Values gather in tmp first, so out stays untouched unless every element reads. The buffer limits
// count to 16. A string as the third element gives "[2]: expected a number, found a string".
bool ReadFloats(const json& j, float* out, int count, std::string& why) {
  const std::string what = fmt::format("a list of {0} numbers", count);
  if (!j.is_array() || j.size() != static_cast<size_t>(count)) return Expected(why, what, j);
  float tmp[16];
  if (count > 16) return Expected(why, what, j);
  for (int i = 0; i < count; ++i) {
    if (!ReadFloat(j[static_cast<size_t>(i)], tmp[i], why)) {
      why = fmt::format("[{0}]: {1}", i, why);
      return false;
    }
  }
  for (int i = 0; i < count; ++i) out[i] = tmp[i];
  return true;
}

// A key that is present with a null value returns a pointer to that null, unlike an absent key.
// The pointer refers into j, so it must not outlive it.
const json* Member(const json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

}  // namespace wf::jsonv
