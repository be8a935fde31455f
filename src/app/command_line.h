// The game's command line.
#pragma once

#include <string>
#include <vector>

namespace wf {

struct AuditionParamArg {
  std::string name;
  float from = 0.0f, to = 0.0f;
};

struct CommandLine {
  bool headless = false;
  std::string scene;        ///< --scene FILE: a scene file outside the build list
  std::string level;        ///< --level NAME|INDEX
  int levelIndex = -1;      ///< --level INDEX: the build index, -1 when a name was given
  int frames = -1;          ///< --frames N
  float seconds = -1.0f;    ///< --seconds S
  float fixedDelta = 0.0f;  ///< --fixed-delta S
  bool seedSet = false;
  unsigned long long seed = 0;
  std::string contentDir;
  std::string logLevel;
  std::string inputScript;
  std::string telemetry;
  int telemetryUdpPort = 0;  ///< --telemetry-udp PORT: the live dashboard feed on 127.0.0.1
  std::string screenshot;
  float screenshotAt = 0.0f;
  std::string audioOut;
  std::string audition;
  std::vector<AuditionParamArg> params;
  int car = -1;
  /// --car NAME: a user car's folder name (resolved once the user cars are loaded).
  std::string carName;
  bool mobile = false;
  std::string prefsDir;
  std::string crashTest;    ///< --crash-test wall|pole|car
  float speedKmh = -1.0f;   ///< --speed KMH
  std::string report;       ///< --report FILE.json
  std::string record;       ///< --record FILE: the session is written there when the run ends
  std::string replay;       ///< --replay FILE: plays a recorded session again
  int derbyOpponents = 0;   ///< --derby N
  float derbySkill = 0.5f;  ///< --derby-skill S
  bool help = false;
  bool version = false;  ///< --version: print the version and stop
};

// Bounds of numeric flags.
constexpr double kMinFixedDelta = 1e-4;  ///< s: 10,000 frames per game second
constexpr double kMaxFixedDelta = 1.0;   ///< s
constexpr double kMaxSecondsArg = 1e6;   ///< s: about eleven days of game time
constexpr double kMaxFloatArg = 1e30;    ///< any other real value
constexpr unsigned long long kMaxCarArg = 9999;

/// The one way numbers are read from the command line: the whole text must be the number
/// (digits only for whole numbers), finite and within [lo, hi].
bool ParseWholeArg(const std::string& s, unsigned long long lo, unsigned long long hi,
                   unsigned long long& out);
bool ParseRealArg(const std::string& s, double lo, double hi, double& out);
/// Whether a file given on the command line can be read as the game's text: a regular file of
/// sane size with no NUL byte (a FIFO or /dev/zero would block or never end).
bool CheckInputFile(const std::string& path, std::string& why);

/// Parses argv; false with a one-line message in `error` on an unknown flag or bad value.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string UsageText();

}  // namespace wf
