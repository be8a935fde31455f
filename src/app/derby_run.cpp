/*
 * Plays one derby in fixed 0.02 s frames and turns its outcome into an exit code. The options go
 * into the engine's DerbyOptions before the level loads; the match is then reached through
 * DerbyMatch::Instance() and read for the printout and report.
 */
#include "app/derby_run.h"

#include <cstdio>
#include <fstream>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "session/derby_match.h"

namespace wf {

int RunHeadlessDerby(Engine& engine, const DerbyRunOptions& options) {
  DerbyOptions& derby = DerbyMatch::Options(engine);
  derby.opponents = options.opponents;
  derby.skill = options.skill;
  derby.autopilotPlayer = !options.scriptedPlayer;
  if (!engine.Scenes().LoadSceneNow(options.level)) return 1;
  constexpr float kStep = 0.02f;
  // Two frames let the level start and the match put its cars on the floor.
  engine.RunFrame(kStep);
  engine.RunFrame(kStep);
  DerbyMatch* match = DerbyMatch::Instance();
  if (!match || !match->Running()) {
    log::Error("The level {0} holds no derby", options.level);
    return 1;
  }
  // The extra 5 s add 250 frames beyond the time limit, while the cap keeps a match that never
  // ends from looping forever.
  const int maxFrames = static_cast<int>((DerbyMatch::kTimeLimit + 5.0f) / kStep);
  for (int i = 0; i < maxFrames && !match->Over() && !engine.QuitRequested(); ++i) engine.RunFrame(kStep);
  // A quit request before the end also lands here, without results or a report.
  if (!match->Over()) {
    log::Error("The derby did not end");
    return 1;
  }
  const DerbyEntrant* winner = match->Winner();
  std::printf("derby: %d cars, %s %s after %.1f s%s\n", static_cast<int>(match->Entrants().size()),
              winner ? winner->name.c_str() : "nobody", winner && winner->player ? "win" : "wins",
              match->Elapsed(), match->DecidedOnTime() ? " (decided on damage at the time limit)" : "");
  // A negative outTime prints no time; otherwise the seconds are truncated, so 12.9 shows as 12.
  for (const DerbyEntrant& e : match->Entrants())
    std::printf("  %2d. %-8s damage %3.0f%%, dealt %4.2f in %d hits, %s%s\n", e.place, e.name.c_str(),
                e.damage * 100.0f, e.damageDealt, e.hitsDealt, DerbyOutReasonName(e.out),
                e.outTime >= 0 ? (" at " + std::to_string(static_cast<int>(e.outTime)) + " s").c_str() : "");
  if (!options.reportPath.empty()) {
    std::ofstream out(options.reportPath, std::ios::binary | std::ios::trunc);
    out << match->ReportJson();
    // Flushing first lets the check below catch buffered write errors as well as a failed open.
    out.flush();
    if (!out) {
      std::fprintf(stderr, "wreckfield: --report: cannot write %s\n", options.reportPath.c_str());
      return 2;
    }
  }
  return winner ? 0 : 1;
}

}  // namespace wf
