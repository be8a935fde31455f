// A demolition derby run from the command line without a window: the level loads with the
// derby asked for, the player's car drives itself (unless an input script drives it), the run
// goes on until the match is over, and the results are printed and written as JSON.
#pragma once

#include <string>

namespace wf {

class Engine;

struct DerbyRunOptions {
  int opponents = 10;
  float skill = 0.5f;
  /// Leaves the player's car to the input script.
  bool scriptedPlayer = false;
  std::string level = "arena";
  std::string reportPath;
};

/// 0 when the match ended with a winner and the report (if asked for) was written; 1 when
/// the level has no derby or the match did not end within its time limit; 2 when the report
/// could not be written.
int RunHeadlessDerby(Engine& engine, const DerbyRunOptions& options);

}  // namespace wf
