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
  bool mobile = false;
  std::string prefsDir;
  std::string crashTest;   ///< --crash-test wall|pole|car
  float speedKmh = -1.0f;  ///< --speed KMH
  std::string report;      ///< --report FILE.json
  std::string record;      ///< --record FILE: the session is written there when the run ends
  std::string replay;      ///< --replay FILE: plays a recorded session again
  int derbyOpponents = 0;  ///< --derby N
  float derbySkill = 0.5f; ///< --derby-skill S
  bool help = false;
  bool version = false;  ///< --version: print the version and stop
};

/// Parses argv; false with a one-line message in `error` on an unknown flag or bad value.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string UsageText();

}  // namespace wf
