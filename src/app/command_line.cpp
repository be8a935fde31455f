/*
 * Turns the argument list into a CommandLine in two stages. The loop takes one flag at a time,
 * fetches its value from the next argument, checks it and stores it; the tests after the loop then
 * refuse flags that do not go together. Those tests see whether a flag was given by comparing its
 * field with the default, so a default has to lie outside the range the flag accepts, or the flag
 * needs a mark of its own, as the seed has. The first problem ends parsing with a message, and
 * fields filled until then keep their values.
 */
#include "app/command_line.h"

#include <fmt/format.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/store/text_file.h"

namespace wf {

// Twenty characters are enough for the largest 64-bit number, 18446744073709551615. Text of that
// length can still overflow, as 99999999999999999999 does, and errno catches that. On failure
// `out` is left untouched.
bool ParseWholeArg(const std::string& s, unsigned long long lo, unsigned long long hi,
                   unsigned long long& out) {
  // Digits only: strtoull would take "-1" as the largest number and skip leading spaces.
  if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// strtod skips leading spaces and stops at the first character it can't use, so the first test
// refuses " 5" and the end test "5km". It also reads "inf" and "nan", which isfinite turns away.
bool ParseRealArg(const std::string& s, double lo, double hi, double& out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // ERANGE also flags underflow (1e-400): such a value is not the one asked for either.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Reads the whole file just for the status and drops the text.
bool CheckInputFile(const std::string& path, std::string& why) {
  std::string text;
  return ReadTextFile(path, text, why) == TextFileStatus::Ok;
}

namespace {

// The bound of 1e30 lies well below the largest float (about 3.4e38), so the cast can't turn a
// finite value into infinity.
bool ParseFloat(const std::string& s, float& out) {
  double v = 0.0;
  if (!ParseRealArg(s, -kMaxFloatArg, kMaxFloatArg, v)) return false;
  out = static_cast<float>(v);
  return true;
}

}  // namespace

std::string UsageText() {
  return "usage: wreckfield [--level NAME|INDEX] [--car N|NAME] [--mobile] [--headless] [--scene FILE]\n"
         "                  [--frames N | --seconds S] [--fixed-delta S] [--seed N] [--content DIR]\n"
         "                  [--input-script FILE] [--telemetry FILE] [--telemetry-udp PORT]\n"
         "                  [--screenshot FILE --at S]\n"
         "                  [--audio-out FILE.wav] [--log-level debug|info|warning|error|off]\n"
         "                  [--prefs-dir DIR] [--record FILE (with --level)]\n"
         "       wreckfield --replay FILE [--headless] [--telemetry FILE] [--screenshot FILE --at S]\n"
         "       wreckfield [--headless] --crash-test wall|pole|car --speed KMH [--car N|NAME] [--report "
         "FILE.json]\n"
         "                  [--screenshot FILE --at S_AFTER_IMPACT]\n"
         "       wreckfield [--headless] --level arena --derby N [--derby-skill 0..1] [--report FILE.json]\n"
         "       wreckfield --audition EVENT_PATH [--param NAME=V[:V2]]... --seconds S --audio-out FILE.wav\n"
         "       wreckfield --version\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  // A time of 0 is valid for --at and is also the default of screenshotAt, so the field alone
  // can't show that the flag was given.
  bool sawAt = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, even with leading dashes, and moves `i` onto
    // it so that the loop does not read it again as a flag.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--mobile") {
      out.mobile = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--version") {
      out.version = true;
    } else if (a == "--scene" || a == "--level" || a == "--content" || a == "--log-level" ||
               a == "--input-script" || a == "--telemetry" || a == "--screenshot" || a == "--audio-out" ||
               a == "--audition" || a == "--prefs-dir" || a == "--crash-test" || a == "--report" ||
               a == "--record" || a == "--replay") {
      if (!value(v)) return false;
      // An empty string in these fields means "not given" to the tests after the loop, so an
      // explicit empty value is refused here.
      if (v.empty()) {
        error = a + " needs a non-empty value";
        return false;
      }
      if (a == "--scene")
        out.scene = v;
      else if (a == "--level") {
        // The text is stored for a number too: `--level 2` gives level "2" and levelIndex 2, so
        // the tests below need to look at level only.
        out.level = v;
        // A level given by number is a build index; anything else is a name.
        if (v.find_first_not_of("0123456789") == std::string::npos) {
          unsigned long long n = 0;
          if (!ParseWholeArg(v, 0, INT_MAX, n)) {
            error =
                fmt::format("--level expects a name or a build index from 0 to {0}, got '{1}'", INT_MAX, v);
            return false;
          }
          out.levelIndex = static_cast<int>(n);
        }
      } else if (a == "--content")
        out.contentDir = v;
      else if (a == "--log-level")
        out.logLevel = v;
      else if (a == "--input-script")
        out.inputScript = v;
      else if (a == "--telemetry")
        out.telemetry = v;
      else if (a == "--screenshot")
        out.screenshot = v;
      else if (a == "--audio-out")
        out.audioOut = v;
      else if (a == "--audition")
        out.audition = v;
      else if (a == "--crash-test")
        out.crashTest = v;
      else if (a == "--report")
        out.report = v;
      else if (a == "--record")
        out.record = v;
      else if (a == "--replay")
        out.replay = v;
      else
        out.prefsDir = v;
    } else if (a == "--car" && i + 1 < args.size() && !args[i + 1].empty() &&
               (args[i + 1][0] < '0' || args[i + 1][0] > '9') && args[i + 1][0] != '-') {
      // Not a number: the folder name of one of the player's own cars.
      if (!value(v)) return false;
      out.carName = v;
    } else if (a == "--frames" || a == "--car" || a == "--seed") {
      // --car arrives here with a number, and also with a missing or empty value or one starting
      // with '-', to be refused. A name that starts with a digit, such as "9lives", is refused
      // here as well.
      if (!value(v)) return false;
      // Frames and car stay within int, so the casts below lose nothing; a seed may use the full
      // 64 bits.
      const unsigned long long hi = a == "--seed" ? ULLONG_MAX : a == "--car" ? kMaxCarArg : INT_MAX;
      unsigned long long n = 0;
      if (!ParseWholeArg(v, 0, hi, n)) {
        error = fmt::format("{0} expects a whole number from 0 to {1}, got '{2}'", a, hi, v);
        return false;
      }
      if (a == "--frames")
        out.frames = static_cast<int>(n);
      else if (a == "--car")
        out.car = static_cast<int>(n);
      else {
        out.seed = n;
        // Any seed value is allowed, 0 included, so the --replay test needs this mark.
        out.seedSet = true;
      }
    } else if (a == "--telemetry-udp") {
      if (!value(v)) return false;
      unsigned long long n = 0;
      if (!ParseWholeArg(v, 1, 65535, n)) {
        error = "--telemetry-udp expects a port from 1 to 65535, got '" + v + "'";
        return false;
      }
      out.telemetryUdpPort = static_cast<int>(n);
    } else if (a == "--derby") {
      if (!value(v)) return false;
      unsigned long long n = 0;
      // The range starts at 1 because 0 opponents means "no derby" in the --report test below.
      if (!ParseWholeArg(v, 1, 20, n)) {
        error = "--derby expects a number of opponents from 1 to 20, got '" + v + "'";
        return false;
      }
      out.derbyOpponents = static_cast<int>(n);
    } else if (a == "--derby-skill") {
      if (!value(v)) return false;
      float f = 0;
      if (!ParseFloat(v, f) || f < 0.0f || f > 1.0f) {
        error = "--derby-skill expects a number from 0 to 1, got '" + v + "'";
        return false;
      }
      out.derbySkill = f;
    } else if (a == "--speed") {
      if (!value(v)) return false;
      float f = 0;
      // Tested after the cast to float: 1e-50 passes ParseFloat but becomes 0 and is refused here.
      if (!ParseFloat(v, f) || f <= 0.0f || f > 400.0f) {
        error = "--speed expects km/h between 0 and 400, got '" + v + "'";
        return false;
      }
      out.speedKmh = f;
    } else if (a == "--seconds" || a == "--fixed-delta" || a == "--at") {
      if (!value(v)) return false;
      // A step far below the physics step would never reach any given time; a time far beyond
      // a day loses the float resolution the frame clock needs.
      const bool delta = a == "--fixed-delta";
      // The step's lower bound is above zero, which leaves 0 to mean "not given" in the --replay
      // test.
      const double lo = delta ? kMinFixedDelta : 0.0, hi = delta ? kMaxFixedDelta : kMaxSecondsArg;
      double f = 0;
      if (!ParseRealArg(v, lo, hi, f)) {
        error = fmt::format("{0} expects seconds from {1} to {2}, got '{3}'", a, lo, hi, v);
        return false;
      }
      if (a == "--seconds")
        out.seconds = static_cast<float>(f);
      else if (delta)
        out.fixedDelta = static_cast<float>(f);
      else {
        out.screenshotAt = static_cast<float>(f);
        sawAt = true;
      }
    } else if (a == "--param") {
      if (!value(v)) return false;
      const size_t eq = v.find('=');
      AuditionParamArg p;
      if (eq == std::string::npos || eq == 0) {
        error = "--param expects NAME=V or NAME=V:V2, got '" + v + "'";
        return false;
      }
      p.name = v.substr(0, eq);
      // "rpm=800:6000" splits at the first '=' into the name "rpm" and the range "800:6000", then
      // at the colon into from 800 and to 6000. "rpm=800:" fails because ParseFloat refuses empty
      // text, and "rpm=1:2:3" because "2:3" is not a whole number text.
      const std::string range = v.substr(eq + 1);
      const size_t colon = range.find(':');
      const bool ok = colon == std::string::npos ? ParseFloat(range, p.from)
                                                 : ParseFloat(range.substr(0, colon), p.from) &&
                                                       ParseFloat(range.substr(colon + 1), p.to);
      if (!ok) {
        error = "--param expects NAME=V or NAME=V:V2, got '" + v + "'";
        return false;
      }
      // A single value becomes a range with equal ends: "rpm=800" runs from 800 to 800.
      if (colon == std::string::npos) p.to = p.from;
      // Repeated --param flags add up in order, while a repeated --seconds keeps the last value.
      out.params.push_back(p);
    } else {
      // A bare word that is not some flag's value ends here too.
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  // Flags may come in any order, so combinations can be judged only once the loop is done. Zero
  // counts as given here, since both defaults are -1.
  if (out.frames >= 0 && out.seconds >= 0.0f) {
    error = "--frames and --seconds exclude each other";
    return false;
  }
  if (out.speedKmh >= 0.0f && out.crashTest.empty()) {
    error = "--speed belongs to --crash-test";
    return false;
  }
  if (!out.report.empty() && out.crashTest.empty() && out.derbyOpponents == 0) {
    error = "--report belongs to --crash-test or --derby";
    return false;
  }
  if (!out.record.empty() &&
      (out.level.empty() || !out.scene.empty() || !out.crashTest.empty() || !out.audition.empty())) {
    error =
        "--record records a level: it needs --level NAME and takes no --scene, --crash-test or --audition";
    return false;
  }
  // Flags missing from this list, such as --headless, --telemetry and --screenshot, can still
  // accompany a replay. Car 0 counts as given, since the default is -1.
  if (!out.replay.empty() &&
      (!out.level.empty() || out.car >= 0 || !out.carName.empty() || out.seedSet || out.mobile ||
       !out.scene.empty() || !out.inputScript.empty() || !out.record.empty() || out.fixedDelta > 0.0f ||
       !out.crashTest.empty() || !out.audition.empty())) {
    error =
        "--replay takes the level, car, seed, input and frame lengths from its file: give it none of them";
    return false;
  }
  // The test goes one way: --at without --screenshot is accepted.
  if (!out.screenshot.empty() && !sawAt) {
    error = "--screenshot needs --at S";
    return false;
  }
  return true;
}

}  // namespace wf
