/*
 * Keeps one process-wide logging state and passes each line at or above the minimum level to
 * stderr, if enabled, then to the sinks in the order they were added. A capture is itself a sink:
 * it lowers the minimum level while it lives, and its destructor removes the sink and restores the
 * earlier level.
 */
#include "platform/log/log.h"

#include <cstdio>
#include <utility>

namespace wf {
namespace {

struct LogState {
  LogLevel minLevel = LogLevel::Info;
  bool stderrEnabled = true;
  int nextId = 1;
  std::vector<std::pair<int, log::Sink>> sinks;
};

LogState& State() {
  // Built on first use, so a static initialiser elsewhere can log before main.
  static LogState state;
  return state;
}

}  // namespace

namespace log {

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
    case LogLevel::Off:
      break;
  }
  return "off";
}

void SetMinLevel(LogLevel level) { State().minLevel = level; }
LogLevel MinLevel() { return State().minLevel; }

// Matches exactly, case included, and leaves out untouched when nothing matches.
bool ParseLevel(std::string_view name, LogLevel& out) {
  for (LogLevel l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error, LogLevel::Off}) {
    if (name == LevelName(l)) {
      out = l;
      return true;
    }
  }
  return false;
}

void Write(LogLevel level, std::string text) {
  LogState& s = State();
  if (level < s.minLevel) return;
  const LogLine line{level, std::move(text)};
  if (s.stderrEnabled) std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.text.c_str());
  // A sink must not add or remove sinks from here, as that changes the vector being walked.
  for (auto& [id, sink] : s.sinks) sink(line);
}

int AddSink(Sink sink) {
  LogState& s = State();
  s.sinks.emplace_back(s.nextId, std::move(sink));
  // Ids only count up, so an old id cannot remove a later sink.
  return s.nextId++;
}

void RemoveSink(int id) {
  auto& sinks = State().sinks;
  for (auto it = sinks.begin(); it != sinks.end(); ++it)
    if (it->first == id) {
      sinks.erase(it);
      return;
    }
}

void SetStderrEnabled(bool enabled) { State().stderrEnabled = enabled; }

}  // namespace log

LogCapture::LogCapture() : previousMin_(log::MinLevel()) {
  log::SetMinLevel(LogLevel::Debug);
  sink_ = log::AddSink([this](const LogLine& l) { lines_.push_back(l); });
}

LogCapture::~LogCapture() {
  log::RemoveSink(sink_);
  log::SetMinLevel(previousMin_);
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }

int LogCapture::Count(LogLevel level, std::string_view text) const {
  int n = 0;
  for (const LogLine& l : lines_)
    if (l.level == level && l.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace wf
