// Typed reading of authored JSON values (scenes, templates, assets, input definitions and
// scripts, preferences). Each reader either stores exactly what the text says (a finite number
// within float range, a whole number that fits the target, a member of an enum) or leaves the
// target as it was and puts into `why` what was expected and what was found
// ("expected a whole number from 0 to 31, found 40"), so that every loader reports it with its
// own file and object path. Nothing here throws.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace wf::jsonv {

/// "a string", "a number", "a list", ... for messages.
const char* KindOf(const nlohmann::json& j);

bool ReadBool(const nlohmann::json& j, bool& out, std::string& why);
bool ReadString(const nlohmann::json& j, std::string& out, std::string& why);
/// A finite number in [lo, hi]; a float target also needs the value to fit a float.
bool ReadFloat(const nlohmann::json& j, float& out, std::string& why, float lo = -FLT_MAX,
               float hi = FLT_MAX);
bool ReadDouble(const nlohmann::json& j, double& out, std::string& why, double lo = -DBL_MAX,
                double hi = DBL_MAX);
/// A whole number (1 and 1.0 alike) in [lo, hi].
bool ReadInt(const nlohmann::json& j, int& out, std::string& why, int lo = INT_MIN, int hi = INT_MAX);
bool ReadInt64(const nlohmann::json& j, int64_t& out, std::string& why, int64_t lo = INT64_MIN,
               int64_t hi = INT64_MAX);
/// An index into a table of `size` entries.
bool ReadIndex(const nlohmann::json& j, size_t& out, size_t size, std::string& why);
/// A list of exactly `count` finite float numbers.
bool ReadFloats(const nlohmann::json& j, float* out, int count, std::string& why);

/// The member at `key` of an object, or nullptr when j is not an object or has no such member.
const nlohmann::json* Member(const nlohmann::json& j, const char* key);

}  // namespace wf::jsonv
